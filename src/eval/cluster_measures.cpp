/*
 * Measures a cluster list against the species of the nodes. measureClusters walks the clusters in
 * file order. It tallies sizes in a map keyed by size and counts the species each cluster holds
 * through speciesHeld, reusing one scratch vector. It hands each cluster to countMembers, which
 * shares firstLine and severalReported across clusters to tell first sightings from nodes met
 * again.
 */
#include "eval/cluster_measures.h"

#include <algorithm>
#include <map>

int speciesHeld(const EvalNodes& nodes, const VecInt& cluster, VecInt& scratch) {
  // On return scratch holds this cluster's count per species, which the caller reads to spot a
  // repeated species: species {0,0,2} give held 2 and scratch [2,0,1].
  scratch.assign(nodes.species.size(), 0);
  int held = 0;
  for (int n : cluster) {
    const int sp = nodes.speciesOf[static_cast<std::size_t>(n)];
    if (sp != kNoSpecies && scratch[static_cast<std::size_t>(sp)]++ == 0) ++held;
  }
  return held;
}

namespace {

// Counts the members of cluster c met for the first time (per species, or as unknown to the
// data) and those met in an earlier cluster, each reported once with its first two lines.
void countMembers(const EvalNodes& nodes, const ClusterList& list, std::size_t c, VecInt& firstLine,
                  VecBool& severalReported, ClusterStats& stats) {
  for (int n : list.clusters[c]) {
    const std::size_t k = static_cast<std::size_t>(n);
    // A zero firstLine means no earlier cluster held the node, so this is its first sighting.
    if (firstLine[k] == 0) {
      firstLine[k] = list.lines[c];
      ++stats.distinctNodes;
      const int sp = nodes.speciesOf[k];
      if (sp != kNoSpecies) {
        ++stats.speciesCovered[static_cast<std::size_t>(sp)];
      } else if (nodes.hasData) {
        if (stats.unknownExamples.size() < kExampleCount)
          stats.unknownExamples.push_back(nodes.ids[k] + " (line " + std::to_string(list.lines[c]) +
                                          ")");
        ++stats.unknownNodes;
      }
    } else if (!severalReported[k]) {
      severalReported[k] = true;
      if (stats.inSeveralExamples.size() < kExampleCount)
        stats.inSeveralExamples.push_back(nodes.ids[k] + " (lines " + std::to_string(firstLine[k]) +
                                          ", " + std::to_string(list.lines[c]) + ")");
      ++stats.inSeveralClusters;
    }
  }
}

}  // namespace

void measureClusters(const EvalNodes& nodes, const ClusterList& list, ClusterStats& stats) {
  stats = ClusterStats{};
  const std::size_t speciesCount = nodes.species.size();
  stats.clusters = static_cast<int>(list.clusters.size());
  if (nodes.hasData) {
    stats.bySpeciesHeld.assign(speciesCount + 1, 0);
    stats.speciesNodes.assign(speciesCount, 0);
    stats.speciesCovered.assign(speciesCount, 0);
    // Nodes below dataNodes are the data's, so each is tallied under its species.
    for (int n = 0; n < nodes.dataNodes; ++n)
      ++stats.speciesNodes[static_cast<std::size_t>(nodes.speciesOf[static_cast<std::size_t>(n)])];
  }

  VecInt firstLine(nodes.ids.size(), 0);  // per node: line of its first cluster, 0 if none
  VecBool severalReported(nodes.ids.size(), false);
  std::map<int, SizeRow> bySize;
  VecInt perSpecies;
  for (std::size_t c = 0; c < list.clusters.size(); ++c) {
    const VecInt& cluster = list.clusters[c];
    const int size = static_cast<int>(cluster.size());
    stats.memberships += size;
    SizeRow& row = bySize[size];
    row.size = size;
    ++row.clusters;
    if (nodes.hasData) {
      const int held = speciesHeld(nodes, cluster, perSpecies);
      // A row gets its histogram on first use, sized species count + 1 because held runs from 0 to
      // the species count.
      if (row.bySpeciesHeld.empty()) row.bySpeciesHeld.assign(speciesCount + 1, 0);
      ++row.bySpeciesHeld[static_cast<std::size_t>(held)];
      ++stats.bySpeciesHeld[static_cast<std::size_t>(held)];
      if (std::any_of(perSpecies.begin(), perSpecies.end(), [](int k) { return k > 1; }))
        ++stats.withRepeatedSpecies;
    }
    countMembers(nodes, list, c, firstLine, severalReported, stats);
  }
  // std::map visits keys in increasing order, so sizes is increasing and its front and back are
  // the least and greatest size.
  for (auto& entry : bySize) stats.sizes.push_back(entry.second);
  if (!stats.sizes.empty()) {
    stats.minSize = stats.sizes.front().size;
    stats.maxSize = stats.sizes.back().size;
    // sizes is not empty only when clusters exist, so the division never divides by zero.
    stats.meanSize = static_cast<double>(stats.memberships) / stats.clusters;
  }
}
