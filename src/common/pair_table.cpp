#include "common/pair_table.h"

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "common/big_buffer.h"
#include "common/memory_limit.h"

namespace {
// Tables from this size on check that the memory for a copy is there before they take it.
constexpr std::uint64_t kLargeTableBytes = std::uint64_t{64} << 20;

// Rows for nodes 0 .. nodeCount - 1 from the first nodes of the entries, whatever their order.
void countRows(PairTable& table, int nodeCount) {
  table.rowStart.assign(static_cast<std::size_t>(nodeCount) + 1, 0);
  for (const PairEntry& e : table.entries) ++table.rowStart[static_cast<std::size_t>(e.first) + 1];
  for (std::size_t i = 1; i < table.rowStart.size(); ++i)
    table.rowStart[i] += table.rowStart[i - 1];
}

// Runs work(t, team) on a team of `threadCount` threads, t being the thread's number and team
// the team's size (which may be smaller than asked). Out of line: a function holding a parallel
// region starts the threading runtime when it is entered, and one thread needs no team.
template <class Work>
[[gnu::noinline]] void onTeam(int threadCount, const Work& work) {
#pragma omp parallel num_threads(threadCount) default(none) shared(work)
  work(static_cast<std::size_t>(omp_get_thread_num()),
       static_cast<std::size_t>(omp_get_num_threads()));
}

// Copies `entries` to `rows` (of the same size), grouped by first node in arrival order, and
// fills rowStart. Each of `threadCount` threads takes a run of the entries; a thread's places in
// a row follow those of the threads before it, so arrival order holds within every row.
void copyToRows(const PairEntries& entries, int nodeCount, int threadCount,
                std::vector<std::size_t>& rowStart, PairEntries& rows) {
  const std::size_t size = entries.size(), nodes = static_cast<std::size_t>(nodeCount);
  // A run shorter than the counters it needs is not worth a thread.
  const std::size_t team = std::max<std::size_t>(
      1, std::min(static_cast<std::size_t>(std::max(threadCount, 1)), size / (nodes + 1)));
  std::vector<std::vector<std::size_t>> next(team, std::vector<std::size_t>(nodes, 0));
  const PairEntry* const from = entries.data();
  PairEntry* const to = rows.data();
  // Run t of `got` runs: counted into next[t], then copied from the places in next[t].
  auto count = [&](std::size_t t, std::size_t got) {
    std::size_t* const mine = next[t].data();
    for (std::size_t i = size * t / got; i < size * (t + 1) / got; ++i) ++mine[from[i].first];
  };
  auto place = [&](std::size_t got) {
    rowStart.assign(nodes + 1, 0);
    std::size_t at = 0;
    for (std::size_t r = 0; r < nodes; ++r) {
      rowStart[r] = at;
      for (std::size_t k = 0; k < got; ++k) {
        const std::size_t n = next[k][r];
        next[k][r] = at;
        at += n;
      }
    }
    rowStart[nodes] = at;
  };
  auto copy = [&](std::size_t t, std::size_t got) {
    std::size_t* const mine = next[t].data();
    for (std::size_t i = size * t / got; i < size * (t + 1) / got; ++i)
      to[mine[from[i].first]++] = from[i];
  };
  if (team > 1) {
    onTeam(static_cast<int>(team), [&](std::size_t t, std::size_t got) {
      count(t, got);
#pragma omp barrier
#pragma omp single
      place(got);  // its closing barrier: every thread sees its places
      copy(t, got);
    });
    return;
  }
  count(0, 1);
  place(1);
  copy(0, 1);
}

// Sorts every row (rowStart must be built) by second node on `threadCount` threads; stable:
// equal keys keep arrival order. Each row is sorted by one thread, in place.
void sortRowsBySecond(PairTable& table, int threadCount) {
  PairEntry* const v = table.entries.data();
  const std::size_t* const start = table.rowStart.data();
  const std::size_t rows = table.rowStart.empty() ? 0 : table.rowStart.size() - 1;
  auto sortRow = [v, start](std::size_t r) {
    auto secondLess = [](const PairEntry& a, const PairEntry& b) { return a.second < b.second; };
    if (!std::is_sorted(v + start[r], v + start[r + 1], secondLess))
      std::stable_sort(v + start[r], v + start[r + 1], secondLess);
  };
  if (threadCount > 1) {
    onTeam(threadCount, [&](std::size_t, std::size_t) {
#pragma omp for schedule(dynamic, 1024)
      for (std::size_t r = 0; r < rows; ++r) sortRow(r);
    });
    return;
  }
  for (std::size_t r = 0; r < rows; ++r) sortRow(r);
}

// Of each run of entries with equal keys (in key order), keeps the last arrival only.
void keepLastOfEachKey(PairEntries& v) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i + 1 < v.size() && v[i + 1].first == v[i].first && v[i + 1].second == v[i].second)
      continue;
    v[out++] = v[i];
  }
  v.resize(out);
}
}  // namespace

void orientSmallerFirst(PairTable& table) {
  for (PairEntry& e : table.entries)
    if (e.second < e.first) std::swap(e.first, e.second);
}

