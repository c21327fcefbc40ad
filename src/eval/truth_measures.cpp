#include "eval/truth_measures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

#include "eval/cluster_measures.h"
#include "eval/pair_shares.h"

namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

bool shareGroup(const VecInt& a, const VecInt& b) {
  auto i = a.begin(), j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i == *j) return true;
    if (*i < *j)
      ++i;
    else
      ++j;
  }
  return false;
}

// One group is held by every node of `groups` (each list holds a group at most once).
bool oneGroupShared(const std::vector<const VecInt*>& groups) {
  std::unordered_map<int, std::size_t> holders;
  for (const VecInt* g : groups)
    for (int group : *g)
      if (++holders[group] == groups.size()) return true;
  return false;
}

void scoreCluster(const std::vector<const VecInt*>& groups, const VecInt& annotated,
                  int minAnnotated, VecBool& counted, TruthScore& score, bool& correct) {
  correct = false;
  if (static_cast<int>(groups.size()) < minAnnotated) return;
  ++score.annotatedClusters;
  score.entropySum += normalizedEntropy(groups);
  if (!oneGroupShared(groups)) return;
  correct = true;
  ++score.correctClusters;
  for (int n : annotated)
    if (!counted[static_cast<std::size_t>(n)]) {
      counted[static_cast<std::size_t>(n)] = true;
      ++score.correctNodes;
    }
}

// Unordered pairs of different species among `members` (annotated nodes of known species,
// each once): all of them, and those sharing at least one group. Counted per group and per
// species rather than pair by pair, so a cluster or a whole data set of m nodes costs about m
// steps, not m * m.
void countPairs(const VecInt& members, const EvalNodes& nodes, const Annotations& truth,
                long long& pairs, long long& sharing) {
  const auto speciesOf = [&nodes](int n) { return nodes.speciesOf[static_cast<std::size_t>(n)]; };
  // Among n nodes of which k[s] belong to species s: (n * n - sum of k[s] * k[s]) / 2 pairs.
  VecInt perSpecies(nodes.species.size(), 0);
  const auto crossPairs = [&](const VecInt& group) {
    for (int n : group) ++perSpecies[static_cast<std::size_t>(speciesOf(n))];
    long long same = 0;
    for (int& k : perSpecies) {
      same += static_cast<long long>(k) * k;
      k = 0;
    }
    const long long total = static_cast<long long>(group.size());
    return (total * total - same) / 2;
  };
  pairs = crossPairs(members);

  std::unordered_map<int, VecInt> byGroup;
  for (int n : members)
    for (int g : groupsOfNode(truth, n)) byGroup[g].push_back(n);
  sharing = 0;
  for (const auto& entry : byGroup) sharing += crossPairs(entry.second);
  // A pair sharing k groups was counted k times; only nodes of several groups can do so.
  std::unordered_map<int, int> shared;
  for (int u : members) {
    const VecInt& gu = groupsOfNode(truth, u);
    if (gu.size() < 2) continue;
    shared.clear();
    for (int g : gu)
      for (int v : byGroup[g])
        if (v > u && groupsOfNode(truth, v).size() >= 2 && speciesOf(v) != speciesOf(u))
          ++shared[v];
    for (const auto& entry : shared) sharing -= entry.second - 1;
  }
}

// The annotated members of one cluster, in member order, and their group lists.
struct ClusterAnnotation {
  std::vector<const VecInt*> groups;
  VecInt annotated;
};

void annotateCluster(const VecInt& cluster, const Annotations& truth, ClusterAnnotation& a) {
  a.groups.clear();
  a.annotated.clear();
  for (int n : cluster) {
    const VecInt& g = groupsOfNode(truth, n);
    if (g.empty()) continue;
    a.groups.push_back(&g);
    a.annotated.push_back(n);
  }
}

