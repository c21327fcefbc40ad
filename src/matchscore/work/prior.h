// The sequence prior: similarity scores divided by the geometric mean of both proteins'
// largest scores (a largest score below 1 counts as 1), tagged with dense indices.
#pragma once

#include <vector>

#include "common/pair_table.h"
#include "common/types.h"

// One similarity pair with its normalized score. The identifiers are idList[idx1] (the
// smaller one) and idList[idx2]; they are not copied, since the list holds every similarity
// pair of the data (millions at real sizes) and only the indices are used.
struct blastscore {
  int idx1 = 0;
  int idx2 = 0;
  double score = 0.0;
};

// Fills maxScoreById (by dense index) with every node's largest raw score, never below 1.
// A score that is not a number never replaces a value.
void getMaxBlastScoreById(const PairTable& blastScores, const VecStr& idList,
                          std::vector<double>& maxScoreById);

// One record per entry of blastScores (dense indices, smaller first, key order), in key order.
void buildBlastscoreList(const PairTable& blastScores, const VecStr& idList,
                         std::vector<blastscore>& blastscoreList);

// Every node's largest raw score as getMaxBlastScoreById gives it, with the species (position
// in spList, through idx2sp) of the partner that gave it, -1 where no score above 1 did; by
// dense index. The pair store keeps them to tell why a pair's prior changed.
struct PriorBests {
  std::vector<double> best;
  VecInt source;
};
void findPriorBests(const PairTable& blastScores, const VecStr& idList, const VecInt& idx2sp,
                    PriorBests& bests);

// One entry of a task's prior (and of the matrices written under Temp): row = local index in
// the task's second species, col = local index in its first species.
struct matrix {
  int row = 0;
  int col = 0;
  double value = 0.0;
};
