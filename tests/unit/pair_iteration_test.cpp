/*
 * Runs computeMatchScores on one random three-species family and checks four things: the three
 * iterate forms agree up to rounding, the scores do not change with the thread count, alpha 0
 * gives back each task's prior divided by its sum, and a prior that sums to zero or a task with
 * too many node pairs ends the process with code 1. randomFamily builds the networks, the prior,
 * the work list and the score list from a seed. run captures the printed output, keeps the
 * nonzero-count lines and finalizes the score table. This lets expectSameScores compare two tables
 * entry by entry, in key order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/pair_table.h"
#include "matchscore/pair_iteration.h"
#include "matchscore/prior.h"
#include "matchscore/worklist.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {
// A random family of three species (sizes 30, 40, 25; nodes interleaved in identifier order,
// so the species' dense indices alternate), with random networks and a sparse prior that
// keys some pairs with the second species' node first.
struct Family {
  VecStr spList = {"A", "B", "C"};
  VecStr idList;
  VecInt idx2sp;
  PairTable intxns, blastScores;
  // Filled last in randomFamily, by buildWorkList and buildBlastscoreList, from the finalized
  // tables above.
  std::vector<worklist> workList;
  std::vector<blastscore> blastscoreList;
};

// std::mt19937 is deterministic, so the same seed always gives the same family.
Family randomFamily(unsigned seed) {
  Family f;
  std::mt19937 rng(seed);
  const int sizes[3] = {30, 40, 25};
  std::vector<VecInt> members(3);
  // Draws a species at each step until all 95 nodes (30 + 40 + 25) exist; a node's dense index is
  // its position in idx2sp, so the species' indices interleave.
  for (int sp = 0, made[3] = {0, 0, 0}; made[0] + made[1] + made[2] < 95;) {
    sp = static_cast<int>(rng() % 3);
    // A full species consumes the draw without making a node; the loop draws again.
    if (made[sp] == sizes[sp]) continue;
    members[static_cast<std::size_t>(sp)].push_back(static_cast<int>(f.idx2sp.size()));
    f.idx2sp.push_back(sp);
    ++made[sp];
  }
  // Numbering from 100 keeps every identifier at three digits (n100 to n194), so identifier order
  // equals dense order.
  for (std::size_t i = 0; i < f.idx2sp.size(); ++i) f.idList.push_back("n" + std::to_string(100 + i));
  for (const VecInt& m : members) {
    // One draw per member gives each species as many edges as nodes, all inside the species with
    // the smaller index first; a self-loop or a repeated pair can come up.
    for (std::size_t e = 0; e < m.size(); ++e) {
      int a = m[rng() % m.size()], b = m[rng() % m.size()];
      if (a > b) std::swap(a, b);
      addPair(f.intxns, a, b, 1.0);
    }
  }
  for (std::size_t s1 = 0; s1 < 3; ++s1)
    for (std::size_t s2 = s1 + 1; s2 < 3; ++s2)
      for (int u : members[s1]) {
        // Each node of the earlier species gets a prior pair with about one chance in six. The
        // pair goes to a random node of the later species, keyed smaller index first, with a score
        // from 1.0 to 100.9.
        if (rng() % 6 != 0) continue;  // a sparse prior: X starts sparse and fills in later
        const int v = members[s2][rng() % members[s2].size()];
        addPair(f.blastScores, std::min(u, v), std::max(u, v), 1.0 + (rng() % 1000) / 10.0);
      }
  // Both tables are finalized before the work list and the score list are built from them.
  finalizePairs(f.intxns, static_cast<int>(f.idList.size()));
  finalizePairs(f.blastScores, static_cast<int>(f.idList.size()));
  VecInt numberTable;
  std::vector<VecVecInt> adjTables;
  buildWorkList(f.spList, f.intxns, f.idx2sp, f.workList, numberTable, adjTables);
  buildBlastscoreList(f.blastScores, f.idList, f.blastscoreList);
  return f;
}

struct Outcome {
  PairTable scores;
  std::string nonzeroLines;  // the " Amount of Nonzero :" lines, in order (one thread)
};

// Both streams are captured so the run prints nothing. stdout is flushed before it is read, so
// buffered lines are included. stderr is read only to end its capture.
Outcome run(const Family& f, int K, double alpha, int maxveclen, int threads, IterateForm form) {
  Outcome r;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  computeMatchScores(K, alpha, maxveclen, threads, f.spList, f.idList, f.workList,
                     f.blastscoreList, r.scores, form);
  std::fflush(stdout);
  std::istringstream out(testing::internal::GetCapturedStdout());
  testing::internal::GetCapturedStderr();
  for (std::string line; std::getline(out, line);)
    if (line.find(" Amount of Nonzero :") != std::string::npos) r.nonzeroLines += line + "\n";
  // Finalizing puts the scores in key order, which is what expectSameScores needs to compare by
  // position.
  finalizePairs(r.scores, static_cast<int>(f.idList.size()));
  return r;
}

// With relative 0 the values must be bit-identical; otherwise the allowed gap scales with the
// second table's value, which serves as the reference.
void expectSameScores(const PairTable& a, const PairTable& b, double relative) {
  ASSERT_EQ(a.entries.size(), b.entries.size());
  for (std::size_t k = 0; k < a.entries.size(); ++k) {
    const PairEntry &x = a.entries[k], &y = b.entries[k];
    ASSERT_EQ(x.first, y.first) << k;
    ASSERT_EQ(x.second, y.second) << k;
    if (relative == 0)
      ASSERT_EQ(x.value, y.value) << k;
    else
      ASSERT_NEAR(x.value, y.value, relative * std::fabs(y.value)) << k;
  }
}
}  // namespace

// allSparse is the reference for each alpha; switchToDense and allDense must match its scores
// within 1e-12 relative and print the same nonzero-count lines.
TEST(PairIteration, DenseIterateEqualsAllSparseUpToRounding) {
  const Family f = randomFamily(11);
  for (double alpha : {0.0, 0.6, 1.0}) {
    SCOPED_TRACE(alpha);
    const Outcome sparse = run(f, 12, alpha, -1, 1, IterateForm::allSparse);
    // Only alpha above 0 is checked for fill-in; with alpha 0 the scores are the normalized prior
    // alone, as the next test shows.
    if (alpha > 0) {
      ASSERT_GT(sparse.scores.entries.size(), 1000u);  // the networks filled X in
    }
    for (IterateForm form : {IterateForm::switchToDense, IterateForm::allDense}) {
      const Outcome other = run(f, 12, alpha, -1, 1, form);
      expectSameScores(other.scores, sparse.scores, 1e-12);
      EXPECT_EQ(other.nonzeroLines, sparse.nonzeroLines);
    }
  }
}

// For each maxveclen, the one-thread scores are the reference; 2, 3 and 8 threads must reproduce
// them exactly.
TEST(PairIteration, ScoresDoNotDependOnTheThreadCount) {
  const Family f = randomFamily(5);
  for (int maxveclen : {-1, 60}) {
    SCOPED_TRACE(maxveclen);
    const Outcome one = run(f, 6, 0.8, maxveclen, 1, IterateForm::switchToDense);
    for (int threads : {2, 3, 8}) {
      SCOPED_TRACE(threads);
      expectSameScores(run(f, 6, 0.8, maxveclen, threads, IterateForm::switchToDense).scores,
                       one.scores, 0);
    }
  }
}

// The expectation is rebuilt for each task from the pairs between its two species, with sp1's node
// put first. Example: prior scores 3 and 1 give 0.75 and 0.25.
TEST(PairIteration, AlphaZeroGivesTheNormalizedPrior) {
  const Family f = randomFamily(3);
  const Outcome r = run(f, 3, 0.0, -1, 2, IterateForm::switchToDense);
  // Each task's scores are its prior pairs (in either key orientation) over the task's sum.
  PairTable expected;
  for (const worklist& task : f.workList) {
    const int s1 = task.sp1, s2 = task.sp2;
    double sum = 0;
    std::vector<PairEntry> pairs;
    for (const blastscore& b : f.blastscoreList) {
      const int sa = f.idx2sp[static_cast<std::size_t>(b.idx1)];
      const int sb = f.idx2sp[static_cast<std::size_t>(b.idx2)];
      // A pair keyed with sp2's node first is swapped to match the task's orientation; pairs of
      // other species pairs skip the sum.
      if (sa == s1 && sb == s2) pairs.push_back({b.idx1, b.idx2, b.score});
      else if (sa == s2 && sb == s1) pairs.push_back({b.idx2, b.idx1, b.score});
      else continue;
      sum += b.score;
    }
    for (const PairEntry& e : pairs) addPair(expected, e.first, e.second, e.value / sum);
  }
  finalizePairs(expected, static_cast<int>(f.idList.size()));
  expectSameScores(r.scores, expected, 1e-12);
}

TEST(PairIterationDeathTest, StopsOnAPriorSummingToZeroOrATooLargePair) {
  // The threadsafe style re-runs the test binary for each death test, so the child does not
  // inherit a forked state while computeMatchScores starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Family f = randomFamily(7);
  // Task 1 (A, C) loses its prior: only the pairs of tasks 0 and 2 stay.
  std::vector<blastscore> kept;
  for (const blastscore& b : f.blastscoreList) {
    const int sa = f.idx2sp[static_cast<std::size_t>(b.idx1)];
    const int sb = f.idx2sp[static_cast<std::size_t>(b.idx2)];
    // Prior pairs only join different species, so an index sum of 2 can only be A (0) with C (2).
    if (sa + sb != 2) kept.push_back(b);
  }
  f.blastscoreList = kept;
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    PairTable scores;
    EXPECT_EXIT(computeMatchScores(3, 0.5, -1, threads, f.spList, f.idList, f.workList,
                                   f.blastscoreList, scores),
                ExitedWithCode(1), testing::EndsWith("\nelement-wise division: division by zero\n"));
  }

  std::vector<worklist> huge(1);
  huge[0].sp1 = 0;
  huge[0].sp2 = 2;
  // 46340 nodes give 2147395600 pairs, below 2^31 = 2147483648, so 46341 is the smallest equal
  // count that reaches the limit; the message names the species through spList.
  huge[0].numNodes1 = 46341;  // 46341^2 = 2147488281 >= 2^31
  huge[0].numNodes2 = 46341;
  PairTable scores;
  EXPECT_EXIT(computeMatchScores(3, 0.5, -1, 1, f.spList, f.idList, huge, f.blastscoreList, scores),
              ExitedWithCode(1),
              testing::Eq("Error: species A (46341 nodes) and C (46341 nodes): 2147488281 node "
                          "pairs reach 2^31, more than one task can hold\n"));
}
