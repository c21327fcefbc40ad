#include "clustering/star_accept.h"

#include <algorithm>
#include <vector>

namespace {
constexpr double kGapRatio = 0.1;
constexpr double kMemberRatio = 10.0;

int denseIndex(const std::string& id, const StrHash2Int& id2idx) {
  if (id.empty()) return -1;
  const auto it = id2idx.find(id);
  return it == id2idx.end() ? -1 : it->second;
}
}  // namespace

VecStr this_star_is_ok(const Star& star, const VecBool& used, const VecInt& ranks,
                       const PairTable& matchScores, const StrHash2Int& id2idx, int nOther) {
  const int positions = nOther * kSlotsPerBranch;
  auto leafAt = [&](int flat) -> const std::string& {
    return star.leaves[static_cast<std::size_t>(flat)];
  };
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
      const int i = denseIndex(leafAt(lastFilled * kSlotsPerBranch + c), id2idx);
      if (i < 0) continue;
      const auto at = static_cast<std::size_t>(i);
      if (ranks[at] == c && !used[at]) members.push_back(leafAt(lastFilled * kSlotsPerBranch + c));
    }
  } else {
    // Admitted leaves by flat position (dense index, or -1 when left out).
    VecInt leaf(static_cast<std::size_t>(positions), -1);
    for (int p = 0; p < positions; ++p) {
      const int i = denseIndex(leafAt(p), id2idx);
      if (i >= 0 && !used[static_cast<std::size_t>(i)] &&
          ranks[static_cast<std::size_t>(i)] >= p % kSlotsPerBranch)
        leaf[static_cast<std::size_t>(p)] = i;
    }
    std::vector<Edge> links;
    for (int p = 0; p < positions; ++p) {
      if (leaf[static_cast<std::size_t>(p)] < 0) continue;
      for (int q = p; q < positions; ++q) {
        if (leaf[static_cast<std::size_t>(q)] < 0 || p / kSlotsPerBranch == q / kSlotsPerBranch)
          continue;
        links.push_back(Edge{p / kSlotsPerBranch, p % kSlotsPerBranch, q / kSlotsPerBranch,
                             q % kSlotsPerBranch,
                             getScore(leaf[static_cast<std::size_t>(p)],
                                      leaf[static_cast<std::size_t>(q)], matchScores)});
      }
    }
    std::stable_sort(links.begin(), links.end(), sort_edge);
    if (links.empty() || links[0].score == 0.0) return {};
    for (std::size_t i = 1; i < links.size(); ++i)
      if (kGapRatio * links[i - 1].score > links[i].score) {
        links.resize(i);
        break;
      }
    VecInt count(static_cast<std::size_t>(positions), 0);
    std::vector<double> mean(static_cast<std::size_t>(positions), 0.0);
    for (const Edge& e : links) {
      const auto a = static_cast<std::size_t>(e.branchA * kSlotsPerBranch + e.slotA);
      const auto b = static_cast<std::size_t>(e.branchB * kSlotsPerBranch + e.slotB);
      ++count[a];
      ++count[b];
      mean[a] += e.score;
      mean[b] += e.score;
    }
    for (std::size_t p = 0; p < mean.size(); ++p)
      if (count[p] != 0) mean[p] /= count[p];
    const double threshold = *std::max_element(mean.begin(), mean.end()) / kMemberRatio;
    for (int p = 0; p < positions; ++p)
      if (leaf[static_cast<std::size_t>(p)] >= 0 && mean[static_cast<std::size_t>(p)] > threshold)
        members.push_back(leafAt(p));
  }
  if (members.empty()) return {};
  members.push_back(star.center);
  return members;
}
