/*
 * Splits the interaction table by species and turns every pair of distinct species into one task.
 * countEdgesNodesBySp gives the edge and linked-node counts, getAdjListBySp_withAllGenes gives the
 * local numbering and the adjacency lists, and buildWorkList calls both for each side of every
 * pair. Both scans read every interaction and take only those whose first node lies in the
 * species.
 */
#include "matchscore/work/worklist.h"

#include <cstddef>
#include <utility>

#include "common/fail.h"
#include "common/sp_list.h"

namespace {
constexpr const char* kForeignNeighbour =
    "Internal error: both identifiers of an interaction must be keys of sp1_id2idx\n";

}  // namespace

void countEdgesNodesBySp(const PairTable& intxns, const VecInt& idx2sp, int sp, int& linkedNodes,
                         int& edges) {
  linkedNodes = 0;
  edges = 0;
  // Sized by every dense index so that any node in the table can be marked; a node met in several
  // interactions counts once.
  VecBool seen(idx2sp.size(), false);
  for (const PairEntry& e : intxns.entries) {
    // Only the first node decides; the second node is counted as linked without a species test.
    if (idx2sp[static_cast<std::size_t>(e.first)] != sp) continue;
    ++edges;
    for (int node : {e.first, e.second}) {
      if (seen[static_cast<std::size_t>(node)]) continue;
      seen[static_cast<std::size_t>(node)] = true;
      ++linkedNodes;
    }
  }
}

void getAdjListBySp_withAllGenes(const PairTable& intxns, const VecInt& idx2sp, int sp,
                                 VecInt& nodeList, VecVecInt& adjList) {
  nodeList.clear();
  adjList.clear();
  VecInt sp1_id2idx(idx2sp.size(), -1);  // dense index -> local index, -1 outside the species
  // Dense indices are walked upward, so local indices follow dense order, nodeList increases, and
  // nodes without interactions still get an index.
  for (std::size_t dense = 0; dense < idx2sp.size(); ++dense) {
    if (idx2sp[dense] != sp) continue;
    sp1_id2idx[dense] = static_cast<int>(nodeList.size());
    nodeList.push_back(static_cast<int>(dense));
  }
  adjList.assign(nodeList.size(), VecInt());
  for (const PairEntry& e : intxns.entries) {
    if (idx2sp[static_cast<std::size_t>(e.first)] != sp) continue;
    const int a = sp1_id2idx[static_cast<std::size_t>(e.first)];
    const int b = sp1_id2idx[static_cast<std::size_t>(e.second)];
    // An end outside the species still holds -1 in sp1_id2idx.
    if (a < 0 || b < 0) failRun(kForeignNeighbour);
    adjList[static_cast<std::size_t>(a)].push_back(b);
    adjList[static_cast<std::size_t>(b)].push_back(a);
  }
}

void buildWorkList(const VecStr& spList, const PairTable& intxns, const VecInt& idx2sp,
                   std::vector<worklist>& workList, VecInt& numberTable,
                   std::vector<VecVecInt>& adjTables) {
  workList.clear();
  numberTable.clear();
  adjTables.clear();
  int taskCount = 0;
  for (std::size_t i = 0; i < spList.size(); ++i) {
    for (std::size_t j = i; j < spList.size(); ++j) {
      if (spList[i] == spList[j]) continue;  // skips j = i and a name listed twice
      // idx2sp holds a first position for each name, so the species compared against it are looked
      // up through firstPositionOf, while sp1 and sp2 keep i and j.
      const int s1 = firstPositionOf(spList, i), s2 = firstPositionOf(spList, j);
      worklist task;
      countEdgesNodesBySp(intxns, idx2sp, s1, task.numLinkedNodes1, task.numEdges1);
      countEdgesNodesBySp(intxns, idx2sp, s2, task.numLinkedNodes2, task.numEdges2);
      getAdjListBySp_withAllGenes(intxns, idx2sp, s1, task.idxList1, task.adjList1);
      getAdjListBySp_withAllGenes(intxns, idx2sp, s2, task.idxList2, task.adjList2);
      task.numNodes1 = static_cast<int>(task.adjList1.size());
      task.numNodes2 = static_cast<int>(task.adjList2.size());
      // Only tasks pairing species 0 feed the Temp tables. With species A, B, C they add NA, NB
      // and then NA, NC, which WriteDynamicData thins out to each species once.
      if (i == 0) {
        numberTable.push_back(task.numNodes1);
        numberTable.push_back(task.numNodes2);
        adjTables.push_back(task.adjList1);
        adjTables.push_back(task.adjList2);
      }
      task.taskNo = taskCount++;
      task.sp1 = static_cast<int>(i);
      task.sp2 = static_cast<int>(j);
      workList.push_back(std::move(task));
    }
  }
}

std::string pairName(const VecStr& spList, const worklist& task) {
  return spList[static_cast<std::size_t>(task.sp1)] + " and " +
         spList[static_cast<std::size_t>(task.sp2)];
}
