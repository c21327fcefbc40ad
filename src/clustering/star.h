// The records the clustering passes around (stars, edges between leaves, species sizes),
// their orderings and the pair-score lookup every acceptance check uses.
#pragma once

#include <string>

#include "common/pair_table.h"
#include "common/types.h"

constexpr int kSlotsPerBranch = 10;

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
