/*
 * Decides which candidates of a star join its center. The leaves are resolved once, and the
 * branches whose first slot is filled are counted. One filled branch uses the rank rule; several
 * link the admitted leaves by their match scores and keep the well-linked ones. Accepted
 * identifiers come back with the center last, and an empty result rejects the star.
 */
#include "clustering/star_accept.h"

#include <algorithm>
#include <vector>

namespace {
// A leaf is kept when its mean link score exceeds the best mean divided by this, so a best mean of
// 5.0 gives a threshold of 0.5.
constexpr double kMemberRatio = 10.0;
}  // namespace

VecStr this_star_is_ok(const Star& star, const VecBool& used, const VecInt& ranks,
                       const PairTable& matchScores, const StrHash2Int& id2idx, int nOther) {
  const VecInt leaves = resolve_leaves(star, id2idx, nOther);
  auto leafAt = [&](int flat) -> const std::string& {
    return star.leaves[static_cast<std::size_t>(flat)];
  };
  // The survey looks at slot 0 as written, before any leaf is resolved or filtered.
  int filled = 0, lastFilled = -1;
  for (int b = 0; b < nOther; ++b)
    if (!leafAt(b * kSlotsPerBranch).empty()) {
      ++filled;
      lastFilled = b;
    }
  if (filled == 0) return {};

  VecStr members;
  if (filled == 1) {
    for (int c = 0; c < kSlotsPerBranch; ++c) {
      const int i = leaves[static_cast<std::size_t>(lastFilled * kSlotsPerBranch + c)];
      if (i == kNoNode) continue;
      const auto at = static_cast<std::size_t>(i);
      if (ranks[at] == c && !used[at]) members.push_back(leafAt(lastFilled * kSlotsPerBranch + c));
    }
  } else {
    const VecInt admitted = admitted_leaves(leaves, used, ranks);
    std::vector<Edge> links = link_leaves(admitted, matchScores);
    if (links.empty() || links[0].score == 0.0) return {};
    cut_links_at_gap(links);
    const std::size_t positions = admitted.size();
    VecInt count(positions, 0);
    std::vector<double> mean(positions, 0.0);
    for (const Edge& e : links) {
      const auto a = static_cast<std::size_t>(e.branchA * kSlotsPerBranch + e.slotA);
      const auto b = static_cast<std::size_t>(e.branchB * kSlotsPerBranch + e.slotB);
      ++count[a];
      ++count[b];
      mean[a] += e.score;
      mean[b] += e.score;
    }
    for (std::size_t p = 0; p < positions; ++p)
      if (count[p] != 0) mean[p] /= count[p];
    const double threshold = *std::max_element(mean.begin(), mean.end()) / kMemberRatio;
    for (std::size_t p = 0; p < positions; ++p)
      if (admitted[p] != kNoNode && mean[p] > threshold)
        members.push_back(leafAt(static_cast<int>(p)));
  }
  if (members.empty()) return {};
  members.push_back(star.center);
  return members;
}
