// A task's score vector R and the operations that cut it down, normalize it and move the kept
// scores out of it (score_merge.h merges every task's kept scores into the match scores).
//
// R keeps its values where the iteration left them: key N2 * col + row is exactly the
// column-major position of (row, col) in the dense N2 x N1 matrix M, so R is M plus the flags
// of finalVecMembership (true where the key is present) and a count. This costs nothing
// beyond M and one bit per key, where a hash map from key to value would cost tens of bytes
// for each of up to N1 * N2 entries. Walking the flags gives the keys in ascending order.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vector>

#include "common/big_buffer.h"
#include "common/chunk_work.h"
#include "common/types.h"
#include "matchscore/work/task_scores.h"

// Scores of absolute value up to this count as none: left out of a task's prior, and below it
// a final score is not kept (nor written to the task's Last file).
constexpr double kScoreFloor = 1e-9;

// finalVecMembership: one flag per key, 64 keys to a word (key k is bit k % 64 of word k / 64),
// so that the passes over a task's keys go a word at a time and skip 64 absent keys at once.
class KeyFlags {
 public:
  // n flags, all false.
  void assign(std::size_t n) {
    n_ = n;
    words_.assign((n + 63) / 64, 0);
  }
  std::size_t size() const { return n_; }
  bool operator[](std::size_t k) const { return (words_[k / 64] >> (k % 64)) & 1u; }
  void clear(std::size_t k) { words_[k / 64] &= ~(std::uint64_t{1} << (k % 64)); }
  std::uint64_t* words() { return words_.data(); }
  std::size_t wordCount() const { return words_.size(); }

 private:
  std::vector<std::uint64_t> words_;
  std::size_t n_ = 0;
};

struct ScoreVector {
  BigBuffer storage;     // M, N2 x N1 column-major; a present key's value is M's entry there
  std::size_t rows = 0;  // N2
  std::size_t cols = 0;  // N1
  std::size_t size = 0;  // number of present keys

  double* values() const { return storage.as<double>(); }
  std::size_t elements() const { return rows * cols; }
};

// Marks every entry of R.M above 1e-9 present (finalVecMembership sized N1 * N2) and counts them.
// Both passes over a whole vector go in chunks of keys given to `run`.
void fillScoreVector(ScoreVector& R, KeyFlags& finalVecMembership,
                     const ChunkRunner& run = runChunksHere);

// Keeps the largest entries: with K >= 0 and more than K entries, removes every entry below the
// (K + 1)-th largest value taken in single precision (ties and near-ties of the threshold
// stay), then reports the sizes on standard error. Otherwise changes nothing, says nothing.
void pruneVecTopK(ScoreVector& R, KeyFlags& finalVecMembership, int K,
                  const ChunkRunner& run = runChunksHere);

// Divides every entry by the sum of the absolute values (summed in key order) and removes the
// entries that fall below 1e-9; reports the sizes before and after on standard error.
void normalizeR_byL1norm(ScoreVector& R, KeyFlags& finalVecMembership);

// Splits a key into column c = key / N2 and row r = key % N2.
void getSubscripts(int key, int N1, int N2, int& c, int& r);

// Moves every present entry of R, in key order, into the task's scores `out` (rows r and
// values, grouped by column c); R is empty afterwards. The values are packed into R's own
// storage, so the move takes no memory beyond the row indices. With `spare` given and the
// values filling at most a quarter of R's storage (as under --maxveclen), they are copied to
// a buffer of their own instead and the whole storage goes to `spare`, for reuse.
void readMatchScores(ScoreVector& R, KeyFlags& finalVecMembership, TaskScores& out,
                     BigBuffer* spare = nullptr);
