#include "driver/node_index.h"

#include <algorithm>
#include <numeric>

#include "common/sp_list.h"

void indexNodes(const NodeRegistry& nodes, const VecStr& spList, VecStr& idList,
                StrHash2Int& id2idx, VecInt& idx2sp, VecInt& loadToDense) {
  const std::size_t n = nodes.idList.size();
  VecInt order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return nodes.idList[static_cast<std::size_t>(a)] < nodes.idList[static_cast<std::size_t>(b)];
  });
  idList.assign(n, std::string());
  idx2sp.assign(n, -1);
  loadToDense.assign(n, -1);
  id2idx.clear();
  id2idx.reserve(n);
  for (std::size_t dense = 0; dense < n; ++dense) {
    const std::size_t load = static_cast<std::size_t>(order[dense]);
    idList[dense] = nodes.idList[load];
    loadToDense[load] = static_cast<int>(dense);
    id2idx.emplace(idList[dense], static_cast<int>(dense));
    idx2sp[dense] = positionOfName(spList, nodes.id2sp[load]);
  }
}

void remapPairs(PairTable& table, const VecInt& loadToDense) {
  for (PairEntry& e : table.entries) {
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
