#include "matchscore/score_vector.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/console.h"

namespace {
constexpr double kFloor = 1e-9;
constexpr const char* kPruneStyle = "top_K";
constexpr const char* kAfterPruning = "After pruning in style=";
constexpr const char* kPruned = " pruned ";
constexpr const char* kEntriesTo = " entries to ";
constexpr const char* kSizeBefore = "size before: ";
constexpr const char* kSizeAfter = "size after: ";

// Calls f(key, value&) for every present key, in ascending key order.
template <typename F>
void forEachPresent(ScoreVector& R, const VecBool& flags, F f) {
  double* values = R.M.memptr();
  const std::size_t n = flags.size();
  for (std::size_t k = 0; k < n; ++k)
    if (flags[k]) f(k, values[k]);
}

// The value at ascending position `pos` of the present values rounded to single precision.
// A heap of the smaller side keeps the memory at min(pos + 1, count - pos) floats instead of
// a copy of every value; the order statistic is the same as that of a full sort.
float orderStatistic(ScoreVector& R, const VecBool& flags, std::size_t pos) {
  const std::size_t count = R.size;
  std::vector<float> heap;
  if (pos + 1 <= count - pos) {
    // The pos + 1 smallest values in a max-heap: its top is the value at position pos.
    const std::size_t keep = pos + 1;
    heap.reserve(keep);
    forEachPresent(R, flags, [&](std::size_t, double& v) {
      const float f = static_cast<float>(v);
      if (heap.size() < keep) {
        heap.push_back(f);
        std::push_heap(heap.begin(), heap.end());
      } else if (f < heap.front()) {
        std::pop_heap(heap.begin(), heap.end());
        heap.back() = f;
        std::push_heap(heap.begin(), heap.end());
      }
    });
  } else {
    // The count - pos largest values in a min-heap: its top is the value at position pos.
    const std::size_t keep = count - pos;
    heap.reserve(keep);
    const std::greater<float> gt;
    forEachPresent(R, flags, [&](std::size_t, double& v) {
      const float f = static_cast<float>(v);
      if (heap.size() < keep) {
        heap.push_back(f);
        std::push_heap(heap.begin(), heap.end(), gt);
      } else if (f > heap.front()) {
        std::pop_heap(heap.begin(), heap.end(), gt);
        heap.back() = f;
        std::push_heap(heap.begin(), heap.end(), gt);
      }
    });
  }
  return heap.front();
}
}  // namespace

void fillScoreVector(ScoreVector& R, VecBool& finalVecMembership) {
  const std::size_t n = R.M.n_elem;
  finalVecMembership.assign(n, false);
  const double* values = R.M.memptr();
  std::size_t count = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (values[k] > kFloor) {
      finalVecMembership[k] = true;
      ++count;
    }
  }
  R.size = count;
}

void pruneVecTopK(ScoreVector& R, VecBool& finalVecMembership, int K) {
  const std::size_t before = R.size;
  if (K < 0 || before <= static_cast<std::size_t>(K)) return;
  const double threshold =
      static_cast<double>(orderStatistic(R, finalVecMembership, before - K - 1));
  std::size_t after = before;
  forEachPresent(R, finalVecMembership, [&](std::size_t k, double& v) {
    if (v < threshold) {
      finalVecMembership[k] = false;
      --after;
    }
  });
  R.size = after;
  writeErr(std::string(kAfterPruning) + kPruneStyle + kPruned + std::to_string(before) +
           kEntriesTo + std::to_string(after) + "\n");
}

void normalizeR_byL1norm(ScoreVector& R, VecBool& finalVecMembership) {
  const std::size_t before = R.size;
  double sum = 0.0;
  forEachPresent(R, finalVecMembership, [&](std::size_t, double& v) { sum += std::fabs(v); });
  std::size_t after = before;
  if (before > 0) {
    forEachPresent(R, finalVecMembership, [&](std::size_t k, double& v) {
      v /= sum;
      if (std::fabs(v) < kFloor) {
        finalVecMembership[k] = false;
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

void readMatchScores(const ScoreVector& R, const VecBool& finalVecMembership,
                     const VecInt& idxList1, const VecInt& idxList2, PairTable& matchScores) {
  const int N1 = static_cast<int>(idxList1.size()), N2 = static_cast<int>(idxList2.size());
  const double* values = R.M.memptr();
  const std::size_t n = finalVecMembership.size();
  for (std::size_t k = 0; k < n; ++k) {
    if (!finalVecMembership[k]) continue;
    int c = 0, r = 0;
    getSubscripts(static_cast<int>(k), N1, N2, c, r);
    addPair(matchScores, idxList1[static_cast<std::size_t>(c)],
            idxList2[static_cast<std::size_t>(r)], values[k]);
  }
}
