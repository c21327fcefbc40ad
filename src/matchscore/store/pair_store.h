// The pair store (--cache DIR): every finished species pair's kept match scores in a folder of
// their own, one file (entry) per pair, so that a run which stops, or a family that gains a
// species, never computes a pair twice.
//
// The entries themselves: matchscore/pair_entry.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/types.h"
#include "matchscore/store/pair_entry.h"
#include "matchscore/work/iteration_settings.h"
#include "matchscore/work/prior.h"
#include "matchscore/work/worklist.h"

// The digest of one species' network: its identifiers (idList[nodeList[u]] for local index u)
// and the neighbour list of every node, in order.
PairDigest networkDigest(const VecStr& idList, const VecInt& nodeList, const VecVecInt& adjList);

// The digest of a pair's prior entries (row, column, value), in order.
PairDigest priorDigest(const std::vector<matrix>& h0List);

// The entry of a species pair in `dir`: "<first>_<second>.pair", each name with every byte but
// letters, digits, '-' and an inner '.' written as %XX, so that no name leaves the folder or
// hides; names too long for a file name give "pair-<digest of both names>.pair".
std::string pairEntryFile(const std::string& dir, const std::string& species1,
                          const std::string& species2);

// Readies `dir` for the run: creates it when missing (its parent must exist), and checks that
// it is a folder the run can read and create files in, holding nothing but entries (hidden
// leftovers of an interrupted write, ".tandrel-*", and a network file system's names of
// replaced files still open, ".nfs*", are passed over). Stops the run, naming the
// path and the condition, otherwise; changes nothing in a folder it refuses.
void openPairStore(const std::string& dir);

// The store as one rank's computation uses it: its folder and the network digest of every
// species its tasks take part in.
struct PairStore {
  std::string dir;
  std::vector<PairDigest> networks;   // by position in spList
  const PriorBests* bests = nullptr;  // the proteins' best scores, kept with each entry; or none
};

// Fills `store` for the tasks `tasks` of workList.
void preparePairStore(const std::string& dir, const VecStr& spList, const VecStr& idList,
                      const std::vector<worklist>& workList, const std::vector<int>& tasks,
                      PairStore& store);

// The inputs of `task` under `settings`, with its prior's digest and, with store.bests, its
// proteins' best scores.
PairInputs pairInputs(const PairStore& store, const IterationSettings& settings,
                      const VecStr& spList, const worklist& task, const PairDigest& prior);
