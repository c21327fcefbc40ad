/*
 * Ranks identifiers into dense indices, then rewrites both pair tables from load numbers to those
 * indices.
 */
#include "driver/node_index.h"

#include "common/sp_list.h"

void indexNodes(const NodeRegistry& nodes, const VecStr& spList, VecStr& idList,
                StrHash2Int& id2idx, VecInt& idx2sp, VecInt& loadToDense) {
  const std::size_t n = nodes.idList.size();
  loadToDense = identifierRanks(nodes);
  idList.assign(n, std::string());
  idx2sp.assign(n, -1);
  id2idx.clear();
  id2idx.reserve(n);
  for (std::size_t load = 0; load < n; ++load) {
    // Each load number maps to one dense slot, so every idList and idx2sp entry is written once.
    const std::size_t dense = static_cast<std::size_t>(loadToDense[load]);
    idList[dense] = nodes.idList[load];
    idx2sp[dense] = positionOfName(spList, nodes.id2sp[load]);
  }
  // Filled only after idList is complete, so each identifier maps to its final position.
  for (std::size_t dense = 0; dense < n; ++dense)
    id2idx.emplace(idList[dense], static_cast<int>(dense));
}

void remapPairs(PairTable& table, const VecInt& loadToDense) {
  for (PairEntry& e : table.entries) {
    // With "b" loaded as 0 and "a" as 1, loadToDense is {1, 0}, and the entry (1, 0) becomes (0,
    // 1).
    e.first = loadToDense[static_cast<std::size_t>(e.first)];
    e.second = loadToDense[static_cast<std::size_t>(e.second)];
  }
  finalizePairs(table, static_cast<int>(loadToDense.size()));
}

void indexLoadedData(const NodeRegistry& nodes, const VecStr& spList, PairTable& blastScores,
                     PairTable& intxns, VecStr& idList, StrHash2Int& id2idx, VecInt& idx2sp) {
  VecInt loadToDense;
  indexNodes(nodes, spList, idList, id2idx, idx2sp, loadToDense);
  remapPairs(blastScores, loadToDense);
  remapPairs(intxns, loadToDense);
}
