#include "eval/evaluation.h"

#include "common/fail.h"

namespace {
constexpr const char* kNoDataNote =
    "no --data: the species and interactions of the nodes are unknown, so species counts, "
    "coverage, conserved interactions, similarity support, the every-species scores and the "
    "pair scores are skipped";
constexpr const char* kNoTruthNote = "no --truth: SPE, CN, MNE and the pair scores are skipped";
constexpr const char* kNoAnnotatedNote =
    "no cluster holds enough annotated nodes to be scored: SPE and MNE are undefined";
}  // namespace

void evaluate(const EvalOptions& options, Evaluation& result) {
  result = Evaluation{};
  result.options = options;
  DataLinks links;  // only the measures need it: freed before the report is made
  setRunStage("loading the data");
  if (!options.dataFile.empty()) loadDataNodes(options.dataFile, result.nodes, links);
  setRunStage("reading the cluster files and the annotations");
  readClusterList(options.clusterFile, result.nodes, result.list);
  result.hasCompare = !options.compareFile.empty();
  if (result.hasCompare) readClusterList(options.compareFile, result.nodes, result.other);
  result.hasTruth = !options.truthPath.empty();
  if (result.hasTruth) readAnnotations(options.truthPath, result.nodes, result.truth);
  setRunStage("measuring the clusters");
  measureClusters(result.nodes, result.list, result.stats);
  if (result.nodes.hasData) {
    buildAlignmentGraph(result.nodes, result.list, links, result.graph, result.conservation);
    measureSimilaritySupport(result.nodes, result.list, links, result.similarity);
  }
  links = DataLinks{};
  if (result.hasCompare) {
    measureClusters(result.nodes, result.other, result.otherStats);
    compareClusterLists(result.list, result.other, result.nodes.ids.size(), result.compare);
  }
  if (result.hasTruth)
    measureTruth(result.nodes, result.list, result.truth, options.minAnnotated, result.truthStats);
}

VecStr evaluationNotes(const Evaluation& result) {
  VecStr notes;
  if (!result.nodes.hasData) notes.push_back(kNoDataNote);
  if (!result.hasTruth) notes.push_back(kNoTruthNote);
  if (result.hasTruth && result.truthStats.all.annotatedClusters == 0)
    notes.push_back(kNoAnnotatedNote);
  return notes;
}
