#include "common/pair_table.h"

#include <algorithm>
#include <utility>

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
  // Keep the last arrival of each run of equal keys.
  std::size_t out = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i + 1 < v.size() && v[i + 1].first == v[i].first && v[i + 1].second == v[i].second)
      continue;
    v[out++] = v[i];
  }
  v.resize(out);
  v.shrink_to_fit();

  table.rowStart.assign(static_cast<std::size_t>(nodeCount) + 1, 0);
  for (const PairEntry& e : v) ++table.rowStart[static_cast<std::size_t>(e.first) + 1];
  for (std::size_t i = 1; i < table.rowStart.size(); ++i)
    table.rowStart[i] += table.rowStart[i - 1];
}

const double* findPair(const PairTable& table, int first, int second) {
  if (first < 0 || static_cast<std::size_t>(first) + 1 >= table.rowStart.size()) return nullptr;
  const PairEntry* lo = rowBegin(table, first);
  const PairEntry* hi = rowEnd(table, first);
  const PairEntry* it =
      std::lower_bound(lo, hi, second, [](const PairEntry& e, int s) { return e.second < s; });
  return (it != hi && it->second == second) ? &it->value : nullptr;
}
