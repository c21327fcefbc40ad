/*
 * Computes evidence figures cluster by cluster and filters clusters by them.
 * measureClusterEvidence must run first: it sizes `evidence` to one entry per cluster and fills
 * the size, species and cross-species pair counts. It then scans the similarity pairs once for
 * each species pair's highest score and for the pairs whose ends share a cluster, and credits
 * their normalized scores to those clusters. readClusterMatchScores divides by the crossPairs set
 * there, and selectClusters reads linkedShare and conservedEdges to set `kept`.
 */
#include "eval/cluster_evidence.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "common/fail.h"
#include "common/line_reader.h"
#include "common/text_file.h"
#include "eval/cluster_measures.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kCannotRead = "cannot read the match-score file";

// Calls `visit(c)` for every cluster that both increasing cluster lists hold.
template <typename Visit>
void forSharedClusters(const VecInt& a, const VecInt& b, Visit visit) {
  forEachShared(a.begin(), a.end(), b.begin(), b.end(),
                [&visit](int c) { visit(static_cast<std::size_t>(c)); });
}

}  // namespace

double linkedShare(const ClusterEvidence& e) {
  return e.crossPairs == 0 ? kNaN
                           : static_cast<double>(e.linkedPairs) / static_cast<double>(e.crossPairs);
}

void measureClusterEvidence(const EvalNodes& nodes, const ClusterList& list, const DataLinks& links,
                            const AlignmentGraph& graph, std::vector<ClusterEvidence>& evidence) {
  evidence.assign(list.clusters.size(), ClusterEvidence{});
  const std::size_t speciesCount = nodes.species.size();
  const auto speciesOf = [&nodes](int n) { return nodes.speciesOf[static_cast<std::size_t>(n)]; };
  VecInt perSpecies;
  for (std::size_t c = 0; c < list.clusters.size(); ++c) {
    const VecInt& cluster = list.clusters[c];
    ClusterEvidence& e = evidence[c];
    e.size = static_cast<int>(cluster.size());
    e.speciesHeld = speciesHeld(nodes, cluster, perSpecies);
    long long placed = 0, sameSpecies = 0;
    for (int k : perSpecies) {
      placed += k;
      sameSpecies += static_cast<long long>(k) * (k - 1) / 2;
    }
    // All pairs of placed members minus same-species pairs: per-species counts 2 and 3 give 10
    // pairs, minus 1 and 3, leaving 6.
    e.crossPairs = placed * (placed - 1) / 2 - sameSpecies;
    // The match figures stay NaN unless readClusterMatchScores fills them, which it does only for
    // clusters with cross pairs.
    e.meanMatch = e.leastMatch = kNaN;
  }

  // The highest score of every species pair, by which its scores are normalized.
  std::vector<double> highest(speciesCount * speciesCount,
                              -std::numeric_limits<double>::infinity());
  const VecVecInt clustersOf = clustersOfNodes(list, nodes.ids.size());
  std::vector<std::tuple<int, int, float>> inClusters;
  for (std::size_t i = 0; i < links.similar.size(); ++i) {
    const auto [u, v] = links.similar[i];
    const int su = speciesOf(u), sv = speciesOf(v);
    // Same-species pairs and nodes without a species feed neither the highest score nor any
    // cluster.
    if (su == sv || su == kNoSpecies || sv == kNoSpecies) continue;
    // The cell is indexed by (smaller species, larger species), so a pair and its reverse share
    // one cell of the table.
    double& top = highest[static_cast<std::size_t>(std::min(su, sv)) * speciesCount +
                          static_cast<std::size_t>(std::max(su, sv))];
    top = std::max(top, static_cast<double>(links.similarScores[i]));
    if (firstSharedCluster(clustersOf[static_cast<std::size_t>(u)],
                           clustersOf[static_cast<std::size_t>(v)]) >= 0)
      inClusters.emplace_back(u, v, links.similarScores[i]);
  }
  // A pair listed again keeps its larger score: sorted by pair, the larger score first.
  std::sort(inClusters.begin(), inClusters.end(), [](const auto& a, const auto& b) {
    // Swapping the third elements orders scores decreasing within equal (u, v), so the first entry
    // of a run holds the largest score.
    return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(b)) <
           std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(a));
  });
  std::vector<double> scoreSum(list.clusters.size(), 0.0);
  for (std::size_t i = 0; i < inClusters.size(); ++i) {
    const auto [u, v, score] = inClusters[i];
    // Only the first entry of each (u, v) run counts; its later duplicates carry smaller or equal
    // scores.
    if (i > 0 && std::get<0>(inClusters[i - 1]) == u && std::get<1>(inClusters[i - 1]) == v)
      continue;
    const int su = speciesOf(u), sv = speciesOf(v);
    const double top = highest[static_cast<std::size_t>(std::min(su, sv)) * speciesCount +
                               static_cast<std::size_t>(std::max(su, sv))];
    // A highest score of 0 or below gives NaN, and one NaN added to scoreSum makes that cluster's
    // mean NaN.
    const double normalized = top > 0.0 ? score / top : kNaN;
    forSharedClusters(clustersOf[static_cast<std::size_t>(u)],
                      clustersOf[static_cast<std::size_t>(v)], [&](std::size_t c) {
                        ++evidence[c].linkedPairs;
                        scoreSum[c] += normalized;
                      });
  }
  for (std::size_t c = 0; c < evidence.size(); ++c)
    evidence[c].meanLinkedScore = evidence[c].linkedPairs > 0
                                      ? scoreSum[c] / static_cast<double>(evidence[c].linkedPairs)
                                      : kNaN;

  for (const GraphEdge& edge : graph.edges) {
    // Edge ends index `evidence` directly, so they are cluster numbers here; an edge from a
    // cluster to itself counts once.
    if (edge.support < kConservedSupport) continue;
    ++evidence[static_cast<std::size_t>(edge.a)].conservedEdges;
    if (edge.b != edge.a) ++evidence[static_cast<std::size_t>(edge.b)].conservedEdges;
  }
}

