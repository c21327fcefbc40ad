#include "eval/evaluation.h"

namespace {
constexpr const char* kNoDataNote =
    "no --data: the species of the nodes are unknown, so species counts, coverage, the "
    "every-species scores and the pair scores are skipped";
constexpr const char* kNoTruthNote = "no --truth: SPE, CN, MNE and the pair scores are skipped";
constexpr const char* kNoAnnotatedNote =
    "no cluster holds enough annotated nodes to be scored: SPE and MNE are undefined";
}  // namespace

void evaluate(const EvalOptions& options, Evaluation& result) {
  result = Evaluation{};
  result.options = options;
  if (!options.dataFile.empty()) loadDataNodes(options.dataFile, result.nodes);
  readClusterList(options.clusterFile, result.nodes, result.list);
  result.hasTruth = !options.truthPath.empty();
  if (result.hasTruth) readAnnotations(options.truthPath, result.nodes, result.truth);
  measureClusters(result.nodes, result.list, result.stats);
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
