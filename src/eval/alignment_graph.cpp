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

// The interactions in species order (a counting sort), so that an edge meets each species in
// one run and its support grows by one per run: species s's interactions are
// order[start[s] .. start[s + 1]).
struct SpeciesOrder {
  std::vector<std::size_t> start;
  std::vector<std::size_t> order;
};

SpeciesOrder orderBySpecies(const EvalNodes& nodes, const DataLinks& links) {
  const auto speciesOf = [&](std::size_t i) {
    return static_cast<std::size_t>(
        nodes.speciesOf[static_cast<std::size_t>(links.interactions[i].first)]);
  };
  SpeciesOrder so;
  so.start.assign(nodes.species.size() + 1, 0);
  for (std::size_t i = 0; i < links.interactions.size(); ++i) ++so.start[speciesOf(i) + 1];
  std::partial_sum(so.start.begin(), so.start.end(), so.start.begin());
  so.order.resize(links.interactions.size());
  std::vector<std::size_t> next(so.start.begin(), so.start.end() - 1);
  for (std::size_t i = 0; i < links.interactions.size(); ++i) so.order[next[speciesOf(i)]++] = i;
  return so;
}

// The edges met so far, in order of first arrival, with the species supporting each.
struct EdgeTally {
  std::unordered_map<std::uint64_t, std::size_t> edgeOf;
  std::vector<GraphEdge> edges;
  VecInt lastSpecies;  // per edge: the species that last added to its support
  std::vector<std::pair<std::size_t, int>> supporters;  // (edge, species), species increasing

  void add(std::uint64_t key, int species) {
    const auto found = edgeOf.try_emplace(key, edges.size());
    if (found.second) {
      edges.push_back(
          GraphEdge{static_cast<int>(key >> 32), static_cast<int>(key & 0xffffffffu), 0, 0});
      lastSpecies.push_back(-1);
    }
    const std::size_t e = found.first->second;
    ++edges[e].interactions;
    if (lastSpecies[e] != species) {
      lastSpecies[e] = species;
      ++edges[e].support;
      supporters.emplace_back(e, species);
    }
  }
  bool conserved(std::uint64_t key) const {
    return edges[edgeOf.at(key)].support >= kConservedSupport;
  }
};

// Calls visit(species, keys) for every interaction between two clustered proteins, species by
// species, with the keys of the edges it lies on.
template <typename Visit>
void forEachClusteredInteraction(const DataLinks& links, const SpeciesOrder& so,
                                 const VecVecInt& clustersOf, Visit visit) {
  const auto clusters = [&clustersOf](int n) -> const VecInt& {
    return clustersOf[static_cast<std::size_t>(n)];
  };
  std::vector<std::uint64_t> keys;
  for (std::size_t s = 0; s + 1 < so.start.size(); ++s)
    for (std::size_t k = so.start[s]; k < so.start[s + 1]; ++k) {
      const auto& link = links.interactions[so.order[k]];
      if (clusters(link.first).empty() || clusters(link.second).empty()) continue;
      edgesOf(clusters(link.first), clusters(link.second), keys);
      visit(s, keys);
    }
}

// The totals over all species and the edges by support, once every support is known.
void sumConservation(const EdgeTally& tally, ConservationStats& stats) {
  for (const auto& entry : tally.supporters)
    if (tally.edges[entry.first].support >= kConservedSupport)
      ++stats.bySpecies[static_cast<std::size_t>(entry.second)].conservedEdges;
  for (const ConservedCount& c : stats.bySpecies) {
    stats.all.clustered += c.clustered;
    stats.all.conserved += c.conserved;
  }
  for (const GraphEdge& e : tally.edges) {
    ++stats.edgesBySupport[static_cast<std::size_t>(e.support)];
    if (e.support >= kConservedSupport) ++stats.all.conservedEdges;
  }
  stats.edges = static_cast<long long>(tally.edges.size());
}

// The edges in (a, b) order, each with its species list.
void fillGraph(const EdgeTally& tally, AlignmentGraph& graph) {
  const std::vector<GraphEdge>& edges = tally.edges;
  std::vector<std::size_t> order(edges.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&edges](std::size_t x, std::size_t y) {
    return edges[x].a != edges[y].a ? edges[x].a < edges[y].a : edges[x].b < edges[y].b;
  });
  std::vector<std::size_t> place(edges.size());
  for (std::size_t i = 0; i < order.size(); ++i) place[order[i]] = i;
  graph.speciesStart.assign(edges.size() + 1, 0);
  for (const auto& entry : tally.supporters) ++graph.speciesStart[place[entry.first] + 1];
  std::partial_sum(graph.speciesStart.begin(), graph.speciesStart.end(),
                   graph.speciesStart.begin());
  graph.species.resize(tally.supporters.size());
  std::vector<std::size_t> next(graph.speciesStart.begin(), graph.speciesStart.end() - 1);
  for (const auto& entry : tally.supporters)  // species increase within an edge: arrival order
    graph.species[next[place[entry.first]]++] = entry.second;
  graph.edges.reserve(edges.size());
  for (const std::size_t e : order) graph.edges.push_back(edges[e]);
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
  const SpeciesOrder so = orderBySpecies(nodes, links);

  EdgeTally tally;
  forEachClusteredInteraction(links, so, clustersOf,
                              [&](std::size_t s, const std::vector<std::uint64_t>& keys) {
                                ++stats.bySpecies[s].clustered;
                                for (const std::uint64_t key : keys)
                                  tally.add(key, static_cast<int>(s));
                              });
  // With every support known, the interactions on a conserved edge.
  forEachClusteredInteraction(
      links, so, clustersOf, [&](std::size_t s, const std::vector<std::uint64_t>& keys) {
        if (std::any_of(keys.begin(), keys.end(),
                        [&](std::uint64_t key) { return tally.conserved(key); }))
          ++stats.bySpecies[s].conserved;
      });
  sumConservation(tally, stats);
  fillGraph(tally, graph);
}
