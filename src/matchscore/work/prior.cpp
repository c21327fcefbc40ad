/*
 * Turns the similarity table into normalized prior records. One pass of raiseBests finds each
 * node's largest raw score, starting from 1, and each pair's score is divided by the geometric
 * mean of its two nodes' largest scores. findPriorBests repeats that pass and also records the
 * partner species behind each raise.
 */
#include "matchscore/work/prior.h"

#include <cmath>
#include <cstddef>

namespace {
// Raises each node's best score to every score of its above it, in table order (the first
// node of an entry before the second); `raised(node, partner)` follows each raise.
template <typename Raised>
void raiseBests(const PairTable& blastScores, std::vector<double>& best, Raised raised) {
  for (const PairEntry& e : blastScores.entries) {
    const std::size_t a = static_cast<std::size_t>(e.first), b = static_cast<std::size_t>(e.second);
    // The comparison is strict, so a later equal score does not count as a raise and its partner
    // is not reported.
    if (e.value > best[a]) {
      best[a] = e.value;
      raised(a, b);
    }
    if (e.value > best[b]) {
      best[b] = e.value;
      raised(b, a);
    }
  }
}
}  // namespace

void getMaxBlastScoreById(const PairTable& blastScores, const VecStr& idList,
                          std::vector<double>& maxScoreById) {
  maxScoreById.assign(idList.size(), 1.0);
  raiseBests(blastScores, maxScoreById, [](std::size_t, std::size_t) {});
}

void buildBlastscoreList(const PairTable& blastScores, const VecStr& idList,
                         std::vector<blastscore>& blastscoreList) {
  std::vector<double> maxScoreById;
  getMaxBlastScoreById(blastScores, idList, maxScoreById);
  blastscoreList.clear();
  blastscoreList.reserve(blastScores.entries.size());
  for (const PairEntry& e : blastScores.entries) {
    blastscore b;
    b.idx1 = e.first;
    b.idx2 = e.second;
    // Example: a raw score of 50 between nodes whose largest scores are 100 and 25 gives 50 /
    // sqrt(100 * 25) = 1.
    b.score = e.value / std::sqrt(maxScoreById[static_cast<std::size_t>(e.first)] *
                                  maxScoreById[static_cast<std::size_t>(e.second)]);
    blastscoreList.push_back(b);
  }
}

void findPriorBests(const PairTable& blastScores, const VecStr& idList, const VecInt& idx2sp,
                    PriorBests& bests) {
  bests.best.assign(idList.size(), 1.0);
  bests.source.assign(idList.size(), -1);
  // Each larger raise overwrites the source, so it ends as the species of the partner that set the
  // final best.
  raiseBests(blastScores, bests.best,
             [&](std::size_t node, std::size_t partner) { bests.source[node] = idx2sp[partner]; });
}
