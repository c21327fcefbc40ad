/*
 * Tests the score vector passes against plain reference computations. vectorOf fills an N2 x N1
 * matrix of doubles, and fillScoreVector sets one flag per present key (value above 1e-9) and the
 * count R.size. pruneVecTopK must keep every entry at or above the single-precision (K+1)th
 * largest value. normalizeR_byL1norm divides by the sum of absolute values and drops tiny
 * quotients. readMatchScores packs the flagged entries column by column, and mergeTaskScores
 * interleaves several tasks into one PairTable. Splitting a pass into chunks must not change its
 * flags, whatever order the chunks run in.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/pair_table.h"
#include "matchscore/work/score_merge.h"
#include "matchscore/work/score_vector.h"
#include "test_support.h"

using testing::ElementsAre;

namespace {
// A score vector over an N2 x N1 matrix holding `values` at keys 0, 1, 2, ...; the other
// positions hold values of at most 1e-9, which are never present.
ScoreVector vectorOf(const std::vector<double>& values, std::size_t N2, std::size_t N1,
                     KeyFlags& flags) {
  // Keys run down columns: key k is row k % N2 of column k / N2, the layout the reference below
  // rebuilds.
  ScoreVector R;
  R.rows = N2;
  R.cols = N1;
  R.storage = BigBuffer(N2 * N1 * sizeof(double));
  // The last key is negative, so it stays absent unless `values` reaches it.
  R.values()[N2 * N1 - 1] = -5;  // negative: never present
  for (std::size_t k = 0; k < values.size(); ++k) R.values()[k] = values[k];
  // The tests read R.size right after this, as the count of flagged keys.
  fillScoreVector(R, flags);
  return R;
}

// Flagged values come back in key order, so each expected list keeps the order the values were
// given in.
std::vector<double> present(const ScoreVector& R, const KeyFlags& flags) {
  std::vector<double> out;
  for (std::size_t k = 0; k < flags.size(); ++k)
    if (flags[k]) out.push_back(R.values()[k]);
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
  // In "threshold rounded up" with K = 2, the floats sorted are 0.2f 0.3f 0.4f 0.5f and the
  // threshold is the third largest, 0.3f. As a double this lies slightly above 0.3, so 0.3 itself
  // is dropped.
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
    KeyFlags flags;
    ScoreVector R = vectorOf(c.values, 3, 4, flags);
    // A message is printed only when K is at least 0 and below the number present, so the last
    // four cases expect none.
    EXPECT_EQ(captureStderr([&] { pruneVecTopK(R, flags, c.K); }), c.message);
    EXPECT_EQ(present(R, flags), c.kept);
    EXPECT_EQ(R.size, c.kept.size());
  }
}

TEST(ScoreVector, PassesOverManyWordsEqualThePlainSortAndSums) {
  // 37 x 29 keys (not a whole number of flag words) with ties, values one single-precision
  // rounding apart, entries at and below 1e-9 and negative ones.
  const std::size_t N2 = 37, N1 = 29, n = N2 * N1;
  // A fixed seed makes any failure reproducible.
  std::mt19937 rng(17);
  std::vector<double> values(n);
  for (double& v : values) {
    switch (rng() % 6) {
      case 0:
        // Zero or plus or minus 1e-9: none is above 1e-9, so none is present.
        v = (rng() % 3 == 0 ? -1.0 : 1.0) * 1e-9 * (rng() % 2);
        break;
      case 1:
        v = 0.25 * (1 + rng() % 4);
        break;
      case 2:
        // Doubles at or a few last-place steps above 0.3; all convert to the same float, so the
        // float sort sees ties.
        v = 0.3 + 1e-17 * (rng() % 5);
        break;
      default:
        // m times 2^-e, with m up to 100000 and e up to 39: exact binary fractions over many
        // magnitudes, some below 1e-9.
        v = std::ldexp(static_cast<double>(rng() % 100000 + 1), -static_cast<int>(rng() % 40));
    }
  }
  // 1073 keys make 16 whole 64-bit flag words and 49 bits of another.
  values[n - 1] = 0.75;  // the last key of the last, partial word
  // K = 0 keeps only the largest value and its ties, and -1 skips pruning.
  for (int K : {0, 1, 17, 300, 700, -1}) {
    SCOPED_TRACE(K);
    // The plain formulation: every value copied to single precision and sorted, then key by key.
    std::vector<bool> keep(n);
    std::vector<float> sorted;
    for (std::size_t k = 0; k < n; ++k) {
      keep[k] = values[k] > 1e-9;
      if (keep[k]) sorted.push_back(static_cast<float>(values[k]));
    }
    std::sort(sorted.begin(), sorted.end());
    std::vector<double> expected = values;
    if (K >= 0 && sorted.size() > static_cast<std::size_t>(K)) {
      // The floats are sorted ascending, so index size-K-1 is the (K+1)th largest; widened back to
      // double, it is compared with the unrounded values.
      const double threshold = sorted[sorted.size() - K - 1];
      for (std::size_t k = 0; k < n; ++k) keep[k] = keep[k] && values[k] >= threshold;
    }
    double sum = 0;
    for (std::size_t k = 0; k < n; ++k)
      if (keep[k]) sum += std::fabs(values[k]);
    std::vector<std::size_t> colStart(N1 + 1, 0);
    std::vector<std::uint32_t> rows;
    std::vector<double> kept;
    for (std::size_t k = 0; k < n; ++k) {
      // The divisor is the sum of absolute kept values; quotients below 1e-9 are dropped, as the
      // normalization drops them.
      if (!keep[k] || std::fabs(values[k] / sum) < 1e-9) continue;
      rows.push_back(static_cast<std::uint32_t>(k % N2));
      kept.push_back(values[k] / sum);
      // Each column is counted at colStart[column+1]; the prefix sum then makes colStart[c] the
      // offset of column c's first entry.
      ++colStart[k / N2 + 1];
    }
    for (std::size_t c = 0; c < N1; ++c) colStart[c + 1] += colStart[c];

    KeyFlags flags;
    ScoreVector R = vectorOf(values, N2, N1, flags);
    const std::size_t before = R.size;
    const std::string pruned = captureStderr([&] { pruneVecTopK(R, flags, K); });
    if (K >= 0 && before > static_cast<std::size_t>(K)) {
      EXPECT_EQ(pruned, "After pruning in style=top_K pruned " + std::to_string(before) +
                            " entries to " + std::to_string(R.size) + "\n");
    }
    // The normalization's size report is discarded; only its effect on R and the flags is checked.
    captureStderr([&] { normalizeR_byL1norm(R, flags); });
    TaskScores out;
    BigBuffer spare;
    readMatchScores(R, flags, out, &spare);
    ASSERT_EQ(out.count, kept.size());
    EXPECT_EQ(out.colStart, colStart);
    // The byte comparison needs each quotient to equal this key-order reference bit for bit.
    EXPECT_EQ(std::memcmp(out.rows.as<std::uint32_t>(), rows.data(), rows.size() * 4), 0);
    EXPECT_EQ(std::memcmp(out.values.as<double>(), kept.data(), kept.size() * 8), 0);
    // A quarter of the storage or less: the values were copied out and the storage is free.
    EXPECT_EQ(spare.bytes() > 0, kept.size() * 4 <= n);
  }
}

TEST(ScoreVector, NormalizeDividesByL1NormAndDropsTinyEntries) {
  KeyFlags flags;
  // The L1 norm 4 gives 0.75 and 0.25.
  ScoreVector R = vectorOf({3, 1}, 2, 2, flags);
  EXPECT_EQ(captureStderr([&] { normalizeR_byL1norm(R, flags); }),
            "size before: 2 size after: 2\n");
  EXPECT_THAT(present(R, flags), ElementsAre(0.75, 0.25));

  // 5e-7 / 900.0000005 is about 5.6e-10, below 1e-9, so that entry is dropped, and 900 /
  // 900.0000005 lands just below 1.
  R = vectorOf({900, 5e-7}, 2, 2, flags);
  EXPECT_EQ(captureStderr([&] { normalizeR_byL1norm(R, flags); }),
            "size before: 2 size after: 1\n");
  EXPECT_TRUE(flags[0]);
  EXPECT_FALSE(flags[1]);
  EXPECT_LT(R.values()[0], 1.0);
  EXPECT_GT(R.values()[0], 0.999999);
  EXPECT_EQ(R.size, 1u);

  R = vectorOf({}, 2, 2, flags);
  EXPECT_EQ(captureStderr([&] { normalizeR_byL1norm(R, flags); }),
            "size before: 0 size after: 0\n");
}

TEST(ScoreVector, KeysSplitIntoColumnAndRowAndMergeUnderNodePairs) {
  int c = -1, r = -1;
  // With 4 rows, key 9 is column 9 / 4 = 2, row 9 % 4 = 1.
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
  KeyFlags flags;
  // Keys 0, 3 and 4 are row 0 col 0, row 1 col 1 and row 0 col 2: pairs 0-5 = 0.5, 2-7 = 0.25 and
  // 4-5 = 0.125. Zeros are not present.
  ScoreVector R = vectorOf({0.5, 0, 0, 0.25, 0.125}, 2, 3, flags);
  readMatchScores(R, flags, tasks[0]);
  // Reading without a spare buffer leaves the vector empty.
  EXPECT_EQ(R.size, 0u);
  EXPECT_EQ(tasks[0].count, 3u);
  // Keys 1 and 2 give 0-6 = 0.75 and 2-1 = 0.375.
  R = vectorOf({0, 0.75, 0.375}, 2, 3, flags);
  readMatchScores(R, flags, tasks[1]);
  PairTable scores;
  mergeTaskScores(tasks, work, 8, scores);
  std::string merged;
  for (const PairEntry& e : scores.entries)
    merged += std::to_string(e.first) + "," + std::to_string(e.second) + "=" +
              std::to_string(e.value) + " ";
  EXPECT_EQ(merged, "0,5=0.500000 0,6=0.750000 2,1=0.375000 2,7=0.250000 4,5=0.125000 ");
  // There is one offset per node plus one: nodes 0, 2 and 4 own 2, 2 and 1 entries. Each row is
  // sorted by partner, so 2,1 precedes 2,7.
  EXPECT_EQ(scores.rowStart, (std::vector<std::size_t>{0, 2, 2, 4, 4, 5, 5, 5, 5}));
  EXPECT_EQ(*findPair(scores, 2, 1), 0.375);
}

TEST(ScoreVector, ChunkedPassesGiveTheSameFlagsInAnyChunkOrder) {
  // 2300 x 2000 keys: more than one chunk of flag words in every pass.
  const std::size_t N2 = 2300, N1 = 2000, n = N2 * N1;
  std::mt19937 rng(5);
  std::vector<double> values(n);
  for (double& v : values)
    v = rng() % 7 == 0 ? 0.0 : std::ldexp(static_cast<double>(rng() % 5000 + 1), -30);
  std::size_t chunkCalls = 0;
  // Chunks run last to first. Each call split into more than one chunk is counted, so any
  // dependence on chunk order would show in the flags.
  const ChunkRunner backwards = [&](std::size_t chunks, const ChunkWork& work) {
    if (chunks > 1) ++chunkCalls;
    for (std::size_t c = chunks; c-- > 0;) work(c);
  };
  for (int K : {0, 12345, 3000000}) {
    SCOPED_TRACE(K);
    KeyFlags inOrder, reversed;
    ScoreVector R = vectorOf(values, N2, N1, inOrder);
    ScoreVector S;
    S.rows = N2;
    S.cols = N1;
    S.storage = BigBuffer(n * sizeof(double));
    // S holds the same values, but its flags come from the backwards runner.
    std::memcpy(S.values(), R.values(), n * sizeof(double));
    fillScoreVector(S, reversed, backwards);
    EXPECT_EQ(S.size, R.size);
    const std::string plain = captureStderr([&] { pruneVecTopK(R, inOrder, K); });
    const std::string chunked = captureStderr([&] { pruneVecTopK(S, reversed, K, backwards); });
    EXPECT_EQ(chunked, plain);
    EXPECT_EQ(S.size, R.size);
    ASSERT_EQ(reversed.wordCount(), inOrder.wordCount());
    // Flag words are compared bitwise over the whole vector.
    EXPECT_EQ(std::memcmp(reversed.words(), inOrder.words(), inOrder.wordCount() * 8), 0);
  }
  EXPECT_GE(chunkCalls, 6u);  // the fill and, per K, the counts and the removal split
}
