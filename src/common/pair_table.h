// Values between two nodes (similarity scores, interaction weights, match scores), keyed by
// the nodes' dense indices.
//
// Dense indices follow identifier order (idList is sorted), so the table's key order
// (first, then second) is exactly the order of the identifier pairs. An entry costs 16 bytes,
// against well over 100 for an ordered map keyed by two strings; rows give direct access to
// every pair whose first node is a given one.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/types.h"

struct PairEntry {
  int first;
  int second;
  double value;
};

// Allocates as std::allocator does, but a vector resized with it leaves the new entries
// uninitialised: a table read from a file is sized first and filled on every thread next, and
// zeroing its hundreds of megabytes on one thread first would cost a pass of its own.
template <class T>
struct UninitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitAllocator<U>;
  };
  UninitAllocator() = default;
  template <class U>
  UninitAllocator(const UninitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using PairEntries = std::vector<PairEntry, UninitAllocator<PairEntry>>;

struct PairTable {
  PairEntries entries;                // key order once finalized; arrival order before
  std::vector<std::size_t> rowStart;  // finalized: row i is [rowStart[i], rowStart[i + 1])
};

// Appends an entry; a later entry of the same key replaces an earlier one at finalizePairs.
inline void addPair(PairTable& table, int first, int second, double value) {
  table.entries.push_back(PairEntry{first, second, value});
}

// Makes room for `count` entries in all. A large table takes huge pages (see big_buffer.h): it
// is about to be filled, and on a virtual machine the first touch of each small page is slow.
void reserveEntries(PairEntries& entries, std::size_t count);

// Puts the first node of every entry before the second (smaller dense index first), so that
// both orientations of a pair meet under one key.
void orientSmallerFirst(PairTable& table);

// Sorts the entries into key order, keeps only the last arrival of every key and builds the
// rows for nodes 0 .. nodeCount - 1 (every index must be below nodeCount). Entries out of
// order are copied to their rows, which `threadCount` threads then sort one by one.
void finalizePairs(PairTable& table, int nodeCount, int threadCount = 1);

// The same table as finalizePairs, for tables too large to copy (finalizePairs turns to it when
// the memory for a copy is not there): the entries are moved within their own storage, with 4
// bytes per entry of extra memory (a stable sort needs half a copy of the table). The storage keeps
// its size even when repeated keys are dropped, so that no second table is ever held at once.
void finalizePairsInPlace(PairTable& table, int nodeCount);

// Puts the entries into the order of their keys' ranks (rank[first], then rank[second]) and
// keeps only the last arrival of every key; the entries keep their node numbers, and no rows
// are built, the numbers not being in that order. `rank` numbers the nodes 0 .. rank.size() - 1
// one to one. For a table keyed by load numbers, ranked by identifier: the order the table
// will have once the nodes get their dense indices. `threadCount` threads share the work.
void sortPairsByRank(PairTable& table, const VecInt& rank, int threadCount = 1);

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
