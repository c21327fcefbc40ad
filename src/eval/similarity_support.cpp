/*
 * Counts, for each pair of species, the distinct cross-species protein pairs that share a cluster,
 * and how many of them appear in the similarity links. measureSimilaritySupport lays out one
 * PairSupport per species pair in triangular order and fills the pair counts cluster by cluster
 * from species tallies. countSimilarPairs then adds the similarity-backed counts, and both are
 * summed into the overall entry.
 */
#include "eval/similarity_support.h"

#include <algorithm>
#include <limits>

double supportShare(const PairSupport& support) {
  return support.pairs == 0 ? std::numeric_limits<double>::quiet_NaN()
                            : static_cast<double>(support.withSimilarity) / support.pairs;
}

namespace {

// Adds to each species pair the similarity pairs that share a cluster, each once however
// often a file lists it.
template <typename PairAt>
void countSimilarPairs(const EvalNodes& nodes, const DataLinks& links, const VecVecInt& clustersOf,
                       PairAt pairAt, SimilaritySupport& support) {
  const auto speciesOf = [&nodes](int n) { return nodes.speciesOf[static_cast<std::size_t>(n)]; };
  const auto clusters = [&clustersOf](int n) -> const VecInt& {
    return clustersOf[static_cast<std::size_t>(n)];
  };
  std::vector<std::pair<int, int>> inClusters;
  // Only pairs of different species that share some cluster are kept, the same pairs that
  // measureSimilaritySupport counts.
  for (const auto& pair : links.similar)
    if (speciesOf(pair.first) != speciesOf(pair.second) &&
        firstSharedCluster(clusters(pair.first), clusters(pair.second)) >= 0)
      inClusters.push_back(pair);
  // Sorting brings repeated entries of the same pair together, so unique can drop them before
  // counting.
  std::sort(inClusters.begin(), inClusters.end());
  inClusters.erase(std::unique(inClusters.begin(), inClusters.end()), inClusters.end());
  for (const auto& pair : inClusters)
    ++support.bySpeciesPair[pairAt(speciesOf(pair.first), speciesOf(pair.second))].withSimilarity;
}

}  // namespace

void measureSimilaritySupport(const EvalNodes& nodes, const ClusterList& list,
                              const DataLinks& links, SimilaritySupport& support) {
  support = SimilaritySupport{};
  const std::size_t speciesCount = nodes.species.size();
  for (std::size_t j = 0; j < speciesCount; ++j)
    for (std::size_t l = j + 1; l < speciesCount; ++l)
      support.bySpeciesPair.push_back(PairSupport{static_cast<int>(j), static_cast<int>(l), 0, 0});
  // Position of the pair (j, l), j < l, in bySpeciesPair.
  const auto pairAt = [speciesCount](int x, int y) -> std::size_t {
    const std::size_t j = static_cast<std::size_t>(std::min(x, y));
    const std::size_t l = static_cast<std::size_t>(std::max(x, y));
    // This is a triangular index. With 4 species the order is (0,1), (0,2), (0,3), (1,2), (1,3),
    // (2,3), and (1,3) gives 1*4 - 1 + 1 = 4. The arguments may come in either order.
    return j * speciesCount - j * (j + 1) / 2 + (l - j - 1);
  };
  const auto speciesOf = [&nodes](int n) { return nodes.speciesOf[static_cast<std::size_t>(n)]; };
  // clustersOf lists, for each node, the clusters holding it; it shows which nodes lie in more
  // than one cluster.
  const VecVecInt clustersOf = clustersOfNodes(list, nodes.ids.size());
  const auto clusters = [&clustersOf](int n) -> const VecInt& {
    return clustersOf[static_cast<std::size_t>(n)];
  };

  // Pairs per cluster from the species counts, so a cluster of m proteins costs about m steps;
  // a pair that an earlier cluster also holds is taken off again.
  VecInt perSpecies(speciesCount, 0), present, repeated;
  for (std::size_t c = 0; c < list.clusters.size(); ++c) {
    present.clear();
    repeated.clear();
    for (int n : list.clusters[c]) {
      const int sp = speciesOf(n);
      if (sp == kNoSpecies) continue;
      // perSpecies counts the members of each species in this cluster. A species enters present
      // the first time it is seen, and its count is set back to zero afterwards, so the next
      // cluster starts clean in time proportional to its size.
      if (perSpecies[static_cast<std::size_t>(sp)]++ == 0) present.push_back(sp);
      if (clusters(n).size() > 1) repeated.push_back(n);
    }
    // A cluster holding 2 proteins of species 0 and 3 of species 1 adds 2 * 3 = 6 pairs to (0, 1).
    for (std::size_t i = 0; i < present.size(); ++i)
      for (std::size_t k = i + 1; k < present.size(); ++k)
        support.bySpeciesPair[pairAt(present[i], present[k])].pairs +=
            static_cast<long long>(perSpecies[static_cast<std::size_t>(present[i])]) *
            perSpecies[static_cast<std::size_t>(present[k])];
    for (int sp : present) perSpecies[static_cast<std::size_t>(sp)] = 0;
    // Only nodes in several clusters can form a pair that another cluster also counts. Such a pair
    // is kept only in the cluster firstSharedCluster reports for it and is taken off in every
    // other cluster, so it counts once overall.
    for (std::size_t i = 0; i < repeated.size(); ++i)
      for (std::size_t k = i + 1; k < repeated.size(); ++k) {
        const int u = repeated[i], v = repeated[k];
        if (speciesOf(u) != speciesOf(v) &&
            firstSharedCluster(clusters(u), clusters(v)) != static_cast<int>(c))
          --support.bySpeciesPair[pairAt(speciesOf(u), speciesOf(v))].pairs;
      }
  }

  countSimilarPairs(nodes, links, clustersOf, pairAt, support);

  // The overall entry is the sum over species pairs, so pairs within one species are not in it.
  for (const PairSupport& p : support.bySpeciesPair) {
    support.all.pairs += p.pairs;
    support.all.withSimilarity += p.withSimilarity;
  }
}
