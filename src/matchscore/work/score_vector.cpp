#include "matchscore/work/score_vector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/console.h"

namespace {
constexpr const char* kPruneStyle = "top_K";
constexpr const char* kAfterPruning = "After pruning in style=";
constexpr const char* kPruned = " pruned ";
constexpr const char* kEntriesTo = " entries to ";
constexpr const char* kSizeBefore = "size before: ";
constexpr const char* kSizeAfter = "size after: ";

// Calls f(key, value&) for every present key of the words [first, end), in ascending key order.
template <typename F>
void forEachPresent(ScoreVector& R, KeyFlags& flags, std::size_t first, std::size_t end, F f) {
  double* values = R.values();
  const std::uint64_t* words = flags.words();
  for (std::size_t w = first; w < end; ++w)
    for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
      const std::size_t k = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      f(k, values[k]);
    }
}

template <typename F>
void forEachPresent(ScoreVector& R, KeyFlags& flags, F f) {
  forEachPresent(R, flags, 0, flags.wordCount(), f);
}

// Flag words of one chunk of the passes over a whole score vector (4 M keys).
constexpr std::size_t kChunkWords = std::size_t{1} << 16;

// Runs f(first, end) over the flag words in chunks given to `run`, each chunk adding its count
// to its own slot; returns the counts' sum.
template <typename F>
std::size_t countByChunk(std::size_t words, const ChunkRunner& run, F f) {
  std::vector<std::size_t> count(chunksOf(words, kChunkWords), 0);
  run(count.size(), [&](std::size_t c) {
    count[c] = f(c * kChunkWords, std::min(words, (c + 1) * kChunkWords));
  });
  std::size_t sum = 0;
  for (std::size_t n : count) sum += n;
  return sum;
}

