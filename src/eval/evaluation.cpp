/*
 * Runs one evaluation from parsed options to filled-in results. evaluate reads the optional data,
 * the cluster file and the optional comparison and truth files into one shared node table. It then
 * measures in a fixed order, each step gated by whether its input was given: cluster statistics,
 * the data-based measures, match scores, selection, comparison, truth scores and GO measures. The
 * data links live only in a local that is emptied once the data-based measures are done. Warnings
 * gather in the Evaluation and go to standard error at the end, and evaluationNotes derives the
 * closing notes from the same flags.
 */
#include "eval/evaluation.h"

#include <algorithm>

#include "common/console.h"
#include "common/fail.h"

namespace {
constexpr const char* kNoDataNote =
    "no --data: the species and interactions of the nodes are unknown, so species counts, "
    "coverage, conserved interactions, similarity support, the every-species scores and the "
    "pair scores are skipped";
constexpr const char* kNoTruthNote = "no --truth: SPE, CN, MNE and the pair scores are skipped";
constexpr const char* kNoAnnotatedNote =
    "no cluster holds enough annotated nodes to be scored: SPE and MNE are undefined";
constexpr const char* kGoNoDataNote =
    "no --data: the GO measures score clusters of 2+ annotated proteins whatever their species, "
    "and the shuffles deal all proteins as one species";
constexpr const char* kWarningStart = "Warning: ";
// Below this share of a species' clustered proteins met by an annotation file, the file most
// likely names the proteins in another form.
constexpr double kLeastMatchedShare = 0.10;

// "'a', 'b', 'c'" of the first few items.
std::string quotedList(const VecStr& items) {
  // Items past the first kExampleCount are dropped, and an empty list gives an empty string; {"x",
  // "y"} gives 'x', 'y'.
  std::string list;
  for (std::size_t i = 0; i < items.size() && i < kExampleCount; ++i)
    list += (i ? ", '" : "'") + items[i] + "'";
  return list;
}

// The first few clustered identifiers of species `sp` (any species when sp is kNoSpecies).
VecStr clusteredExamples(const EvalNodes& nodes, const ClusterList& list, int sp) {
  // Walks the clusters in order and keeps a repeated identifier once, so the examples are the
  // first distinct ones met.
  VecStr examples;
  for (const VecInt& cluster : list.clusters)
    for (int n : cluster)
      if (examples.size() < kExampleCount &&
          (sp == kNoSpecies || nodes.speciesOf[static_cast<std::size_t>(n)] == sp) &&
          std::find(examples.begin(), examples.end(), nodes.ids[static_cast<std::size_t>(n)]) ==
              examples.end())
        examples.push_back(nodes.ids[static_cast<std::size_t>(n)]);
  return examples;
}

// The proteins the GO measures count: the data's, or without data the clustered ones.
VecBool goUniverse(const Evaluation& r) {
  VecBool universe(r.nodes.ids.size(), false);
  // With data, only node numbers below dataNodes count, whether or not a cluster holds them.
  if (r.nodes.hasData) {
    std::fill(universe.begin(), universe.begin() + r.nodes.dataNodes, true);
    return universe;
  }
  // Without data both cluster lists count; without --compare, `other` is the empty list left by
  // evaluate's reset.
  for (const ClusterList* list : {&r.list, &r.other})
    for (const VecInt& cluster : list->clusters)
      for (int n : cluster) universe[static_cast<std::size_t>(n)] = true;
  return universe;
}

// Reads the ontology and the annotations and measures the cluster files by them.
void evaluateGo(const EvalOptions& options, Evaluation& r) {
  // The ontology comes first because the reader resolves each line's GO id against it; the id
  // column and evidence rule are set on `a` before any file is read, since the reader consults
  // them on every line.
  setRunStage("reading the Gene Ontology");
  readGoOntology(options.goOntologyFile, r.ontology);
  GoAnnotations& a = r.goAnnotations;
  parseGoIdColumn(options.goIdColumn, a.idColumn);
  if (!options.goEvidence.empty()) parseGoEvidence(options.goEvidence, a.evidence);
  const VecBool universe = goUniverse(r);
  for (const std::string& file : options.goAnnotationFiles)
    readGoAnnotations(file, r.nodes, universe, r.ontology, a);
  // Runs once after the last file, because the reader only appends; the profile then reads each
  // protein's terms sorted and each once.
  finishGoAnnotations(a);
  setRunStage("measuring the clusters by the Gene Ontology");
  buildGoProfile(r.ontology, a, universe, options.goMaxShare, r.goProfile);
  GoSettings settings;
  settings.shuffles = options.goShuffles;
  settings.seed = options.goSeed;
  settings.minSpecies = options.goSpecies;
  settings.threads = options.goThreads;
  measureGo(r.nodes, r.list, r.ontology, r.goProfile, settings, r.go);
  if (r.hasCompare) measureGo(r.nodes, r.other, r.ontology, r.goProfile, settings, r.otherGo);
}

// Warns where an annotation file names almost none of a species' clustered proteins.
void warnOnUnmatchedGo(Evaluation& r) {
  // Sized from measureGo's per-species counts, so this must run after evaluateGo; without data
  // there is a single slot.
  const std::size_t speciesCount = r.go.clusteredBySpecies.size();
  r.goNamedBySpecies.assign(speciesCount, 0);
  VecBool seen(r.nodes.ids.size(), false);
  const VecBool& named = r.goAnnotations.named;
  for (const VecInt& cluster : r.list.clusters)
    for (int n : cluster) {
      const std::size_t k = static_cast<std::size_t>(n);
      // Each clustered protein counts once, however many clusters hold it; `named` can be shorter
      // than the node table, and a protein past its end counts as unnamed.
      if (seen[k] || k >= named.size() || !named[k]) continue;
      seen[k] = true;
      // A negative species number falls in slot 0, as in measureGo, so the two counts line up.
      ++r.goNamedBySpecies[r.nodes.hasData
                               ? static_cast<std::size_t>(std::max(0, r.nodes.speciesOf[k]))
                               : 0];
    }
  for (std::size_t s = 0; s < speciesCount; ++s) {
    const int clustered = r.go.clusteredBySpecies[s];
    // Species with no clustered protein are skipped. For example, 3 named of 40 clustered is below
    // 0.10 × 40 = 4 and warns; 4 of 40 does not.
    if (clustered == 0 || r.goNamedBySpecies[s] >= kLeastMatchedShare * clustered) continue;
    const std::string who = r.nodes.hasData ? "species " + r.nodes.species[s] : "the clusters";
    r.warnings.push_back("the GO annotations name " + std::to_string(r.goNamedBySpecies[s]) +
                         " of the " + std::to_string(clustered) + " clustered proteins of " + who +
                         ": are the proteins named in another form? Clustered: " +
                         quotedList(clusteredExamples(
                             r.nodes, r.list, r.nodes.hasData ? static_cast<int>(s) : kNoSpecies)) +
                         "; annotation files, " + describeGoIdColumn(r.goAnnotations.idColumn) +
                         ": " +
                         (r.goAnnotations.unmatchedExamples.empty()
                              ? "none unmatched"
                              : quotedList(r.goAnnotations.unmatchedExamples)) +
                         " (--go-id-column chooses the column)");
  }
}

// Warns where the known groups name almost none of the clustered proteins.
void warnOnUnmatchedTruth(Evaluation& r) {
  const int clustered = r.stats.distinctNodes;
  // The same rule applies over all clustered proteins: 12 annotated of 150 is below 15 and warns,
  // and zero clustered never warns.
  if (clustered == 0 || r.truthStats.annotatedInClusters >= kLeastMatchedShare * clustered) return;
  VecBool inCluster(r.nodes.ids.size(), false);
  for (const VecInt& cluster : r.list.clusters)
    for (int n : cluster) inCluster[static_cast<std::size_t>(n)] = true;
  // Up to kExampleCount proteins that the truth file puts in a group but no cluster holds, to show
  // how the known groups spell identifiers.
  VecStr listed;
  for (std::size_t n = 0; n < r.truth.groupsOf.size() && listed.size() < kExampleCount; ++n)
    if (!r.truth.groupsOf[n].empty() && !inCluster[n]) listed.push_back(r.nodes.ids[n]);
  r.warnings.push_back("the known groups name " + std::to_string(r.truthStats.annotatedInClusters) +
                       " of the " + std::to_string(clustered) +
                       " clustered proteins: are the proteins named in another form? Clustered: " +
                       quotedList(clusteredExamples(r.nodes, r.list, kNoSpecies)) +
                       "; known groups: " + quotedList(listed));
}
}  // namespace