void reserveEntries(PairEntries& entries, std::size_t count) {
  if (count <= entries.capacity()) return;
  const std::uint64_t bytes = count * sizeof(PairEntry);
  if (bytes < kLargeTableBytes) {
    entries.reserve(count);
    return;
  }
  PairEntries room;
  room.reserve(count);
  adviseHugePages(room.data(), bytes);  // before any page of it is touched
  room.insert(room.end(), entries.begin(), entries.end());
  entries.swap(room);
}

void finalizePairs(PairTable& table, int nodeCount, int threadCount) {
  auto& v = table.entries;
  auto keyLess = [](const PairEntry& a, const PairEntry& b) {
    return a.first != b.first ? a.first < b.first : a.second < b.second;
  };
  if (!std::is_sorted(v.begin(), v.end(), keyLess)) {
    // The entries go to their rows in a copy, in arrival order, and each row is then sorted by
    // its second node, stably: equal keys keep their arrival order. Rows are short and sorted
    // where they sit in the processor's cache. The copy must fit in memory; otherwise the
    // entries are moved within their own storage.
    const std::uint64_t copyBytes = v.size() * sizeof(PairEntry);
    if (copyBytes >= kLargeTableBytes && copyBytes > availableMemory()) {
      finalizePairsInPlace(table, nodeCount);
      return;
    }
    PairEntries rows;
    reserveEntries(rows, v.size());
    rows.resize(v.size());
    copyToRows(v, nodeCount, threadCount, table.rowStart, rows);
    v.swap(rows);
    rows = PairEntries();
    sortRowsBySecond(table, threadCount);
  }
  keepLastOfEachKey(v);
  // Repeated keys are few as a rule: a copy of the whole table to give back their room would
  // cost more than the room is worth.
  if (v.capacity() - v.size() > v.size() / 8) v.shrink_to_fit();
  countRows(table, nodeCount);
}

void finalizePairsInPlace(PairTable& table, int nodeCount) {
  auto& v = table.entries;
  if (v.size() > std::numeric_limits<std::uint32_t>::max()) {
    // Beyond 4-byte positions (64 GiB of entries): a sort that needs no memory of its own.
    auto keyLess = [](const PairEntry& a, const PairEntry& b) {
      return a.first != b.first ? a.first < b.first : a.second < b.second;
    };
    std::stable_sort(v.begin(), v.end(), keyLess);
    keepLastOfEachKey(v);
    countRows(table, nodeCount);
    return;
  }
  // Rows in arrival order: each entry's place is its row's start plus the entries of that row
  // that arrived before it, so the move keeps arrival order within a row.
  countRows(table, nodeCount);
  std::vector<std::uint32_t> place(v.size());
  {
    std::vector<std::size_t> next(table.rowStart.begin(), table.rowStart.end() - 1);
    for (std::size_t i = 0; i < v.size(); ++i)
      place[i] = static_cast<std::uint32_t>(next[static_cast<std::size_t>(v[i].first)]++);
  }
  // Every swap puts one entry at its place for good, so this is linear.
  for (std::size_t i = 0; i < v.size(); ++i) {
    while (place[i] != i) {
      const std::size_t j = place[i];
      std::swap(v[i], v[j]);
      std::swap(place[i], place[j]);
    }
  }
  place = std::vector<std::uint32_t>();

  sortRowsBySecond(table, 1);
  keepLastOfEachKey(v);
  countRows(table, nodeCount);
}

void buildRows(PairTable& table, int nodeCount) {
  // Sorted entries: a row starts where the first node reaches it.
  const auto& v = table.entries;
  table.rowStart.resize(static_cast<std::size_t>(nodeCount) + 1);
  for (std::size_t i = 0; i < table.rowStart.size(); ++i) {
    const auto it = std::lower_bound(v.begin(), v.end(), static_cast<int>(i),
                                     [](const PairEntry& e, int f) { return e.first < f; });
    table.rowStart[i] = static_cast<std::size_t>(it - v.begin());
  }
}

const double* findPair(const PairTable& table, int first, int second) {
  if (first < 0 || static_cast<std::size_t>(first) + 1 >= table.rowStart.size()) return nullptr;
  const PairEntry* lo = rowBegin(table, first);
  const PairEntry* hi = rowEnd(table, first);
  const PairEntry* it =
      std::lower_bound(lo, hi, second, [](const PairEntry& e, int s) { return e.second < s; });
  return (it != hi && it->second == second) ? &it->value : nullptr;
}

void sortPairsByRank(PairTable& table, const VecInt& rank, int threadCount) {
  const std::size_t n = rank.size();
  VecInt node(n);
  for (std::size_t k = 0; k < n; ++k) node[static_cast<std::size_t>(rank[k])] = static_cast<int>(k);
  auto renumber = [&table, threadCount](const VecInt& to) {
    PairEntry* const v = table.entries.data();
    const std::size_t size = table.entries.size();
    const int* const number = to.data();
    // Run t of `team` runs of the entries.
    auto renumberRun = [v, size, number](std::size_t t, std::size_t team) {
      for (std::size_t i = size * t / team; i < size * (t + 1) / team; ++i) {
        v[i].first = number[v[i].first];
        v[i].second = number[v[i].second];
      }
    };
    if (threadCount > 1)
      onTeam(threadCount, renumberRun);
    else
      renumberRun(0, 1);
  };
  renumber(rank);
  finalizePairs(table, static_cast<int>(n), threadCount);
  renumber(node);
  table.rowStart.clear();
}