// A present value rounded to single precision, as an integer of the same order: every present
// value is above 1e-9, and the bit patterns of positive floats (infinity included) sort as the
// numbers do.
std::uint32_t orderKey(double v) {
  const float f = static_cast<float>(v);
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Counts of the present values by a 16-bit part of their order key: by the upper half, or with
// `upper` given by the lower half of those whose upper half is `upper`. Chunks of words count
// on their own (a few of them: a count table is 256 KiB; a task's 2^31 keys at most keep each
// table's counts within 32 bits) and the tables are summed.
std::vector<std::size_t> keyCounts(ScoreVector& R, KeyFlags& flags, const ChunkRunner& run,
                                   long upper) {
  constexpr std::size_t kTables = 16;
  const std::size_t words = flags.wordCount();
  const std::size_t per = std::max(kChunkWords, (words + kTables - 1) / kTables);
  std::vector<std::vector<std::uint32_t>> tables(chunksOf(words, per),
                                                 std::vector<std::uint32_t>(std::size_t{1} << 16));
  run(tables.size(), [&](std::size_t c) {
    std::vector<std::uint32_t>& count = tables[c];
    forEachPresent(R, flags, c * per, std::min(words, (c + 1) * per), [&](std::size_t, double& v) {
      const std::uint32_t key = orderKey(v);
      if (upper < 0)
        ++count[key >> 16];
      else if (key >> 16 == static_cast<std::uint32_t>(upper))
        ++count[key & 0xffff];
    });
  });
  std::vector<std::size_t> sum(std::size_t{1} << 16, 0);
  for (const std::vector<std::uint32_t>& count : tables)
    for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += count[k];
  return sum;
}

// The value at ascending position `pos` of the present values rounded to single precision,
// exactly as a full sort would place it: a count of the values by their upper 16 bits finds
// the group holding position pos, a count by the lower 16 bits within that group the value.
float orderStatistic(ScoreVector& R, KeyFlags& flags, std::size_t pos, const ChunkRunner& run) {
  const std::vector<std::size_t> high = keyCounts(R, flags, run, -1);
  // pos is below the present count, so the walks end inside the tables (the bounds only hold
  // when a stopping run left chunks uncounted).
  std::size_t upper = 0;
  while (upper + 1 < high.size() && pos >= high[upper]) pos -= high[upper++];
  const std::vector<std::size_t> low = keyCounts(R, flags, run, static_cast<long>(upper));
  std::size_t lower = 0;
  while (lower + 1 < low.size() && pos >= low[lower]) pos -= low[lower++];
  const std::uint32_t bits = static_cast<std::uint32_t>(upper << 16 | lower);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
}  // namespace

void fillScoreVector(ScoreVector& R, KeyFlags& finalVecMembership, const ChunkRunner& run) {
  const std::size_t n = R.elements();
  finalVecMembership.assign(n);
  const double* values = R.values();
  std::uint64_t* words = finalVecMembership.words();
  // Sets the flags of the words [first, end) and returns how many it set.
  auto markWords = [&](std::size_t first, std::size_t end) {
    std::size_t count = 0;
    for (std::size_t w = first; w < end; ++w) {
      const std::size_t from = w * 64, keys = std::min<std::size_t>(64, n - from);
      std::uint64_t bits = 0;
      for (std::size_t j = 0; j < keys; ++j)
        bits |= static_cast<std::uint64_t>(values[from + j] > kScoreFloor) << j;
      words[w] = bits;
      count += static_cast<std::size_t>(__builtin_popcountll(bits));
    }
    return count;
  };
  R.size = countByChunk(finalVecMembership.wordCount(), run, markWords);
}

void pruneVecTopK(ScoreVector& R, KeyFlags& finalVecMembership, int K, const ChunkRunner& run) {
  const std::size_t before = R.size;
  if (K < 0 || before <= static_cast<std::size_t>(K)) return;
  const double threshold =
      static_cast<double>(orderStatistic(R, finalVecMembership, before - K - 1, run));
  // Clears the flags of the words [first, end) below the threshold and returns how many.
  auto dropBelow = [&](std::size_t first, std::size_t end) {
    std::size_t count = 0;
    forEachPresent(R, finalVecMembership, first, end, [&](std::size_t k, double& v) {
      if (v < threshold) {
        finalVecMembership.clear(k);
        ++count;
      }
    });
    return count;
  };
  const std::size_t after = before - countByChunk(finalVecMembership.wordCount(), run, dropBelow);
  R.size = after;
  writeErr(std::string(kAfterPruning) + kPruneStyle + kPruned + std::to_string(before) +
           kEntriesTo + std::to_string(after) + "\n");
}

void normalizeR_byL1norm(ScoreVector& R, KeyFlags& finalVecMembership) {
  const std::size_t before = R.size;
  double sum = 0.0;
  forEachPresent(R, finalVecMembership, [&](std::size_t, double& v) { sum += std::fabs(v); });
  std::size_t after = before;
  if (before > 0) {
    forEachPresent(R, finalVecMembership, [&](std::size_t k, double& v) {
      v /= sum;
      if (std::fabs(v) < kScoreFloor) {
        finalVecMembership.clear(k);
        --after;
      }
    });
  }
  R.size = after;
  // One write, so that lines of other threads do not split it.
  writeErr(std::string(kSizeBefore) + std::to_string(before) + " " + kSizeAfter +
           std::to_string(after) + "\n");
}

void getSubscripts(int key, int N1, int N2, int& c, int& r) {
  (void)N1;  // the column count bounds c; the split needs only the column length N2
  c = static_cast<int>(key / N2);
  r = static_cast<int>(key % N2);
}

void readMatchScores(ScoreVector& R, KeyFlags& finalVecMembership, TaskScores& out,
                     BigBuffer* spare) {
  const std::size_t N1 = R.cols, N2 = R.rows;
  out.count = R.size;
  out.colStart.assign(N1 + 1, 0);
  out.rows = BigBuffer(R.size * sizeof(std::uint32_t));
  std::uint32_t* rows = out.rows.as<std::uint32_t>();
  double* values = R.values();
  std::size_t kept = 0;
  // Key N2 * c + r walked column by column (what getSubscripts splits). A kept value moves to
  // a position at or before its own, so packing in place is safe.
  std::size_t c = 0;
  forEachPresent(R, finalVecMembership, [&](std::size_t k, double& v) {
    for (; k >= (c + 1) * N2; ++c) out.colStart[c + 1] = kept;
    rows[kept] = static_cast<std::uint32_t>(k - c * N2);
    values[kept++] = v;
  });
  for (; c < N1; ++c) out.colStart[c + 1] = kept;
  if (spare && kept * sizeof(double) * 4 <= R.storage.bytes()) {
    out.values = BigBuffer(kept * sizeof(double));
    if (kept > 0) std::memcpy(out.values.as<double>(), values, kept * sizeof(double));
    *spare = std::move(R.storage);
  } else {
    R.storage.shrink(kept * sizeof(double));
    out.values = std::move(R.storage);
  }
  R.rows = R.cols = R.size = 0;
  finalVecMembership = KeyFlags();
}
