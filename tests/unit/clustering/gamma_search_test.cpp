#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "clustering/gamma_search.h"
#include "test_support.h"

namespace {

// Species P (p0, p1), Q (q0 .. q8, positions 0 .. 8) and R (r0 .. r11); dense indices follow
// identifier order: p0 0, p1 1, q0 2 .. q8 10, r0 11 .. r11 22.
struct Family {
  VecStr spList = {"P", "Q", "R"};
  std::vector<VecInt> sp2idList;
  VecInt idx2sp, position;
  PairTable scores;
  Family() {
    sp2idList = {{0, 1}, {}, {}};
    for (int i = 2; i <= 10; ++i) sp2idList[1].push_back(i);
    for (int i = 11; i <= 22; ++i) sp2idList[2].push_back(i);
    for (int s = 0; s < 3; ++s)
      for (std::size_t j = 0; j < sp2idList[static_cast<std::size_t>(s)].size(); ++j) {
        idx2sp.push_back(s);
        position.push_back(static_cast<int>(j));
      }
    addPair(scores, 0, 5, 0.5);   // p0 q3
    addPair(scores, 0, 10, 0.7);  // p0 q8
    addPair(scores, 2, 1, 0.3);   // q0 p1, stored with the Q node first
    addPair(scores, 0, 1, 0.9);   // within P: never an answer
    addPair(scores, 0, 11, 0.2);  // p0 r0
    // r0 has nine partners in Q, all at 0.1.
    for (int q = 2; q <= 10; ++q) addPair(scores, q, 11, 0.1);
    finalizePairs(scores, 23);
  }
};

std::string lines(const std::vector<answer>& v) {
  std::ostringstream s;
  s.precision(17);
  for (const answer& a : v) s << a.score << "@" << a.position << " ";
  return s.str();
}

// The trace line of `flag`, as the search writes it on standard error.
std::string flagLine(const std::string& flag) { return "\033[1;34mFlag\033[0m:" + flag + "\n"; }

std::vector<leaderboard> run(const Family& f, int threads, Console* console = nullptr) {
  std::vector<leaderboard> boards(6);
  const Console c = captureConsole([&] {
    FindTheTopGammaScore(threads, f.sp2idList, f.scores, f.spList, f.idx2sp, f.position, boards);
  });
  if (console) *console = c;
  return boards;
}

}  // namespace

TEST(GammaSearch, TaskOrderBothOrientationsAndRanking) {
  Family f;
  const std::vector<leaderboard> boards = run(f, 2);
  const char* names[6][2] = {{"P", "Q"}, {"P", "R"}, {"Q", "P"},
                             {"Q", "R"}, {"R", "P"}, {"R", "Q"}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(boards[static_cast<std::size_t>(k)].first, names[k][0]);
    EXPECT_EQ(boards[static_cast<std::size_t>(k)].second, names[k][1]);
  }
  // (P, Q): p0 ranks q8 (0.7) before q3 (0.5); p1 gets the entry stored as (q0, p1).
  ASSERT_EQ(boards[0].lists.size(), 2u);
  EXPECT_EQ(lines(boards[0].lists[0].answers), lines({{0.7 - 8 * 1e-20, 8}, {0.5 - 3 * 1e-20, 3}}));
  EXPECT_EQ(lines(boards[0].lists[1].answers), lines({{0.3, 0}}));
  // (Q, P): the same entries seen from Q.
  ASSERT_EQ(boards[2].lists.size(), 9u);
  EXPECT_EQ(lines(boards[2].lists[0].answers), lines({{0.3 - 1e-20, 1}}));
  EXPECT_EQ(lines(boards[2].lists[3].answers), lines({{0.5, 0}}));
  EXPECT_TRUE(boards[2].lists[1].answers.empty());
  // (P, R): p1 has no partner in R.
  EXPECT_EQ(lines(boards[1].lists[0].answers), lines({{0.2, 0}}));
  EXPECT_TRUE(boards[1].lists[1].answers.empty());
  // (R, Q): r0 has nine equal scores; lower positions first.
  std::vector<answer> expected;
  for (int q = 0; q < 9; ++q) expected.push_back({0.1 - q * 1e-20, q});
  EXPECT_EQ(lines(boards[5].lists[0].answers), lines(expected));
}

