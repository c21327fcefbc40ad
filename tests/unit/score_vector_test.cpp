#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/pair_table.h"
#include "matchscore/score_vector.h"

using testing::ElementsAre;

namespace {
// A score vector over an N2 x N1 matrix holding `values` at keys 0, 1, 2, ...; the other
// positions hold values of at most 1e-9, which are never present.
ScoreVector vectorOf(const std::vector<double>& values, arma::uword N2, arma::uword N1,
                     VecBool& flags) {
  ScoreVector R;
  R.M.zeros(N2, N1);
  R.M(N2 * N1 - 1) = -5;  // negative: never present
  for (std::size_t k = 0; k < values.size(); ++k) R.M(k) = values[k];
  fillScoreVector(R, flags);
  return R;
}

std::vector<double> present(const ScoreVector& R, const VecBool& flags) {
  std::vector<double> out;
  for (std::size_t k = 0; k < flags.size(); ++k)
    if (flags[k]) out.push_back(R.M(k));
  return out;
}
}  // namespace

TEST(ScoreVector, PruneKeepsEntriesFromTheSinglePrecisionThreshold) {
  struct Case {
    const char* name;
    std::vector<double> values;
    int K;
    std::vector<double> kept;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"exact powers of two", {0.125, 0.5, 0.0625, 0.25}, 2, {0.125, 0.5, 0.25},
       "After pruning in style=top_K pruned 4 entries to 3\n"},
      {"threshold rounded up", {0.2, 0.4, 0.3, 0.5}, 2, {0.4, 0.5},
       "After pruning in style=top_K pruned 4 entries to 2\n"},
      {"ties of the threshold stay", {0.5, 0.25, 0.25, 0.25, 0.125}, 1, {0.5, 0.25, 0.25, 0.25},
       "After pruning in style=top_K pruned 5 entries to 4\n"},
      {"many entries, small K", {0.875, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 1.0}, 2,
       {0.875, 0.75, 1.0}, "After pruning in style=top_K pruned 8 entries to 3\n"},
      {"many entries, large K", {0.875, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 1.0}, 6,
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
    ScoreVector R = vectorOf(c.values, 3, 4, flags);
    testing::internal::CaptureStderr();
    pruneVecTopK(R, flags, c.K);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(present(R, flags), c.kept);
    EXPECT_EQ(R.size, c.kept.size());
  }
}

TEST(ScoreVector, NormalizeDividesByL1NormAndDropsTinyEntries) {
  VecBool flags;
  ScoreVector R = vectorOf({3, 1}, 2, 2, flags);
  testing::internal::CaptureStderr();
  normalizeR_byL1norm(R, flags);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "size before: 2 size after: 2\n");
  EXPECT_THAT(present(R, flags), ElementsAre(0.75, 0.25));

  R = vectorOf({900, 5e-7}, 2, 2, flags);
  testing::internal::CaptureStderr();
  normalizeR_byL1norm(R, flags);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "size before: 2 size after: 1\n");
  EXPECT_THAT(flags, ElementsAre(true, false, false, false));
  EXPECT_LT(R.M(0), 1.0);
  EXPECT_GT(R.M(0), 0.999999);
  EXPECT_EQ(R.size, 1u);

  R = vectorOf({}, 2, 2, flags);
  testing::internal::CaptureStderr();
  normalizeR_byL1norm(R, flags);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "size before: 0 size after: 0\n");
}

TEST(ScoreVector, KeysSplitIntoColumnAndRowAndMergeUnderNodePairs) {
  int c = -1, r = -1;
  getSubscripts(9, 3, 4, c, r);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(r, 1);

  // N2 = 2 (second species nodes 5, 7), N1 = 3 (first species nodes 0, 2, 4).
  VecBool flags;
  ScoreVector R = vectorOf({0.5, 0, 0, 0.25, 0.125}, 2, 3, flags);
  PairTable scores;
  addPair(scores, 2, 7, 9.0);  // merged earlier: the task's value replaces it
  readMatchScores(R, flags, {0, 2, 4}, {5, 7}, scores);
  finalizePairs(scores, 8);
  ASSERT_EQ(scores.entries.size(), 3u);
  EXPECT_EQ(scores.entries[0].first, 0);
  EXPECT_EQ(scores.entries[0].second, 5);
  EXPECT_EQ(scores.entries[0].value, 0.5);
  EXPECT_EQ(scores.entries[1].first, 2);
  EXPECT_EQ(scores.entries[1].second, 7);
  EXPECT_EQ(scores.entries[1].value, 0.25);
  EXPECT_EQ(scores.entries[2].first, 4);
  EXPECT_EQ(scores.entries[2].second, 5);
  EXPECT_EQ(scores.entries[2].value, 0.125);
}
