#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "clustering/star_build.h"

namespace {

// Species P (p0, p1), Q (q0 .. q4) and R (r0 .. r11): dense indices p0 0, p1 1, q0 2 .. q4 6,
// r0 7 .. r11 18. Boards are built by hand: only (P, Q) and (P, R) are read for centers of P.
struct Family {
  VecStr spList = {"P", "Q", "R"};
  VecStr idList;
  std::vector<VecInt> sp2idList = {{0, 1}, {2, 3, 4, 5, 6}, {}};
  std::vector<leaderboard> boards;
  Family() {
    idList = {"p0", "p1", "q0", "q1", "q2", "q3", "q4"};
    for (int r = 0; r < 12; ++r) {
      idList.push_back("r" + std::to_string(r));
      sp2idList[2].push_back(7 + r);
    }
    boards.resize(6);
    boards[0] = leaderboard{"P", "Q", std::vector<leaderlist>(2)};
    boards[1] = leaderboard{"P", "R", std::vector<leaderlist>(2)};
  }
};

answer adjusted(double score, int position) { return answer{score - position * 1e-20, position}; }

VecStr branch(const Star& s, int b) {
  return VecStr(s.leaves.begin() + b * 10, s.leaves.begin() + b * 10 + 10);
}

}  // namespace

TEST(StarBuildNore, GapRuleFillersRanksAndWeight) {
  Family s;
  // p0: Q answers 1.0 (q2), 0.5 (q0), 0.04 (q1): the gap rule stops at 0.04 < 0.05.
  //     R: no answer at all, R has 12 nodes: fillers name r0 .. r9, all of equal score.
  s.boards[0].lists[0].answers = {adjusted(1.0, 2), adjusted(0.5, 0), adjusted(0.04, 1)};
  // p1: Q answers 1.0 (q1) and 0.1 (q3): 0.1 is not below 0.1 x 1.0, both stay; the first
  //     filler (score 6.953e-310) then ends the walk.
  //     R: one answer of score 1e-310: fillers pass after it; the filler counter steps over
  //     position 0, which the answer holds, so fillers name r1 .. r9.
  s.boards[0].lists[1].answers = {adjusted(1.0, 1), adjusted(0.1, 3)};
  s.boards[1].lists[1].answers = {adjusted(1e-310, 0)};
  VecInt ranks(19, 10);
  ranks[4] = 0;  // q2 already a slot-0 candidate elsewhere: stays 0
  std::vector<Star> stars;
  build_stars_nore(0, s.spList, s.idList, s.sp2idList, s.boards, 2, ranks, stars);
  ASSERT_EQ(stars.size(), 2u);

  EXPECT_EQ(stars[0].center, "p0");
  EXPECT_EQ(branch(stars[0], 0), (VecStr{"q2", "q0", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(branch(stars[0], 1),
            (VecStr{"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}));
  EXPECT_EQ(stars[0].weight, (1.0 + kFillerScore) / 2);

  EXPECT_EQ(stars[1].center, "p1");
  EXPECT_EQ(branch(stars[1], 0), (VecStr{"q1", "q3", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(branch(stars[1], 1),
            (VecStr{"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}));
  EXPECT_EQ(stars[1].weight, (1.0 + 1e-310) / 2);

  // Ranks: the best slot over both stars.
  EXPECT_EQ(ranks[2], 1);    // q0 slot 1
  EXPECT_EQ(ranks[3], 0);    // q1 slot 0 of p1
  EXPECT_EQ(ranks[4], 0);    // q2
  EXPECT_EQ(ranks[5], 1);    // q3
  EXPECT_EQ(ranks[6], 10);   // q4 never a candidate
  EXPECT_EQ(ranks[7], 0);    // r0 filler slot 0 of p0, real slot 0 of p1
  EXPECT_EQ(ranks[16], 9);   // r9
  EXPECT_EQ(ranks[17], 10);  // r10
}

TEST(StarBuildNore, FillersPastASmallSpeciesNameNoLeaf) {
  Family s;
  // The center is a node of Q (5 nodes); P has 2 nodes: fillers 0 and 1 only.
  s.boards[2] = leaderboard{"Q", "P", std::vector<leaderlist>(5)};
  s.boards[3] = leaderboard{"Q", "R", std::vector<leaderlist>(5)};
  s.boards[3].lists[4].answers = {adjusted(0.8, 11)};
  VecInt ranks(19, 10);
  std::vector<Star> stars;
  build_stars_nore(1, s.spList, s.idList, s.sp2idList, s.boards, 2, ranks, stars);
  ASSERT_EQ(stars.size(), 5u);
  EXPECT_EQ(branch(stars[0], 0), (VecStr{"p0", "p1", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(branch(stars[4], 1), (VecStr{"r11", "", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(stars[4].weight, (kFillerScore + 0.8) / 2);
}

TEST(StarBuildNore, SpeciesWithoutBoardAndCenterSpeciesWithoutNodes) {
  Family s;
  s.sp2idList[0].clear();  // P has no node: no star for it
  VecInt ranks(19, 10);
  std::vector<Star> stars;
  build_stars_nore(0, s.spList, s.idList, s.sp2idList, s.boards, 2, ranks, stars);
  EXPECT_TRUE(stars.empty());

  // A species alone: no branch, weight 0.
  std::vector<Star> alone;
  build_stars_nore(0, {"P"}, {"p0"}, {{0}}, {}, 0, ranks, alone);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_TRUE(alone[0].leaves.empty());
  EXPECT_EQ(alone[0].weight, 0.0);
}
