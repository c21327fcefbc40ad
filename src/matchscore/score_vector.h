// A task's score vector R and the operations that cut it down, normalize it and merge it into
// the match scores.
//
// R keeps its values where the iteration left them: key N2 * col + row is exactly the
// column-major position of (row, col) in the dense N2 x N1 matrix M, so R is M plus the flags
// of finalVecMembership (true where the key is present) and a count. This costs nothing
// beyond M and one bit per key, where a hash map from key to value would cost tens of bytes
// for each of up to N1 * N2 entries. Walking the flags gives the keys in ascending order.
#pragma once

#include <cstddef>

#include <armadillo>

#include "common/pair_table.h"
#include "common/types.h"

struct ScoreVector {
  arma::Mat<double> M;   // N2 x N1; the value of a present key is M's entry at that position
  std::size_t size = 0;  // number of present keys
};

// Marks every entry of R.M above 1e-9 present (finalVecMembership sized N1 * N2) and counts them.
void fillScoreVector(ScoreVector& R, VecBool& finalVecMembership);

// Keeps the largest entries: with K >= 0 and more than K entries, removes every entry below the
// (K + 1)-th largest value taken in single precision (ties and near-ties of the threshold
// stay), then reports the sizes on standard error. Otherwise changes nothing, says nothing.
void pruneVecTopK(ScoreVector& R, VecBool& finalVecMembership, int K);

// Divides every entry by the sum of the absolute values (summed in key order) and removes the
// entries that fall below 1e-9; reports the sizes before and after on standard error.
void normalizeR_byL1norm(ScoreVector& R, VecBool& finalVecMembership);

// Splits a key into column c = key / N2 and row r = key % N2.
void getSubscripts(int key, int N1, int N2, int& c, int& r);

// Appends every present entry as (idxList1[c], idxList2[r], value) to matchScores, in key
// order (the table is finalized by the caller once every task has been merged).
void readMatchScores(const ScoreVector& R, const VecBool& finalVecMembership,
                     const VecInt& idxList1, const VecInt& idxList2, PairTable& matchScores);
