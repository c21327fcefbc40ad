/*
 * Builds the alignment graph of a cluster list over a fixed data set and checks its edges and
 * conservation statistics. A World keeps nodes, links and clusters together so both inputs share
 * one node numbering, and describe turns each edge into a string that compares as a whole. The
 * tests cover the fixture, a cluster file whose clustered proteins do not interact, and proteins
 * that lie in two clusters at once.
 */
#include "eval/alignment_graph.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "eval_links.h"

namespace {

struct World {
  EvalNodes nodes;
  DataLinks links;
  ClusterList list;
};

// The data is read before the clusters, so the cluster file's identifiers meet the node numbers
// the data already gave.
void load(World& w, const std::string& clusterFile) {
  loadDataNodes(evalLinksData(), w.nodes, w.links);
  readClusterList(clusterFile, w.nodes, w.list);
}

// "a-b:support:interactions:species" per edge, clusters numbered from 1.
std::vector<std::string> describe(const World& w, const AlignmentGraph& g) {
  std::vector<std::string> out;
  for (std::size_t e = 0; e < g.edges.size(); ++e) {
    std::string s = std::to_string(g.edges[e].a + 1) + "-" + std::to_string(g.edges[e].b + 1) +
                    ":" + std::to_string(g.edges[e].support) + ":" +
                    std::to_string(g.edges[e].interactions) + ":";
    // speciesStart holds offsets: edge e's species sit in species[speciesStart[e]] up to
    // species[speciesStart[e + 1]], so it has one entry more than edges.
    for (std::size_t k = g.speciesStart[e]; k < g.speciesStart[e + 1]; ++k)
      s += w.nodes.species[static_cast<std::size_t>(g.species[k])];
    out.push_back(s);
  }
  return out;
}

}  // namespace

TEST(AlignmentGraph, EdgesSupportAndConservedInteractionsOfTheFixture) {
  World w;
  load(w, evalLinksFile("clusters.txt"));
  AlignmentGraph g;
  ConservationStats s;
  buildAlignmentGraph(w.nodes, w.list, w.links, g, s);

  EXPECT_EQ(describe(w, g),
            (std::vector<std::string>{"1-2:3:3:ABC", "1-4:1:1:A", "2-2:1:1:A", "2-3:2:2:AB",
                                      "2-4:2:2:AB", "3-4:1:1:B", "4-4:2:2:AB"}));
  EXPECT_EQ(s.edges, 7);
  // Indexed by support: of the seven edges above, three have support 1 (1-4, 2-2, 3-4), three
  // support 2 and one support 3.
  EXPECT_EQ(s.edgesBySupport, (std::vector<long long>{0, 3, 3, 1}));
  ASSERT_EQ(s.bySpecies.size(), 3u);
  const long long expected[][3] = {{4, 3, 4}, {4, 3, 4}, {1, 1, 1}};  // clustered, conserved, edges
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(w.nodes.species[k]);
    EXPECT_EQ(s.bySpecies[k].clustered, expected[k][0]);
    EXPECT_EQ(s.bySpecies[k].conserved, expected[k][1]);
    EXPECT_EQ(s.bySpecies[k].conservedEdges, expected[k][2]);
  }
  EXPECT_EQ(s.all.clustered, 9);
  EXPECT_EQ(s.all.conserved, 7);
  EXPECT_EQ(s.all.conservedEdges, 4);
  // The overall share is conserved over clustered proteins, 7 of 9; all.conservedEdges (4) is not
  // the sum of the per-species counts.
  EXPECT_DOUBLE_EQ(conservedShare(s.all), 7.0 / 9.0);
}

TEST(AlignmentGraph, NoInteractionBetweenClustersLeavesTheShareUndefined) {
  // a5 and c2 interact with nobody in a cluster of their own: a3-a5 needs a5 clustered.
  World w;
  load(w, writeFile(scratchDir(), "c.txt", "a5 b3\nc2\n"));
  AlignmentGraph g;
  ConservationStats s;
  buildAlignmentGraph(w.nodes, w.list, w.links, g, s);
  EXPECT_TRUE(g.edges.empty());
  EXPECT_EQ(s.all.clustered, 0);
  EXPECT_EQ(s.all.conservedEdges, 0);
  // With no clustered protein the share is 0 over 0 and comes out as NaN, not 0.
  EXPECT_TRUE(std::isnan(conservedShare(s.all)));
}

TEST(AlignmentGraph, AnInteractionCountsOnceOnEachEdgeItLiesOn) {
  // a1 and a2 both lie in clusters 1 and 2, so a1-a2 (and a2-a2) reach the edge 1-2 from
  // either side; each counts there once. a3, a4 and a5 are in no cluster.
  World w;
  load(w, writeFile(scratchDir(), "c.txt", "a1 a2\na2 a1\n"));
  AlignmentGraph g;
  ConservationStats s;
  buildAlignmentGraph(w.nodes, w.list, w.links, g, s);
  EXPECT_EQ(describe(w, g), (std::vector<std::string>{"1-1:1:2:A", "1-2:1:2:A", "2-2:1:2:A"}));
  EXPECT_EQ(s.bySpecies[0].clustered, 2);
  EXPECT_EQ(s.all.conserved, 0);
}
