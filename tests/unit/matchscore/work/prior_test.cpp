#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/pair_table.h"
#include "matchscore/work/prior.h"

using testing::DoubleEq;
using testing::ElementsAre;

TEST(Prior, DividesByGeometricMeanOfLargestScores) {
  // Dense nodes 0 P, 1 Q, 2 R, 3 S, 4 T, 5 U. P-Q 50, P-R 200; R-S 0.5 and T-U -0.25 (all at
  // most 1: unchanged); within-species P-T 400 raises P's divisor for everything of P.
  PairTable t;
  addPair(t, 0, 1, 50);
  addPair(t, 0, 2, 200);
  addPair(t, 2, 3, 0.5);
  addPair(t, 4, 5, -0.25);
  finalizePairs(t, 6);
  const VecStr ids = {"P", "Q", "R", "S", "T", "U"};
  std::vector<double> maxById;
  getMaxBlastScoreById(t, ids, maxById);
  EXPECT_THAT(maxById, ElementsAre(200, 50, 200, 1, 1, 1));
  std::vector<blastscore> list;
  buildBlastscoreList(t, ids, list);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].idx1, 0);
  EXPECT_EQ(list[0].idx2, 1);
  EXPECT_THAT(list[0].score, DoubleEq(0.5));
  EXPECT_THAT(list[1].score, DoubleEq(1.0));
  EXPECT_EQ(list[1].idx2, 2);
  EXPECT_THAT(list[2].score, DoubleEq(0.5 / std::sqrt(200.0)));
  EXPECT_THAT(list[3].score, DoubleEq(-0.25));

  addPair(t, 0, 4, 400);  // within one species: counts for the divisor
  finalizePairs(t, 6);
  buildBlastscoreList(t, ids, list);
  EXPECT_THAT(list[0].score, DoubleEq(50 / std::sqrt(400.0 * 50)));
}

TEST(Prior, NotANumberNeverRaisesTheDivisor) {
  PairTable t;
  addPair(t, 0, 1, std::numeric_limits<double>::quiet_NaN());
  addPair(t, 0, 2, 4);
  finalizePairs(t, 3);
  std::vector<double> maxById;
  getMaxBlastScoreById(t, {"a", "b", "c"}, maxById);
  EXPECT_THAT(maxById, ElementsAre(4, 1, 4));
  std::vector<blastscore> list;
  buildBlastscoreList(PairTable(), {"a"}, list);
  EXPECT_TRUE(list.empty());
}

// The best scores the prior divides by, with the species of the partner that gave each: a
// raise is credited to the species whose score raised it last.
TEST(Prior, BestScoresNameTheSpeciesTheyCameFrom) {
  // Dense nodes 0, 1 of species 0; 2 of species 1; 3 of species 2.
  PairTable t;
  addPair(t, 0, 2, 50);
  addPair(t, 0, 3, 200);
  addPair(t, 1, 2, 0.5);  // at most 1: no raise
  addPair(t, 1, 3, std::numeric_limits<double>::quiet_NaN());
  finalizePairs(t, 4);
  const VecStr ids = {"a", "b", "c", "d"};
  PriorBests bests;
  findPriorBests(t, ids, {0, 0, 1, 2}, bests);
  std::vector<double> maxById;
  getMaxBlastScoreById(t, ids, maxById);
  EXPECT_EQ(bests.best, maxById);
  EXPECT_THAT(bests.source, ElementsAre(2, -1, 0, 0));
}
