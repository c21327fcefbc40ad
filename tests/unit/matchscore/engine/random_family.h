// A small random family for the tests of the computation: its tables, work list and prior.
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/pair_table.h"
#include "common/types.h"
#include "matchscore/work/prior.h"
#include "matchscore/work/worklist.h"

// A random family (by default three species of sizes 30, 40, 25; nodes interleaved in
// identifier order, so the species' dense indices alternate), with random networks and a
// sparse prior that keys some pairs with the second species' node first.
struct Family {
  VecStr spList;
  VecStr idList;
  VecInt idx2sp;
  PairTable intxns, blastScores;
  std::vector<worklist> workList;
  std::vector<blastscore> blastscoreList;
};

inline Family randomFamily(unsigned seed, const std::vector<int>& sizes = {30, 40, 25}) {
  Family f;
  std::mt19937 rng(seed);
  const std::size_t S = sizes.size();
  int all = 0;
  for (std::size_t sp = 0; sp < S; ++sp) {
    f.spList.push_back(std::string(1, static_cast<char>('A' + sp)));
    all += sizes[sp];
  }
  std::vector<VecInt> members(S);
  for (std::vector<int> made(S, 0); static_cast<int>(f.idx2sp.size()) < all;) {
    const std::size_t sp = rng() % S;
    if (made[sp] == sizes[sp]) continue;
    members[sp].push_back(static_cast<int>(f.idx2sp.size()));
    f.idx2sp.push_back(static_cast<int>(sp));
    ++made[sp];
  }
  for (std::size_t i = 0; i < f.idx2sp.size(); ++i)
    f.idList.push_back("n" + std::to_string(1000 + i));
  for (const VecInt& m : members) {
    for (std::size_t e = 0; e < m.size(); ++e) {
      int a = m[rng() % m.size()], b = m[rng() % m.size()];
      if (a > b) std::swap(a, b);
      addPair(f.intxns, a, b, 1.0);
    }
  }
  for (std::size_t s1 = 0; s1 < S; ++s1)
    for (std::size_t s2 = s1 + 1; s2 < S; ++s2)
      for (int u : members[s1]) {
        if (rng() % 6 != 0) continue;  // a sparse prior: X starts sparse and fills in later
        const int v = members[s2][rng() % members[s2].size()];
        addPair(f.blastScores, std::min(u, v), std::max(u, v), 1.0 + (rng() % 1000) / 10.0);
      }
  finalizePairs(f.intxns, static_cast<int>(f.idList.size()));
  finalizePairs(f.blastScores, static_cast<int>(f.idList.size()));
  VecInt numberTable;
  std::vector<VecVecInt> adjTables;
  buildWorkList(f.spList, f.intxns, f.idx2sp, f.workList, numberTable, adjTables);
  buildBlastscoreList(f.blastScores, f.idList, f.blastscoreList);
  return f;
}
