#include "common/pair_table.h"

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

// Sorts every row (rowStart must be built) by second node; stable: equal keys keep arrival order.
void sortRowsBySecond(PairTable& table) {
  auto secondLess = [](const PairEntry& a, const PairEntry& b) { return a.second < b.second; };
  auto& v = table.entries;
  for (std::size_t r = 0; r + 1 < table.rowStart.size(); ++r) {
    const auto from = v.begin() + static_cast<std::ptrdiff_t>(table.rowStart[r]);
    const auto to = v.begin() + static_cast<std::ptrdiff_t>(table.rowStart[r + 1]);
    if (!std::is_sorted(from, to, secondLess)) std::stable_sort(from, to, secondLess);
  }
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

void finalizePairs(PairTable& table, int nodeCount) {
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
    countRows(table, nodeCount);
    PairEntries rows;
    reserveEntries(rows, v.size());
    rows.resize(v.size());
    {
      std::vector<std::size_t> next(table.rowStart.begin(), table.rowStart.end() - 1);
      for (const PairEntry& e : v) rows[next[static_cast<std::size_t>(e.first)]++] = e;
    }
    v.swap(rows);
    rows = PairEntries();
    sortRowsBySecond(table);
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

  sortRowsBySecond(table);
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

void sortPairsByRank(PairTable& table, const VecInt& rank) {
  const std::size_t n = rank.size();
  VecInt node(n);
  for (std::size_t k = 0; k < n; ++k) node[static_cast<std::size_t>(rank[k])] = static_cast<int>(k);
  for (PairEntry& e : table.entries) {
    e.first = rank[static_cast<std::size_t>(e.first)];
    e.second = rank[static_cast<std::size_t>(e.second)];
  }
  finalizePairs(table, static_cast<int>(n));
  for (PairEntry& e : table.entries) {
    e.first = node[static_cast<std::size_t>(e.first)];
    e.second = node[static_cast<std::size_t>(e.second)];
  }
  table.rowStart.clear();
}
