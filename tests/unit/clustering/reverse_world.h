// A tiny clustering world for the reverse-mode unit tests: identifiers by name, their dense
// indices, match scores, used flags, ranks and flattened reverse candidates. Stars for it come
// from makeStar (test_support.h).
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "clustering/star.h"
#include "clustering/star_accept_re.h"
#include "common/pair_table.h"
#include "common/types.h"
#include "test_support.h"

struct ReverseWorld {
  VecStr idList;
  StrHash2Int id2idx;
  PairTable scores;
  VecBool used;
  VecInt ranks;
  CenterLists rc2;

  explicit ReverseWorld(VecStr ids) : idList(std::move(ids)) {
    std::sort(idList.begin(), idList.end());
    for (std::size_t i = 0; i < idList.size(); ++i) id2idx[idList[i]] = static_cast<int>(i);
    used.assign(idList.size(), false);
    ranks.assign(idList.size(), kSlotsPerBranch);
    CenterList none;
    none.fill(kNoNode);
    rc2.assign(idList.size(), none);
  }
  int at(const std::string& id) const { return id2idx.at(id); }
  // Stores the score under the key (a, b) exactly: one orientation.
  void score(const std::string& a, const std::string& b, double v) {
    addPair(scores, at(a), at(b), v);
  }
  void finish() { finalizePairs(scores, static_cast<int>(idList.size())); }
  void setCenters(const std::string& node, const VecStr& centers) {
    CenterList& list = rc2[static_cast<std::size_t>(at(node))];
    list.fill(kNoNode);
    for (std::size_t i = 0; i < centers.size(); ++i)
      list[i] = centers[i].empty() ? kNoNode : at(centers[i]);
  }
  // Dense indices back to identifiers; kNoNode becomes "".
  VecStr names(const VecInt& nodes) const {
    VecStr out;
    for (int n : nodes)
      out.push_back(n == kNoNode ? std::string() : idList[static_cast<std::size_t>(n)]);
    return out;
  }
};
