// The alignment graph of a cluster file and what it conserves. The graph has one node per
// cluster; two clusters (or a cluster and itself) are joined by an edge when some species has
// an interaction between a member of one and a member of the other, and the edge's support is
// the number of such species. An edge of support 2 or more is conserved.
#pragma once

#include <vector>

#include "common/types.h"
#include "eval/cluster_list.h"
#include "eval/eval_nodes.h"

// Support of an edge from which it counts as conserved.
constexpr int kConservedSupport = 2;

struct GraphEdge {
  int a = 0, b = 0;            // cluster positions in the list, a <= b
  int support = 0;             // species with an interaction along the edge
  long long interactions = 0;  // interactions along it, over all species
};

struct AlignmentGraph {
  std::vector<GraphEdge> edges;  // in (a, b) order
  // The species supporting edge e, increasing: species[speciesStart[e] .. speciesStart[e + 1]).
  std::vector<std::size_t> speciesStart;
  VecInt species;
};

// Interactions of one species, or of all of them.
struct ConservedCount {
  long long clustered = 0;       // interactions whose two proteins both lie in clusters
  long long conserved = 0;       // of which those on at least one conserved edge
  long long conservedEdges = 0;  // conserved edges the species supports (all: every one)
};

struct ConservationStats {
  long long edges = 0;
  std::vector<long long> edgesBySupport;  // [k]: edges of support k, k = 0 .. species count
  std::vector<ConservedCount> bySpecies;  // in the data's species order
  ConservedCount all;
};

// conserved / clustered; NaN when no interaction joins two clustered proteins.
double conservedShare(const ConservedCount& count);

// Builds the alignment graph of `list` from the data's interactions and fills `stats`. An
// interaction whose proteins lie in several clusters lies on every edge between their
// clusters, and counts once on each.
void buildAlignmentGraph(const EvalNodes& nodes, const ClusterList& list, const DataLinks& links,
                         AlignmentGraph& graph, ConservationStats& stats);
