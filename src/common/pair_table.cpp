#include "common/pair_table.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace {
// Rows for nodes 0 .. nodeCount - 1 from the first nodes of the entries, whatever their order.
void countRows(PairTable& table, int nodeCount) {
  table.rowStart.assign(static_cast<std::size_t>(nodeCount) + 1, 0);
  for (const PairEntry& e : table.entries) ++table.rowStart[static_cast<std::size_t>(e.first) + 1];
  for (std::size_t i = 1; i < table.rowStart.size(); ++i)
    table.rowStart[i] += table.rowStart[i - 1];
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

void finalizePairs(PairTable& table, int nodeCount) {
  auto& v = table.entries;
  auto keyLess = [](const PairEntry& a, const PairEntry& b) {
    return a.first != b.first ? a.first < b.first : a.second < b.second;
  };
  if (!std::is_sorted(v.begin(), v.end(), keyLess))
    std::stable_sort(v.begin(), v.end(), keyLess);  // stable: equal keys keep arrival order
  keepLastOfEachKey(v);
  v.shrink_to_fit();
  countRows(table, nodeCount);
}

void finalizePairsInPlace(PairTable& table, int nodeCount) {
  auto& v = table.entries;
  if (v.size() > std::numeric_limits<std::uint32_t>::max()) {
    finalizePairs(table, nodeCount);  // beyond 4-byte positions: 64 GiB of entries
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

  auto secondLess = [](const PairEntry& a, const PairEntry& b) { return a.second < b.second; };
  for (std::size_t r = 0; r + 1 < table.rowStart.size(); ++r) {
    const auto from = v.begin() + static_cast<std::ptrdiff_t>(table.rowStart[r]);
    const auto to = v.begin() + static_cast<std::ptrdiff_t>(table.rowStart[r + 1]);
    if (!std::is_sorted(from, to, secondLess))
      std::stable_sort(from, to, secondLess);  // stable: equal keys keep arrival order
  }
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
