// Values between two nodes (similarity scores, interaction weights, match scores), keyed by
// the nodes' dense indices.
//
// Dense indices follow identifier order (idList is sorted), so the table's key order
// (first, then second) is exactly the order of the identifier pairs. An entry costs 16 bytes,
// against well over 100 for an ordered map keyed by two strings; rows give direct access to
// every pair whose first node is a given one.
#pragma once

#include <cstddef>
#include <vector>

struct PairEntry {
  int first;
  int second;
  double value;
};

struct PairTable {
  std::vector<PairEntry> entries;      // key order once finalized; arrival order before
  std::vector<std::size_t> rowStart;   // finalized: row i is [rowStart[i], rowStart[i + 1])
};

// Appends an entry; a later entry of the same key replaces an earlier one at finalizePairs.
inline void addPair(PairTable& table, int first, int second, double value) {
  table.entries.push_back(PairEntry{first, second, value});
}

// Puts the first node of every entry before the second (smaller dense index first), so that
// both orientations of a pair meet under one key.
void orientSmallerFirst(PairTable& table);

// Sorts the entries into key order, keeps only the last arrival of every key and builds the
// rows for nodes 0 .. nodeCount - 1 (every index must be below nodeCount).
void finalizePairs(PairTable& table, int nodeCount);

// The value stored under (first, second), or nullptr. The table must be finalized.
const double* findPair(const PairTable& table, int first, int second);

// Entries of one row of a finalized table, in key order.
inline const PairEntry* rowBegin(const PairTable& table, int first) {
  return table.entries.data() + table.rowStart[static_cast<std::size_t>(first)];
}
inline const PairEntry* rowEnd(const PairTable& table, int first) {
  return table.entries.data() + table.rowStart[static_cast<std::size_t>(first) + 1];
}
