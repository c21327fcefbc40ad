/*
 * Tests the score vector of match scores: top-K pruning, L1 normalization, splitting a key into
 * column and row, and merging each task's scores into a PairTable of node pairs. vectorOf builds a
 * vector over an N2 × N1 matrix and lets fillScoreVector set the present flags. present reads back
 * the flagged values in key order, so each result is stated as a plain list.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/pair_table.h"
#include "matchscore/score_vector.h"
#include "test_support.h"

using testing::ElementsAre;

namespace {
// A score vector over an N2 x N1 matrix holding `values` at keys 0, 1, 2, ...; the other
// positions hold values of at most 1e-9, which are never present.
ScoreVector vectorOf(const std::vector<double>& values, std::size_t N2, std::size_t N1,
                     VecBool& flags) {
  ScoreVector R;
  R.rows = N2;
  R.cols = N1;
  // One double for each matrix cell.
  R.storage = BigBuffer(N2 * N1 * sizeof(double));
  // Written before the copy, so values that fill the whole matrix overwrite it.
  R.values()[N2 * N1 - 1] = -5;  // negative: never present
  for (std::size_t k = 0; k < values.size(); ++k) R.values()[k] = values[k];
  fillScoreVector(R, flags);
  return R;
}

std::vector<double> present(const ScoreVector& R, const VecBool& flags) {
  std::vector<double> out;
  for (std::size_t k = 0; k < flags.size(); ++k)
    if (flags[k]) out.push_back(R.values()[k]);
  return out;
}
}  // namespace

TEST(ScoreVector, PruneKeepsEntriesFromTheSinglePrecisionThreshold) {
  // The expected results fit a threshold equal to the (K+1)-th largest value in single precision,
  // keeping every value at or above it. For 0.2, 0.4, 0.3, 0.5 and K 2, the threshold is float
  // 0.3, just above the double 0.3, so only 0.4 and 0.5 stay. Ties of the threshold all stay. A K
  // of −1, or of at least the size, prunes nothing and prints nothing.
  struct Case {
    const char* name;
    std::vector<double> values;
    int K;
    std::vector<double> kept;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"exact powers of two",
       {0.125, 0.5, 0.0625, 0.25},
       2,
       {0.125, 0.5, 0.25},
       "After pruning in style=top_K pruned 4 entries to 3\n"},
      {"threshold rounded up",
       {0.2, 0.4, 0.3, 0.5},
       2,
       {0.4, 0.5},
       "After pruning in style=top_K pruned 4 entries to 2\n"},
      {"ties of the threshold stay",
       {0.5, 0.25, 0.25, 0.25, 0.125},
       1,
       {0.5, 0.25, 0.25, 0.25},
       "After pruning in style=top_K pruned 5 entries to 4\n"},
      {"many entries, small K",
       {0.875, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 1.0},
       2,
       {0.875, 0.75, 1.0},
       "After pruning in style=top_K pruned 8 entries to 3\n"},
      {"many entries, large K",
       {0.875, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 1.0},
       6,
       {0.875, 0.25, 0.375, 0.5, 0.625, 0.75, 1.0},
       "After pruning in style=top_K pruned 8 entries to 7\n"},
      {"no pruning", {0.5, 0.25}, -1, {0.5, 0.25}, ""},
      {"K equal to the size", {0.5, 0.25}, 2, {0.5, 0.25}, ""},
      {"K above the size", {0.5, 0.25}, 3, {0.5, 0.25}, ""},
      {"empty", {}, 1, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VecBool flags;
    // A 3 × 4 matrix gives twelve keys, more than any case has values.
    ScoreVector R = vectorOf(c.values, 3, 4, flags);
    EXPECT_EQ(captureStderr([&] { pruneVecTopK(R, flags, c.K); }), c.message);
    EXPECT_EQ(present(R, flags), c.kept);
    EXPECT_EQ(R.size, c.kept.size());
  }
}

TEST(ScoreVector, NormalizeDividesByL1NormAndDropsTinyEntries) {
  VecBool flags;
  // 3 and 1 over their sum 4 give 0.75 and 0.25.
  ScoreVector R = vectorOf({3, 1}, 2, 2, flags);
  EXPECT_EQ(captureStderr([&] { normalizeR_byL1norm(R, flags); }),
            "size before: 2 size after: 2\n");
  EXPECT_THAT(present(R, flags), ElementsAre(0.75, 0.25));

  // 5e-7 over the sum 900.0000005 is about 5.6e-10, so it is dropped, and 900 over that sum lies
  // just below 1.
  R = vectorOf({900, 5e-7}, 2, 2, flags);
  EXPECT_EQ(captureStderr([&] { normalizeR_byL1norm(R, flags); }),
            "size before: 2 size after: 1\n");
  EXPECT_THAT(flags, ElementsAre(true, false, false, false));
  EXPECT_LT(R.values()[0], 1.0);
  EXPECT_GT(R.values()[0], 0.999999);
  EXPECT_EQ(R.size, 1u);

  R = vectorOf({}, 2, 2, flags);
  EXPECT_EQ(captureStderr([&] { normalizeR_byL1norm(R, flags); }),
            "size before: 0 size after: 0\n");
}

TEST(ScoreVector, KeysSplitIntoColumnAndRowAndMergeUnderNodePairs) {
  int c = -1, r = -1;
  // Worked split: 9 = 2 × 4 + 1 gives column 2 and row 1.
  getSubscripts(9, 3, 4, c, r);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(r, 1);

  // Task 0: N2 = 2 (second species nodes 5, 7), N1 = 3 (first species nodes 0, 2, 4).
  // Task 1: first species again, second species nodes 1, 6 (N2 = 2), so the rows of nodes
  // 0, 2 and 4 take partners from both tasks, interleaved in identifier order.
  std::vector<worklist> work(2);
  work[0].idxList1 = work[1].idxList1 = {0, 2, 4};
  work[0].idxList2 = {5, 7};
  work[1].idxList2 = {1, 6};
  std::vector<TaskScores> tasks(2);
  VecBool flags;
  // Here key k is column k / 2 and row k % 2. Key 3 is column 1 and row 1, which gives nodes 2 and
  // 7 at 0.25. The zero keys 1 and 2 are not present, so three scores are read.
  ScoreVector R = vectorOf({0.5, 0, 0, 0.25, 0.125}, 2, 3, flags);
  readMatchScores(R, flags, tasks[0]);
  // Reading the scores leaves the vector with no entries.
  EXPECT_EQ(R.size, 0u);
  EXPECT_EQ(tasks[0].count, 3u);
  R = vectorOf({0, 0.75, 0.375}, 2, 3, flags);
  readMatchScores(R, flags, tasks[1]);
  PairTable scores;
  // Merged entries run by first node, then by second. 8 nodes give 9 row starts, with an empty
  // span for each node that holds no pair.
  mergeTaskScores(tasks, work, 8, scores);
  std::string merged;
  for (const PairEntry& e : scores.entries)
    merged += std::to_string(e.first) + "," + std::to_string(e.second) + "=" +
              std::to_string(e.value) + " ";
  EXPECT_EQ(merged, "0,5=0.500000 0,6=0.750000 2,1=0.375000 2,7=0.250000 4,5=0.125000 ");
  EXPECT_EQ(scores.rowStart, (std::vector<std::size_t>{0, 2, 2, 4, 4, 5, 5, 5, 5}));
  EXPECT_EQ(*findPair(scores, 2, 1), 0.375);
}
