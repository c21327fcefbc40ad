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
  std::vector<PairEntry> entries;     // key order once finalized; arrival order before
  std::vector<std::size_t> rowStart;  // finalized: row i is [rowStart[i], rowStart[i + 1])
};

// Appends an entry; a later entry of the same key replaces an earlier one at finalizePairs.
inline void addPair(PairTable& table, int first, int second, double value) {
  table.entries.push_back(PairEntry{first, second, value});
}

// Gives table.entries room for `count` entries (the size stays). A large table asks for
// large memory pages: a table of hundreds of megabytes otherwise costs one page fault per
// 4 KiB on first use, which takes longer than filling it.
void reserveEntries(PairTable& table, std::size_t count);

// Puts the first node of every entry before the second (smaller dense index first), so that
// both orientations of a pair meet under one key.
void orientSmallerFirst(PairTable& table);

// Sorts the entries into key order, keeps only the last arrival of every key and builds the
// rows for nodes 0 .. nodeCount - 1 (every index must be below nodeCount).
void finalizePairs(PairTable& table, int nodeCount);

// The same table as finalizePairs, for tables too large to copy: the entries are moved within
// their own storage, with 4 bytes per entry of extra memory (a stable sort needs half a copy
// of the table). The storage keeps its size even when repeated keys are dropped, so that no
// second table is ever held at once.
void finalizePairsInPlace(PairTable& table, int nodeCount);

// Builds the rows of a table whose entries are already in strictly increasing key order (so
// each key once), as finalizePairs would leave it.
void buildRows(PairTable& table, int nodeCount);

// The value stored under (first, second), or nullptr. The table must be finalized.
const double* findPair(const PairTable& table, int first, int second);

// Entries of one row of a finalized table, in key order.
inline const PairEntry* rowBegin(const PairTable& table, int first) {
  return table.entries.data() + table.rowStart[static_cast<std::size_t>(first)];
}
inline const PairEntry* rowEnd(const PairTable& table, int first) {
  return table.entries.data() + table.rowStart[static_cast<std::size_t>(first) + 1];
}
