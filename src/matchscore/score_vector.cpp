#include "matchscore/score_vector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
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

// Calls f(key, value&) for every present key, in ascending key order.
template <typename F>
void forEachPresent(ScoreVector& R, const VecBool& flags, F f) {
  double* values = R.values();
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
  const std::size_t n = R.elements();
  finalVecMembership.assign(n, false);
  const double* values = R.values();
  std::size_t count = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (values[k] > kScoreFloor) {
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
      if (std::fabs(v) < kScoreFloor) {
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

std::uint64_t taskScoreBytes(std::size_t count, std::size_t N1) {
  return count * (sizeof(std::uint32_t) + sizeof(double)) + (N1 + 1) * sizeof(std::size_t);
}

void readMatchScores(ScoreVector& R, VecBool& finalVecMembership, TaskScores& out,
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
  for (std::size_t c = 0, k = 0; c < N1; ++c) {
    for (std::size_t r = 0; r < N2; ++r, ++k) {
      if (!finalVecMembership[k]) continue;
      rows[kept] = static_cast<std::uint32_t>(r);
      values[kept++] = values[k];
    }
    out.colStart[c + 1] = kept;
  }
  if (spare && kept * sizeof(double) * 4 <= R.storage.bytes()) {
    out.values = BigBuffer(kept * sizeof(double));
    if (kept > 0) std::memcpy(out.values.as<double>(), values, kept * sizeof(double));
    *spare = std::move(R.storage);
  } else {
    R.storage.shrink(kept * sizeof(double));
    out.values = std::move(R.storage);
  }
  R.rows = R.cols = R.size = 0;
  finalVecMembership = VecBool();
}

namespace {
// Reads a task's scores front to back, returning what it has read to the system.
struct TaskReader {
  TaskScores* scores = nullptr;
  const VecInt* partners = nullptr;  // idxList2 of the task
  std::size_t readUpTo = 0;          // scores read
  std::size_t releasedAt = 0;

  void releaseRead() {
    constexpr std::size_t kStep = std::size_t{1} << 21;
    if (readUpTo - releasedAt < kStep / sizeof(std::uint32_t)) return;
    scores->rows.releaseFront(readUpTo * sizeof(std::uint32_t));
    scores->values.releaseFront(readUpTo * sizeof(double));
    releasedAt = readUpTo;
  }
};
}  // namespace

void mergeTaskScores(std::vector<TaskScores>& tasks, const std::vector<worklist>& workList,
                     int nodeCount, PairTable& matchScores) {
  const std::size_t n = static_cast<std::size_t>(nodeCount);
  // For every node, the tasks that hold it as a first-species node, in work-list order, and
  // its local index there.
  std::vector<std::size_t> ownStart(n + 1, 0);
  for (const worklist& task : workList)
    for (int node : task.idxList1) ++ownStart[static_cast<std::size_t>(node) + 1];
  for (std::size_t i = 0; i < n; ++i) ownStart[i + 1] += ownStart[i];
  struct Owner {
    int task;
    int local;
  };
  std::vector<Owner> owners(ownStart[n]);
  std::vector<std::size_t> next(ownStart.begin(), ownStart.end() - 1);
  for (std::size_t t = 0; t < workList.size(); ++t)
    for (std::size_t c = 0; c < workList[t].idxList1.size(); ++c)
      owners[next[static_cast<std::size_t>(workList[t].idxList1[c])]++] =
          Owner{static_cast<int>(t), static_cast<int>(c)};

  std::vector<TaskReader> readers(tasks.size());
  std::size_t total = 0;
  for (std::size_t t = 0; t < tasks.size(); ++t) {
    readers[t].scores = &tasks[t];
    readers[t].partners = &workList[t].idxList2;
    total += tasks[t].count;
  }

  PairEntries& entries = matchScores.entries;
  entries.clear();
  entries.shrink_to_fit();
  entries.reserve(total);
  adviseHugePages(entries.data(), total * sizeof(PairEntry));
  matchScores.rowStart.assign(n + 1, 0);
  auto bySecond = [](const PairEntry& a, const PairEntry& b) { return a.second < b.second; };
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t rowBegin = entries.size();
    for (std::size_t o = ownStart[i]; o < ownStart[i + 1]; ++o) {
      TaskReader& reader = readers[static_cast<std::size_t>(owners[o].task)];
      const TaskScores& scores = *reader.scores;
      if (scores.count == 0) continue;
      const std::uint32_t* rows = scores.rows.as<std::uint32_t>();
      const double* values = scores.values.as<double>();
      const std::size_t local = static_cast<std::size_t>(owners[o].local);
      for (std::size_t e = scores.colStart[local]; e < scores.colStart[local + 1]; ++e)
        entries.push_back(PairEntry{static_cast<int>(i), (*reader.partners)[rows[e]], values[e]});
      reader.readUpTo = scores.colStart[local + 1];
      reader.releaseRead();
    }
    // Rows from several tasks interleave when species' identifiers do; a key met twice keeps
    // the later task's value.
    const auto rowFirst = entries.begin() + static_cast<std::ptrdiff_t>(rowBegin);
    const auto notAscending = [](const PairEntry& a, const PairEntry& b) {
      return a.second >= b.second;
    };
    if (std::adjacent_find(rowFirst, entries.end(), notAscending) != entries.end()) {
      std::stable_sort(rowFirst, entries.end(), bySecond);
      auto out = rowFirst;
      for (auto it = rowFirst; it != entries.end(); ++it) {
        if (it + 1 != entries.end() && (it + 1)->second == it->second) continue;
        *out++ = *it;
      }
      entries.erase(out, entries.end());
    }
    matchScores.rowStart[i + 1] = entries.size();
  }
  for (TaskScores& scores : tasks) scores = TaskScores();
}
