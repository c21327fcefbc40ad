#include "eval/cluster_compare.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "eval/pair_shares.h"

namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// The first cluster of every node below nodeCount, -1 for a node in none.
VecInt firstClusterOf(const ClusterList& list, std::size_t nodeCount) {
  VecInt first(nodeCount, -1);
  for (std::size_t c = 0; c < list.clusters.size(); ++c)
    for (int n : list.clusters[c])
      if (first[static_cast<std::size_t>(n)] < 0)
        first[static_cast<std::size_t>(n)] = static_cast<int>(c);
  return first;
}

long long pairsAmong(long long k) { return k * (k - 1) / 2; }

}  // namespace

double comparePrecision(const CompareStats& stats) {
  return pairShare(stats.pairsBoth, stats.pairsHere);
}

double compareRecall(const CompareStats& stats) {
  return pairShare(stats.pairsBoth, stats.pairsThere);
}

double compareF1(const CompareStats& stats) {
  return f1Of(comparePrecision(stats), compareRecall(stats));
}

void compareClusterLists(const ClusterList& here, const ClusterList& there, std::size_t nodeCount,
                         CompareStats& stats) {
  stats = CompareStats{};
  const VecInt a = firstClusterOf(here, nodeCount), b = firstClusterOf(there, nodeCount);
  // The contingency table: proteins in cluster i here and j there, over proteins in both.
  std::unordered_map<std::uint64_t, long long> cell;
  std::unordered_map<int, long long> rowSum, columnSum;
  for (std::size_t n = 0; n < nodeCount; ++n) {
    if (a[n] < 0 && b[n] < 0) continue;
    if (b[n] < 0) {
      ++stats.onlyHere;
    } else if (a[n] < 0) {
      ++stats.onlyThere;
    } else {
      ++stats.inBoth;
      ++cell[(static_cast<std::uint64_t>(a[n]) << 32) | static_cast<std::uint32_t>(b[n])];
      ++rowSum[a[n]];
      ++columnSum[b[n]];
    }
  }
  for (const auto& entry : cell) stats.pairsBoth += pairsAmong(entry.second);
  for (const auto& entry : rowSum) stats.pairsHere += pairsAmong(entry.second);
  for (const auto& entry : columnSum) stats.pairsThere += pairsAmong(entry.second);

  // ARI = (both - expected) / (mean of here and there - expected), where expected =
  // here * there / all pairs is what two random partitions of these sizes would share.
  const long long all = pairsAmong(stats.inBoth);
  if (all == 0) {
    stats.adjustedRand = kUndefined;
    return;
  }
  // The denominator is 0 exactly when both files put every protein alone, or all in one
  // cluster: the same partition.
  if (stats.pairsHere == stats.pairsThere && (stats.pairsHere == 0 || stats.pairsHere == all)) {
    stats.adjustedRand = 1.0;
    return;
  }
  const double expected =
      static_cast<double>(stats.pairsHere) * static_cast<double>(stats.pairsThere) / all;
  const double mean = 0.5 * static_cast<double>(stats.pairsHere + stats.pairsThere);
  stats.adjustedRand = (stats.pairsBoth - expected) / (mean - expected);
}
