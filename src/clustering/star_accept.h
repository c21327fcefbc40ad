// Star acceptance of the default mode: which candidates of a star form a cluster with its
// center.
#pragma once

#include "clustering/star.h"
#include "common/pair_table.h"
#include "common/types.h"

// Returns the accepted candidates of `star` (branch by branch, slot by slot) followed by its
// center, or an empty list when the star yields no cluster. With one branch filled at slot 0,
// a candidate is accepted when it is free and its rank equals its slot. With two or more,
// free candidates whose rank is at least their slot are linked across branches by their match
// scores; the links are cut at the first one scoring below 0.1 times its predecessor (best
// first), and a candidate is accepted when its mean link score exceeds a tenth of the best
// mean. `used` and `ranks` are indexed by dense index; a leaf missing from `id2idx` counts as
// an empty slot. Changes nothing and prints nothing.
VecStr this_star_is_ok(const Star& star, const VecBool& used, const VecInt& ranks,
                       const PairTable& matchScores, const StrHash2Int& id2idx, int nOther);