TEST(GammaSearch, KeepsTheTenBestOfALongList) {
  Family f;
  PairTable t;
  // p0 against all twelve R nodes: 0.01 .. 0.10 at positions 0 .. 9, 0.10 again at 10 and
  // 0.005 at 11. The ten best keep the tie in position order; 0.01 and 0.005 drop out.
  for (int r = 0; r < 12; ++r)
    addPair(t, 0, 11 + r, r < 10 ? 0.01 * (r + 1) : r == 10 ? 0.10 : 0.005);
  finalizePairs(t, 23);
  f.scores = t;
  const std::vector<leaderboard> boards = run(f, 1);
  std::vector<answer> expected = {{0.10 - 9 * 1e-20, 9}, {0.10 - 10 * 1e-20, 10}};
  for (int r = 8; r >= 1; --r) expected.push_back({0.01 * (r + 1) - r * 1e-20, r});
  EXPECT_EQ(lines(boards[1].lists[0].answers), lines(expected));
}

TEST(GammaSearch, ProgressLinesAndIdleThreads) {
  Family f;
  Console c;
  run(f, 4, &c);
  const std::string& out = c.out;
  EXPECT_THAT(out, testing::StartsWith("P Q\nP R\nQ P\nQ R\nR P\nR Q\nworklist6\n"
                                       "Finding Gamma Score....\n2 P Q\n"));
  auto count = [&](const std::string& s) {
    std::size_t n = 0;
    for (std::size_t at = out.find(s); at != std::string::npos; at = out.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Round0\n"), 4u);
  EXPECT_EQ(count("Round1\n"), 4u);
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(count("Count" + std::to_string(k) + "\n"), 1u) << k;
  EXPECT_EQ(count(" Idle thread2\n"), 1u);
  EXPECT_EQ(count(" Idle thread3\n"), 1u);
  EXPECT_EQ(count(" Idle thread"), 2u);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(count("TaskNo." + std::to_string(k) + "--"), 1u) << k;
  // One whole trace line per task, then the closing one.
  std::string traces;
  for (int k = 0; k < 6; ++k) traces += flagLine("301");
  EXPECT_EQ(c.err, traces + flagLine("302"));
}

TEST(GammaSearch, ResultDoesNotDependOnThreadCount) {
  Family f;
  const auto one = run(f, 1), three = run(f, 3), eight = run(f, 8);
  for (std::size_t k = 0; k < 6; ++k)
    for (std::size_t p = 0; p < one[k].lists.size(); ++p) {
      EXPECT_EQ(lines(one[k].lists[p].answers), lines(three[k].lists[p].answers));
      EXPECT_EQ(lines(one[k].lists[p].answers), lines(eight[k].lists[p].answers));
    }
}

TEST(GammaSearch, SingleSpeciesHasNoTaskAndLeavesOutputAlone) {
  VecStr spList = {"P"};
  std::vector<VecInt> sp2idList = {{0, 1}};
  PairTable t;
  addPair(t, 0, 1, 0.5);
  finalizePairs(t, 2);
  std::vector<leaderboard> boards(1);
  boards[0].first = "untouched";
  const Console c = captureConsole([&] {
    FindTheTopGammaScore(2, sp2idList, t, spList, {0, 0}, {0, 1}, boards);
  });
  EXPECT_EQ(c.out, "worklist0\nFinding Gamma Score....\n");
  EXPECT_EQ(c.err, flagLine("302"));  // no task, so no 301
  EXPECT_EQ(boards[0].first, "untouched");
}

TEST(GammaSearch, GrowsATooShortOutputList) {
  Family f;
  std::vector<leaderboard> boards;
  captureConsole([&] {
    FindTheTopGammaScore(2, f.sp2idList, f.scores, f.spList, f.idx2sp, f.position, boards);
  });
  ASSERT_EQ(boards.size(), 6u);
  EXPECT_EQ(boards[5].first, "R");
}
