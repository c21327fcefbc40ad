#include "matchscore/work/score_merge.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/big_buffer.h"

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
// A node's place among a task's first-species nodes.
struct Owner {
  int task;
  int local;
};

// For every node, the tasks that hold it as a first-species node, in work-list order, and its
// local index there: owners[ownStart[i]..ownStart[i + 1]) for node i.
std::vector<Owner> ownersByNode(const std::vector<worklist>& workList, std::size_t n,
                                std::vector<std::size_t>& ownStart) {
  ownStart.assign(n + 1, 0);
  for (const worklist& task : workList)
    for (int node : task.idxList1) ++ownStart[static_cast<std::size_t>(node) + 1];
  for (std::size_t i = 0; i < n; ++i) ownStart[i + 1] += ownStart[i];
  std::vector<Owner> owners(ownStart[n]);
  std::vector<std::size_t> next(ownStart.begin(), ownStart.end() - 1);
  for (std::size_t t = 0; t < workList.size(); ++t)
    for (std::size_t c = 0; c < workList[t].idxList1.size(); ++c)
      owners[next[static_cast<std::size_t>(workList[t].idxList1[c])]++] =
          Owner{static_cast<int>(t), static_cast<int>(c)};
  return owners;
}

// Puts the row that starts at entries[rowBegin] in ascending partner order. Rows from several
// tasks interleave when species' identifiers do; a key met twice keeps the later task's value.
void settleRow(PairEntries& entries, std::size_t rowBegin) {
  const auto rowFirst = entries.begin() + static_cast<std::ptrdiff_t>(rowBegin);
  const auto notAscending = [](const PairEntry& a, const PairEntry& b) {
    return a.second >= b.second;
  };
  if (std::adjacent_find(rowFirst, entries.end(), notAscending) == entries.end()) return;
  std::stable_sort(rowFirst, entries.end(),
                   [](const PairEntry& a, const PairEntry& b) { return a.second < b.second; });
  auto out = rowFirst;
  for (auto it = rowFirst; it != entries.end(); ++it) {
    if (it + 1 != entries.end() && (it + 1)->second == it->second) continue;
    *out++ = *it;
  }
  entries.erase(out, entries.end());
}
}  // namespace

void mergeTaskScores(std::vector<TaskScores>& tasks, const std::vector<worklist>& workList,
                     int nodeCount, PairTable& matchScores) {
  const std::size_t n = static_cast<std::size_t>(nodeCount);
  std::vector<std::size_t> ownStart;
  const std::vector<Owner> owners = ownersByNode(workList, n, ownStart);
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
    settleRow(entries, rowBegin);
    matchScores.rowStart[i + 1] = entries.size();
  }
  for (TaskScores& scores : tasks) scores = TaskScores();
}