bool clusterKept(const Evaluation& r, std::size_t c) {
  // A cluster with no evidence entry, as every cluster has without data, counts as kept.
  return c >= r.evidence.size() || r.evidence[c].kept;
}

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
    // All three need the links, and the evidence also takes the graph that the first one builds.
    buildAlignmentGraph(result.nodes, result.list, links, result.graph, result.conservation);
    measureSimilaritySupport(result.nodes, result.list, links, result.similarity);
    measureClusterEvidence(result.nodes, result.list, links, result.graph, result.evidence);
  }
  // Emptied right after its last use; nothing below needs it.
  links = DataLinks{};
  // The match scores are attached to the evidence, so the file is read only when there is data.
  if (result.nodes.hasData && !options.pairScoresFile.empty()) {
    setRunStage("reading the match-score file");
    readClusterMatchScores(options.pairScoresFile, result.nodes, result.list, result.evidence);
  }
  // Without data every cluster counts as kept, which agrees with clusterKept's rule for clusters
  // without evidence.
  result.keptClusters =
      result.nodes.hasData
          ? selectClusters(options.keepLinked, options.keepConserved, result.evidence)
          : static_cast<int>(result.list.clusters.size());
  if (result.hasCompare) {
    measureClusters(result.nodes, result.other, result.otherStats);
    compareClusterLists(result.list, result.other, result.nodes.ids.size(), result.compare);
  }
  if (result.hasTruth) {
    measureTruth(result.nodes, result.list, result.truth, options.minAnnotated, result.truthStats);
    warnOnUnmatchedTruth(result);
  }
  // The GO measures depend on the ontology file alone; with no annotation files every protein
  // stays unannotated.
  result.hasGo = !options.goOntologyFile.empty();
  if (result.hasGo) {
    evaluateGo(options, result);
    warnOnUnmatchedGo(result);
  }
  // Runs after the GO step because it takes the annotations, which stay the empty default when
  // there is no GO step.
  gatherMemberNames(options, result.nodes, result.goAnnotations, result.names);
  for (const std::string& warning : result.warnings) writeErr(kWarningStart + warning + "\n");
}

VecStr evaluationNotes(const Evaluation& result) {
  // Notes come in a fixed order. The unannotated note needs a truth file, and the GO note needs GO
  // measures run without data.
  VecStr notes;
  if (!result.nodes.hasData) notes.push_back(kNoDataNote);
  if (!result.hasTruth) notes.push_back(kNoTruthNote);
  if (result.hasTruth && result.truthStats.all.annotatedClusters == 0)
    notes.push_back(kNoAnnotatedNote);
  if (result.hasGo && !result.nodes.hasData) notes.push_back(kGoNoDataNote);
  return notes;
}
