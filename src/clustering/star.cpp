/*
 * Implements the orderings and the per-star steps of acceptance: leaves are resolved to dense
 * indices, filtered by used flags and ranks, linked across branches and cut at the first score
 * gap.
 */
#include "clustering/star.h"

#include <algorithm>

bool sort_star(const Star& x, const Star& y) { return x.weight > y.weight; }

bool sort_edge(const Edge& x, const Edge& y) { return x.score > y.score; }

bool UDgreater(const spNet& x, const spNet& y) { return x.nodeNumber > y.nodeNumber; }

double getScore(int a, int b, const PairTable& matchScores) {
  const double* ab = findPair(matchScores, a, b);
  const double* ba = findPair(matchScores, b, a);
  // When the pair is stored in both orientations, the larger value wins.
  if (ab && ba) return std::max(*ab, *ba);
  if (ab) return *ab;
  if (ba) return *ba;
  return 0.0;
}

VecInt resolve_leaves(const Star& star, const StrHash2Int& id2idx, int nOther) {
  // Flat size: with 3 species, nOther 2 gives 20 positions; a negative nOther gives none.
  const std::size_t positions = static_cast<std::size_t>(std::max(nOther, 0) * kSlotsPerBranch);
  VecInt nodes(positions, kNoNode);
  for (std::size_t p = 0; p < positions && p < star.leaves.size(); ++p) {
    if (star.leaves[p].empty()) continue;
    const auto it = id2idx.find(star.leaves[p]);
    if (it != id2idx.end()) nodes[p] = it->second;
  }
  return nodes;
}

VecInt admitted_leaves(const VecInt& leaves, const VecBool& used, const VecInt& ranks) {
  VecInt admitted(leaves.size(), kNoNode);
  for (std::size_t p = 0; p < leaves.size(); ++p) {
    const int n = leaves[p];
    if (n != kNoNode && !used[static_cast<std::size_t>(n)] &&
        ranks[static_cast<std::size_t>(n)] >= static_cast<int>(p % kSlotsPerBranch))
      admitted[p] = n;
  }
  return admitted;
}

std::vector<Edge> link_leaves(const VecInt& admitted, const PairTable& matchScores) {
  const int positions = static_cast<int>(admitted.size());
  std::vector<Edge> links;
  for (int a = 0; a < positions; ++a) {
    const int na = admitted[static_cast<std::size_t>(a)];
    if (na == kNoNode) continue;
    // Starting b at a and skipping same-branch pairs lists each cross-branch pair exactly once.
    for (int b = a; b < positions; ++b) {
      const int nb = admitted[static_cast<std::size_t>(b)];
      if (nb == kNoNode || a / kSlotsPerBranch == b / kSlotsPerBranch) continue;
      links.push_back(Edge{a / kSlotsPerBranch, a % kSlotsPerBranch, b / kSlotsPerBranch,
                           b % kSlotsPerBranch, getScore(na, nb, matchScores)});
    }
  }
  std::stable_sort(links.begin(), links.end(), sort_edge);
  return links;
}

void cut_links_at_gap(std::vector<Edge>& links) {
  for (std::size_t i = 1; i < links.size(); ++i)
    if (below_gap(links[i].score, links[i - 1].score)) {
      links.resize(i);
      return;
    }
}

bool ends_species(const std::vector<Star>& stars, std::size_t k) {
  // The first star is compared with itself, which for a nonnegative weight never ends the species.
  const Star& previous = k > 0 ? stars[k - 1] : stars[k];
  return below_gap(stars[k].weight, previous.weight);
}

void place_leaf(Star& star, int branch, int slot, int leaf, const VecStr& idList, VecInt& ranks) {
  star.leaves[static_cast<std::size_t>(branch * kSlotsPerBranch + slot)] =
      idList[static_cast<std::size_t>(leaf)];
  int& rank = ranks[static_cast<std::size_t>(leaf)];
  // The rank only ever drops, so it keeps the best slot the node has held.
  if (rank > slot) rank = slot;
}
