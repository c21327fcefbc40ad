// The reverse-mode acceptance check: which leaves of a star join its center in a cluster,
// and which other centers the cluster's members all point back to (the secondary list).
#pragma once

#include <array>
#include <vector>

#include "clustering/star.h"
#include "common/pair_table.h"
#include "common/types.h"

// Marks "no node": an empty slot, an empty reverse candidate, the result's separator.

// Per node (dense index): the centers of its reverse candidates, best first, kNoNode where the
// entry is empty (the flattened `reverse_candidates`).
using CenterList = std::array<int, kSlotsPerBranch>;
using CenterLists = std::vector<CenterList>;

// Judges `star` against the used flags and ranks (both indexed by dense index) and returns,
// as dense indices: empty when the star is rejected; otherwise the members, the center, one
// kNoNode separator and, only when the center itself is in it, the secondary list (which may
// hold kNoNode entries when the star has a single member). Writes its progress messages to
// standard error; changes nothing. A leaf that `id2idx` does not know, or a position past the
// end of the star's leaves, counts as an empty slot, so nothing is read out of range.
VecInt this_star_is_ok_re(const Star& star, const VecBool& used, const VecInt& ranks,
                          const PairTable& matchScores, const StrHash2Int& id2idx, int nOther,
                          const CenterLists& reverse_candidates2);
