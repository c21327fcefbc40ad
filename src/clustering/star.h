// The records the clustering passes around (stars, edges between leaves, species sizes),
// their orderings and the pair-score lookup every acceptance check uses.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "common/pair_table.h"
#include "common/types.h"

constexpr int kSlotsPerBranch = 10;

// A candidate, a link or a star scoring below this share of the one ranked just before it
// ends its list.
constexpr double kGapRatio = 0.1;

// Marks "no node" where a dense index is expected: an empty slot, an unknown identifier.
constexpr int kNoNode = -1;

// One candidate cluster: a center and, per other species (one branch each, in spList order
// without the center's species), up to ten candidates best first. `leaves` is flat: branch b,
// slot s is leaves[b * kSlotsPerBranch + s]; an empty string marks an empty slot, and a
// branch's candidates fill its slots from slot 0 without gaps.
struct Star {
  double weight = 0.0;
  std::string center;
  VecStr leaves;
};

// A link between two leaves of different branches of one star.
struct Edge {
  int branchA = 0;
  int slotA = 0;
  int branchB = 0;
  int slotB = 0;
  double score = 0.0;
};

// A species and its number of identifiers, to order the species largest first.
struct spNet {
  int nodeNumber = 0;
  std::string spName;
};

// Descending weight (strict).
bool sort_star(const Star& x, const Star& y);
// Descending score (strict).
bool sort_edge(const Edge& x, const Edge& y);
// Descending node number (strict).
bool UDgreater(const spNet& x, const spNet& y);

// The match score of nodes a and b (dense indices) whichever orientation it is stored under:
// the larger of the stored values of (a, b) and (b, a), 0.0 when neither is stored.
double getScore(int a, int b, const PairTable& matchScores);

// The leaves of a star by flat position as dense indices; kNoNode for an empty slot or an
// identifier that `id2idx` does not hold. nOther branches of kSlotsPerBranch slots.
VecInt resolve_leaves(const Star& star, const StrHash2Int& id2idx, int nOther);

// The leaves a many-to-many check admits, by flat position: a leaf that is free and offered
// here at no worse a slot than its rank (a better slot elsewhere leaves it to that star);
// kNoNode elsewhere.
VecInt admitted_leaves(const VecInt& leaves, const VecBool& used, const VecInt& ranks);

// Every link between admitted leaves of different branches, scored with getScore and sorted
// best first (equal scores keep the order of the flat positions).
std::vector<Edge> link_leaves(const VecInt& admitted, const PairTable& matchScores);

// Drops the first link whose score is below a tenth of the one before it, and every link
// after it. `links` must be sorted best first.
void cut_links_at_gap(std::vector<Edge>& links);

// Whether `score` falls below kGapRatio times `previous`, the score ranked just before it.
inline bool below_gap(double score, double previous) { return score < kGapRatio * previous; }

// Whether stars[k] of stars sorted by weight ends the acceptance of its species: it weighs
// below kGapRatio times the star before it (the first star is compared with itself).
bool ends_species(const std::vector<Star>& stars, std::size_t k);

// Puts node `leaf` (dense index) into `star` at branch `branch`, slot `slot`, and lowers the
// leaf's rank to that slot.
void place_leaf(Star& star, int branch, int slot, int leaf, const VecStr& idList, VecInt& ranks);

// Puts `entry` before the first entry of `list` whose score is strictly lower, shifting that
// entry and the ones after it down (the last drops off). An entry scoring no higher than every
// entry leaves the list unchanged, so of two equal scores the earlier stays ahead.
template <typename Entry, std::size_t N>
void insert_ranked(std::array<Entry, N>& list, const Entry& entry) {
  for (std::size_t i = 0; i < N; ++i) {
    if (list[i].score < entry.score) {
      for (std::size_t k = N - 1; k > i; --k) list[k] = list[k - 1];
      list[i] = entry;
      return;
    }
  }
}
