// Reverse-mode star building: a center's best partners found by scanning every node of every
// other species, the ranks and reverse candidates that building leaves behind, and the rebuild
// of the reverse candidates from stars loaded out of a star file.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "clustering/star.h"
#include "clustering/star_accept_re.h"
#include "common/pair_table.h"
#include "common/types.h"

// A center whose star lists a node as a candidate, and the candidate's score there.
struct ReverseCandidate {
  int center = kNoNode;
  double score = 0.0;
};

// Per node (dense index): the ten highest-scoring centers that list it, best first; an entry
// without a center is empty (score 0.0).
using ReverseCandidateList = std::array<ReverseCandidate, kSlotsPerBranch>;
using ReverseCandidates = std::vector<ReverseCandidateList>;

// Puts (center, score) before the first entry whose score is strictly lower, shifting that
// entry and the ones after it down (the last drops off); a score lower than or equal to every
// entry's leaves the list unchanged, so of two equal scores the earlier stays ahead.
void insert_reverse_candidate(ReverseCandidateList& list, int center, double score);

// The flattened lists: per node, the centers of its reverse candidates in order.
CenterLists flatten_reverse_candidates(const ReverseCandidates& reverse_candidates);

// The scores stored under (node of a species earlier in spList, node of species centerSp),
// keyed the other way round: row c lists every (c, o, score) with o's species before c's, in
// ascending o. `idx2sp` gives each dense index the first position of its species in spList,
// and centerSp is such a first position. Star building walks these rows instead of searching
// the rows of the other species once per pair.
PairTable incoming_scores(const PairTable& matchScores, const VecInt& idx2sp, int centerSp);

// Builds the star of `center` (dense index), whose species is spList[centerSp] (the first
// position of that name). Branch b belongs to the b-th species of spList not named like the
// center's; spNodes[k] holds the dense indices of the identifiers of spList[k], ascending, and
// position[o] is o's place in its species' list. Every node o of every branch species is
// scored once under the single key the computed scores use (the node of the species earlier in
// spList first; a score stored the other way round counts 0.0): from the center's row of
// `matchScores` for later species, from its row of `incoming` (incoming_scores of its species)
// for earlier ones. One line "center o score" is appended to `*out` per node scanned; with a
// null `out` no line is made, and only the pairs with a stored score are visited (the others
// score 0.0, which never enters the table), giving the same star. Lowers `ranks` and fills
// `reverse_candidates` for every leaf placed; writes the gap message to standard error.
Star build_star_re(int center, int centerSp, const VecStr& spList,
                   const std::vector<VecInt>& spNodes, const VecInt& position, const VecStr& idList,
                   const PairTable& matchScores, const PairTable& incoming, int nOther,
                   VecInt& ranks, ReverseCandidates& reverse_candidates, std::string* out);

// Enters every leaf of `stars` (file order, branch by branch, slot by slot) into its reverse
// candidates with its center, scored by getScore in either orientation; pairs scoring 0.0 and
// empty slots are passed over. Every identifier must be known to `id2idx` (loaded stars are
// checked before); an unknown one is passed over.
void rebuild_reverse_candidates(const std::vector<Star>& stars, int nOther,
                                const PairTable& matchScores, const StrHash2Int& id2idx,
                                ReverseCandidates& reverse_candidates);
