// Star building of the default mode: a center's candidates in every other species come from
// the leader boards of the top gamma-score search.
#pragma once

#include <vector>

#include "clustering/gamma_search.h"
#include "clustering/star.h"
#include "common/types.h"

// Score of a filler candidate: a positive subnormal, below any real match score, so that a
// filler passes the gap rule only after another filler (or after a score of at most ten times
// its own).
constexpr double kFillerScore = 6.953e-310;

// Builds one star per node of the species at spList position `centerAt`, in the order of its
// list, and appends them to `stars` (unsorted). Branch b takes the b-th species of `spList`
// other than the center's name; its candidates are the first leader list answers of the
// center (scores with the 1e-20 position step added back), padded with filler positions when
// there are fewer than 10, and cut at the first candidate scoring below 0.1 times the one
// before it. A candidate position outside the other species' list names no leaf. Each leaf's
// rank is lowered to its slot. The weight is the mean over the branches of the best candidate
// score (0.0 when there is no other species).
void build_stars_nore(int centerAt, const VecStr& spList, const VecStr& idList,
                      const std::vector<VecInt>& sp2idList, const std::vector<leaderboard>& boards,
                      int nOther, VecInt& ranks, std::vector<Star>& stars);