void readClusterMatchScores(const std::string& file, const EvalNodes& nodes,
                            const ClusterList& list, std::vector<ClusterEvidence>& evidence) {
  LineReader in(file, LineReader::kPiece, Decoding::gzip);
  if (!in.isOpen()) failInput(file, kCannotRead);
  const VecVecInt clustersOf = clustersOfNodes(list, nodes.ids.size());
  std::vector<double> sum(evidence.size(), 0.0);
  std::vector<double> least(evidence.size(), std::numeric_limits<double>::infinity());
  std::vector<long long> listed(evidence.size(), 0);
  std::string_view line;
  while (in.next(line)) {
    TokenScanner tokens{line};
    std::string_view first, second, scoreText;
    if (!tokens.next(first)) continue;
    double score = 0.0;
    const auto where = [&in]() { return "line " + std::to_string(in.lineNumber()) + ": "; };
    if (!tokens.next(second) || !tokens.next(scoreText) || !parseReal(scoreText, score)) {
      // A non-empty damage report from the reader replaces the generic message.
      const std::string& damage = in.damageAhead();
      failInput(file, damage.empty() ? where() + "expected two identifiers and a score" : damage);
    }
    int ends[2];
    const std::string_view ids[2] = {first, second};
    for (int k = 0; k < 2; ++k) {
      const auto found = nodes.number.find(std::string(ids[k]));
      // Numbers from dataNodes on are not data nodes, so such identifiers are rejected like
      // unknown ones.
      if (found == nodes.number.end() || found->second >= nodes.dataNodes)
        failInput(file, where() + "identifier '" + std::string(ids[k]) +
                            "' is not in the data (the match-score file of another run?)");
      ends[k] = found->second;
    }
    // Skipped because crossPairs, the divisor below, counts only pairs of different species.
    if (nodes.speciesOf[static_cast<std::size_t>(ends[0])] ==
        nodes.speciesOf[static_cast<std::size_t>(ends[1])])
      continue;
    forSharedClusters(clustersOf[static_cast<std::size_t>(ends[0])],
                      clustersOf[static_cast<std::size_t>(ends[1])], [&](std::size_t c) {
                        sum[c] += score;
                        least[c] = std::min(least[c], score);
                        ++listed[c];
                      });
  }
  if (in.failed()) failInput(file, kCannotRead + (": " + in.failure()));
  for (std::size_t c = 0; c < evidence.size(); ++c) {
    ClusterEvidence& e = evidence[c];
    if (e.crossPairs == 0) continue;
    // Dividing by crossPairs, not by the listed count, makes an unlisted pair count as 0: scores
    // 0.8 and 0.6 over 4 cross pairs give 0.35.
    e.meanMatch = sum[c] / static_cast<double>(e.crossPairs);
    // While any cross pair is unlisted its score 0 is the least; otherwise the least listed score
    // stands.
    e.leastMatch = listed[c] < e.crossPairs ? 0.0 : least[c];
  }
}

int selectClusters(double leastLinked, int leastConserved, std::vector<ClusterEvidence>& evidence) {
  int kept = 0;
  for (ClusterEvidence& e : evidence) {
    const double share = linkedShare(e);
    // A negative leastLinked drops the share test, so even a NaN share passes; otherwise NaN
    // fails, and with 0.5 a share of 3/4 passes but 1/3 does not.
    e.kept = (leastLinked < 0.0 || (!std::isnan(share) && share >= leastLinked)) &&
             e.conservedEdges >= leastConserved;
    kept += e.kept ? 1 : 0;
  }
  return kept;
}
