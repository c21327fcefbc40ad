// The unit of the match-score computation: one task per unordered pair of distinct species,
// carrying everything the per-pair iteration needs to build both networks' matrices.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/pair_table.h"
#include "common/types.h"

// One species pair. Local indices number a species' nodes 0, 1, ... in identifier order, so
// idxList1 and idxList2 (local index -> dense index) are strictly increasing.
struct worklist {
  int taskNo = 0;     // position in the work list
  int sp1 = 0;        // position of the first species in spList
  int sp2 = 0;        // position of the second species; always greater than sp1
  int numEdges1 = 0;  // interactions whose first node belongs to the first species
  int numNodes1 = 0;  // nodes of the first species (N1), with or without interactions
  int numEdges2 = 0;
  int numNodes2 = 0;        // N2
  int numLinkedNodes1 = 0;  // distinct nodes met in the interactions counted in numEdges1
  int numLinkedNodes2 = 0;
  VecInt idxList1;  // local index -> dense index, first species
  VecInt idxList2;
  VecVecInt adjList1;  // local index -> local indices of its neighbours
  VecVecInt adjList2;
};

// "<first species> and <second species>" of `task`.
std::string pairName(const VecStr& spList, const worklist& task);

// The entries of an adjacency list (every interaction's two ends): the non-zeros of the
// network's matrix, interactions listed twice aside.
inline std::size_t adjacencyEntries(const VecVecInt& adjList) {
  std::size_t entries = 0;
  for (const VecInt& adj : adjList) entries += adj.size();
  return entries;
}

// Counts, for species `sp` (a node belongs to it when idx2sp names that position), the
// interactions whose first node belongs to it and the distinct nodes met in them. Both counts
// are set to 0 first. `intxns` is keyed by dense indices, smaller first, in key order.
void countEdgesNodesBySp(const PairTable& intxns, const VecInt& idx2sp, int sp, int& linkedNodes,
                         int& edges);

// Fills `nodeList` with the dense indices of species `sp` in identifier order (local index ->
// dense index) and `adjList` with every node's neighbours as local indices, in the key order
// of `intxns`; each interaction adds each end to the other's list once. Stops the run on an
// interaction that leaves the species (the loaders rule it out).
void getAdjListBySp_withAllGenes(const PairTable& intxns, const VecInt& idx2sp, int sp,
                                 VecInt& nodeList, VecVecInt& adjList);

// Builds one task for every pair of positions i < j of spList whose names differ, ordered by
// i then j, and keeps for the tasks with i = 0 the node counts (numberTable: N1, N2, ...) and
// the adjacency tables (adjTables: adjList1, adjList2, ...) that the Temp files record.
// `idx2sp` gives each dense index the first position in spList that holds its species name.
void buildWorkList(const VecStr& spList, const PairTable& intxns, const VecInt& idx2sp,
                   std::vector<worklist>& workList, VecInt& numberTable,
                   std::vector<VecVecInt>& adjTables);
