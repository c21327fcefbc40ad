#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/pair_table.h"
#include "matchscore/work/worklist.h"

using testing::ElementsAre;

namespace {
// Dense nodes: 0 a1, 1 a2, 2 a3, 3 b1, 4 b2, 5 c1. Species positions in spList: A 0, B 1, C 2.
// a3 has no interaction; a1 is listed twice with a2 (in both orientations, as the loader
// would never keep, to show that lists follow key order) and once with itself.
PairTable threeSpeciesNetworks() {
  PairTable t;
  addPair(t, 0, 1, 1.0);
  addPair(t, 0, 0, 1.0);
  addPair(t, 3, 4, 0.5);
  finalizePairs(t, 6);
  return t;
}
const VecInt kIdx2sp = {0, 0, 0, 1, 1, 2};
}  // namespace

TEST(WorkList, CountsAndAdjacencyOfOneSpecies) {
  const PairTable t = threeSpeciesNetworks();
  int linked = -1, edges = -1;
  countEdgesNodesBySp(t, kIdx2sp, 0, linked, edges);
  EXPECT_EQ(edges, 2);
  EXPECT_EQ(linked, 2);  // a1 and a2; a3 only in similarity data
  countEdgesNodesBySp(t, kIdx2sp, 2, linked, edges);
  EXPECT_EQ(edges, 0);
  EXPECT_EQ(linked, 0);

  VecInt nodes{99};
  VecVecInt adj{{7}};
  getAdjListBySp_withAllGenes(t, kIdx2sp, 0, nodes, adj);
  EXPECT_THAT(nodes, ElementsAre(0, 1, 2));
  ASSERT_EQ(adj.size(), 3u);
  EXPECT_THAT(adj[0], ElementsAre(0, 0, 1));  // (0,0) first in key order: itself twice
  EXPECT_THAT(adj[1], ElementsAre(0));
  EXPECT_TRUE(adj[2].empty());
  getAdjListBySp_withAllGenes(t, kIdx2sp, 1, nodes, adj);
  EXPECT_THAT(nodes, ElementsAre(3, 4));
  EXPECT_THAT(adj[0], ElementsAre(1));
  EXPECT_THAT(adj[1], ElementsAre(0));
}

TEST(WorkList, TasksInPairOrderWithTablesOfTheFirstSpecies) {
  const PairTable t = threeSpeciesNetworks();
  std::vector<worklist> w;
  VecInt numberTable;
  std::vector<VecVecInt> adjTables;
  buildWorkList({"A", "B", "C"}, t, kIdx2sp, w, numberTable, adjTables);
  ASSERT_EQ(w.size(), 3u);
  const int expected[3][9] = {
      {0, 0, 1, 3, 2, 2, 2, 2, 1}, {1, 0, 2, 3, 1, 2, 0, 2, 0}, {2, 1, 2, 2, 1, 2, 0, 1, 0}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const worklist& x = w[static_cast<std::size_t>(k)];
    EXPECT_THAT(
        (std::vector<int>{x.taskNo, x.sp1, x.sp2, x.numNodes1, x.numNodes2, x.numLinkedNodes1,
                          x.numLinkedNodes2, x.numEdges1, x.numEdges2}),
        ElementsAre(expected[k][0], expected[k][1], expected[k][2], expected[k][3], expected[k][4],
                    expected[k][5], expected[k][6], expected[k][7], expected[k][8]));
  }
  EXPECT_THAT(w[2].idxList1, ElementsAre(3, 4));
  EXPECT_THAT(w[2].idxList2, ElementsAre(5));
  EXPECT_THAT(numberTable, ElementsAre(3, 2, 3, 1));
  ASSERT_EQ(adjTables.size(), 4u);
  EXPECT_EQ(adjTables[0], w[0].adjList1);
  EXPECT_EQ(adjTables[1], w[0].adjList2);
  EXPECT_EQ(adjTables[3], w[1].adjList2);
}

TEST(WorkList, RepeatedOrSingleSpeciesNames) {
  const PairTable t = threeSpeciesNetworks();
  std::vector<worklist> w;
  VecInt numberTable;
  std::vector<VecVecInt> adjTables;
  buildWorkList({"A"}, PairTable(), {0, 0, 0}, w, numberTable, adjTables);
  EXPECT_TRUE(w.empty());
  EXPECT_TRUE(numberTable.empty());
  EXPECT_TRUE(adjTables.empty());
  buildWorkList({"A", "A"}, PairTable(), {0, 0, 0}, w, numberTable, adjTables);
  EXPECT_TRUE(w.empty());

  // "A" twice: idx2sp names its first position, 0; each A is paired with B, never with A.
  buildWorkList({"A", "A", "B"}, t, {0, 0, 0, 2, 2, 2}, w, numberTable, adjTables);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].sp1, 0);
  EXPECT_EQ(w[0].sp2, 2);
  EXPECT_EQ(w[1].sp1, 1);
  EXPECT_EQ(w[1].sp2, 2);
  EXPECT_THAT(w[1].idxList1, ElementsAre(0, 1, 2));
  EXPECT_THAT(w[1].idxList2, ElementsAre(3, 4, 5));
  EXPECT_THAT(numberTable, ElementsAre(3, 3));
}

TEST(WorkList, NamesOnlyModeHasNoAdjacency) {
  std::vector<worklist> w;
  VecInt numberTable;
  std::vector<VecVecInt> adjTables;
  buildWorkList({"A", "B", "C"}, PairTable(), kIdx2sp, w, numberTable, adjTables);
  ASSERT_EQ(w.size(), 3u);
  for (const worklist& x : w) {
    EXPECT_EQ(x.numEdges1 + x.numEdges2 + x.numLinkedNodes1 + x.numLinkedNodes2, 0);
    for (const VecInt& l : x.adjList1) EXPECT_TRUE(l.empty());
  }
  EXPECT_THAT(numberTable, ElementsAre(3, 2, 3, 1));
}
