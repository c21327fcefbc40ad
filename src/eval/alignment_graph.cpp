#include "eval/alignment_graph.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace {

std::uint64_t edgeKey(int a, int b) {
  if (b < a) std::swap(a, b);
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
         static_cast<std::uint32_t>(b);
}

// The edges an interaction between u and v lies on: every pair of their clusters, each once.
void edgesOf(const VecInt& cu, const VecInt& cv, std::vector<std::uint64_t>& keys) {
  keys.clear();
  for (int a : cu)
    for (int b : cv) keys.push_back(edgeKey(a, b));
  if (keys.size() > 1) {  // only proteins in several clusters meet an edge twice
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  }
}

}  // namespace

double conservedShare(const ConservedCount& count) {
  return count.clustered == 0 ? std::numeric_limits<double>::quiet_NaN()
                              : static_cast<double>(count.conserved) / count.clustered;
}

void buildAlignmentGraph(const EvalNodes& nodes, const ClusterList& list, const DataLinks& links,
                         AlignmentGraph& graph, ConservationStats& stats) {
  graph = AlignmentGraph{};
  stats = ConservationStats{};
  const std::size_t speciesCount = nodes.species.size();
  stats.bySpecies.assign(speciesCount, ConservedCount{});
  stats.edgesBySupport.assign(speciesCount + 1, 0);
  const VecVecInt clustersOf = clustersOfNodes(list, nodes.ids.size());
  const auto clusters = [&clustersOf](int n) -> const VecInt& {
    return clustersOf[static_cast<std::size_t>(n)];
  };

  // Interactions species by species (a counting sort), so that an edge meets each species in
  // one run and its support grows by one per run.
  std::vector<std::size_t> start(speciesCount + 1, 0);
  for (const auto& link : links.interactions)
    ++start[static_cast<std::size_t>(nodes.speciesOf[static_cast<std::size_t>(link.first)]) + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<std::size_t> bySpecies(links.interactions.size());
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < links.interactions.size(); ++i)
      bySpecies[next[static_cast<std::size_t>(
          nodes.speciesOf[static_cast<std::size_t>(links.interactions[i].first)])]++] = i;
  }

  std::unordered_map<std::uint64_t, std::size_t> edgeOf;
  std::vector<GraphEdge> edges;  // in order of first arrival
  VecInt lastSpecies;            // per edge: the species that last added to its support
  std::vector<std::pair<std::size_t, int>> supporters;  // (edge, species), species increasing
  std::vector<std::uint64_t> keys;
  for (std::size_t s = 0; s < speciesCount; ++s)
    for (std::size_t k = start[s]; k < start[s + 1]; ++k) {
      const auto& link = links.interactions[bySpecies[k]];
      if (clusters(link.first).empty() || clusters(link.second).empty()) continue;
      ++stats.bySpecies[s].clustered;
      edgesOf(clusters(link.first), clusters(link.second), keys);
      for (const std::uint64_t key : keys) {
        const auto found = edgeOf.try_emplace(key, edges.size());
        if (found.second) {
          edges.push_back(
              GraphEdge{static_cast<int>(key >> 32), static_cast<int>(key & 0xffffffffu), 0, 0});
          lastSpecies.push_back(-1);
        }
        const std::size_t e = found.first->second;
        ++edges[e].interactions;
        if (lastSpecies[e] != static_cast<int>(s)) {
          lastSpecies[e] = static_cast<int>(s);
          ++edges[e].support;
          supporters.emplace_back(e, static_cast<int>(s));
        }
      }
    }

  // With every support known, the interactions on a conserved edge.
  for (std::size_t s = 0; s < speciesCount; ++s)
    for (std::size_t k = start[s]; k < start[s + 1]; ++k) {
      const auto& link = links.interactions[bySpecies[k]];
      if (clusters(link.first).empty() || clusters(link.second).empty()) continue;
      edgesOf(clusters(link.first), clusters(link.second), keys);
      if (std::any_of(keys.begin(), keys.end(), [&](std::uint64_t key) {
            return edges[edgeOf.at(key)].support >= kConservedSupport;
          }))
        ++stats.bySpecies[s].conserved;
    }
  for (const auto& entry : supporters)
    if (edges[entry.first].support >= kConservedSupport)
      ++stats.bySpecies[static_cast<std::size_t>(entry.second)].conservedEdges;
  for (const ConservedCount& c : stats.bySpecies) {
    stats.all.clustered += c.clustered;
    stats.all.conserved += c.conserved;
  }
  for (const GraphEdge& e : edges) {
    ++stats.edgesBySupport[static_cast<std::size_t>(e.support)];
    if (e.support >= kConservedSupport) ++stats.all.conservedEdges;
  }
  stats.edges = static_cast<long long>(edges.size());

  // The edges in (a, b) order, each with its species list.
  std::vector<std::size_t> order(edges.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&edges](std::size_t x, std::size_t y) {
    return edges[x].a != edges[y].a ? edges[x].a < edges[y].a : edges[x].b < edges[y].b;
  });
  std::vector<std::size_t> place(edges.size());
  for (std::size_t i = 0; i < order.size(); ++i) place[order[i]] = i;
  graph.speciesStart.assign(edges.size() + 1, 0);
  for (const auto& entry : supporters) ++graph.speciesStart[place[entry.first] + 1];
  std::partial_sum(graph.speciesStart.begin(), graph.speciesStart.end(),
                   graph.speciesStart.begin());
  graph.species.resize(supporters.size());
  std::vector<std::size_t> next(graph.speciesStart.begin(), graph.speciesStart.end() - 1);
  for (const auto& entry : supporters)  // species increase within an edge: arrival order
    graph.species[next[place[entry.first]]++] = entry.second;
  graph.edges.reserve(edges.size());
  for (const std::size_t e : order) graph.edges.push_back(edges[e]);
}