// Adds the pairs of different species among the annotated members of cluster `c` to the
// predicted pairs, and those sharing a group to the true ones. A pair that an earlier cluster
// also holds counts there, not here.
void countClusterPairs(int c, const VecInt& annotated, const EvalNodes& nodes,
                       const Annotations& truth, const VecVecInt& clustersOf, PairScore& score) {
  const auto speciesOf = [&nodes](int n) { return nodes.speciesOf[static_cast<std::size_t>(n)]; };
  const auto clusters = [&clustersOf](int n) -> const VecInt& {
    return clustersOf[static_cast<std::size_t>(n)];
  };
  VecInt paired, repeated;
  for (int n : annotated) {
    if (speciesOf(n) == kNoSpecies) continue;
    paired.push_back(n);
    if (clusters(n).size() > 1) repeated.push_back(n);
  }
  long long pairs = 0, sharing = 0;
  countPairs(paired, nodes, truth, pairs, sharing);
  for (std::size_t i = 0; i < repeated.size(); ++i)
    for (std::size_t j = i + 1; j < repeated.size(); ++j) {
      const int u = repeated[i], v = repeated[j];
      if (speciesOf(u) == speciesOf(v) || firstSharedCluster(clusters(u), clusters(v)) == c)
        continue;
      --pairs;
      if (shareGroup(groupsOfNode(truth, u), groupsOfNode(truth, v))) --sharing;
    }
  score.predicted += pairs;
  score.truePredicted += sharing;
}

}  // namespace

double specificityPercent(const TruthScore& score) {
  return score.annotatedClusters == 0 ? kUndefined
                                      : 100.0 * score.correctClusters / score.annotatedClusters;
}

double meanEntropy(const TruthScore& score) {
  return score.annotatedClusters == 0 ? kUndefined : score.entropySum / score.annotatedClusters;
}

double pairPrecision(const PairScore& pairs) {
  return pairShare(pairs.truePredicted, pairs.predicted);
}

double pairRecall(const PairScore& pairs) {
  return pairShare(pairs.truePredicted, pairs.trueInData);
}

double pairF1(const PairScore& pairs) { return f1Of(pairPrecision(pairs), pairRecall(pairs)); }

double normalizedEntropy(const std::vector<const VecInt*>& groups) {
  std::map<int, double> weight;  // ordered, so the sum is formed in one fixed order
  for (const VecInt* g : groups)
    for (int group : *g) weight[group] += 1.0 / static_cast<double>(g->size());
  if (weight.size() < 2) return 0.0;
  const double total = static_cast<double>(groups.size());
  double h = 0.0;
  for (const auto& entry : weight) {
    const double p = entry.second / total;
    h -= p * std::log(p);
  }
  return h / std::log(static_cast<double>(weight.size()));
}

void measureTruth(const EvalNodes& nodes, const ClusterList& list, const Annotations& truth,
                  int minAnnotated, TruthStats& stats) {
  stats = TruthStats{};
  stats.minAnnotated = minAnnotated;
  const std::size_t nodeCount = nodes.ids.size();
  const int speciesCount = static_cast<int>(nodes.species.size());

  // Cluster lists of every node, for pairs that overlapping clusters would count twice.
  const VecVecInt clustersOf = clustersOfNodes(list, nodeCount);

  VecBool seen(nodeCount, false), countedAll(nodeCount, false), countedEvery(nodeCount, false);
  std::map<int, SizeScore> bySize;
  ClusterAnnotation a;
  VecInt perSpecies;
  for (std::size_t c = 0; c < list.clusters.size(); ++c) {
    const VecInt& cluster = list.clusters[c];
    annotateCluster(cluster, truth, a);
    for (int n : a.annotated)
      if (!seen[static_cast<std::size_t>(n)]) {
        seen[static_cast<std::size_t>(n)] = true;
        ++stats.annotatedInClusters;
      }
    SizeScore& row = bySize[static_cast<int>(cluster.size())];
    row.size = static_cast<int>(cluster.size());
    bool correct = false;
    scoreCluster(a.groups, a.annotated, minAnnotated, countedAll, stats.all, correct);
    if (static_cast<int>(a.groups.size()) >= minAnnotated) ++row.annotated;
    if (correct) ++row.correct;
    if (!nodes.hasData) continue;

    if (speciesCount > 0 && speciesHeld(nodes, cluster, perSpecies) == speciesCount)
      scoreCluster(a.groups, a.annotated, minAnnotated, countedEvery, stats.everySpecies, correct);
    countClusterPairs(static_cast<int>(c), a.annotated, nodes, truth, clustersOf, stats.pairs);
  }
  for (const auto& entry : bySize) stats.bySize.push_back(entry.second);
  if (nodes.hasData) {
    VecInt annotatedData;
    for (int n = 0; n < nodes.dataNodes; ++n)
      if (!groupsOfNode(truth, n).empty()) annotatedData.push_back(n);
    long long all = 0;
    countPairs(annotatedData, nodes, truth, all, stats.pairs.trueInData);
  }
}
