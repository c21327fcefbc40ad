#include "clustering/star_build.h"

namespace {
struct Candidate {
  double score = 0.0;
  int partner = 0;
};

// The candidate table of one center towards one species: the leader list's answers, then
// fillers. A filler takes the counter's value after one pass over the answers in list order
// that steps the counter past each answer position it meets.
void fillCandidates(const std::vector<answer>& answers, Candidate (&table)[kSlotsPerBranch]) {
  const int n = static_cast<int>(answers.size());
  const int real = n < kSlotsPerBranch ? n : kSlotsPerBranch;
  for (int e = 0; e < real; ++e) {
    const answer& a = answers[static_cast<std::size_t>(e)];
    table[e] = Candidate{a.score + a.position * kPositionStep, a.position};
  }
  int counter = 0;
  for (int e = real; e < kSlotsPerBranch; ++e) {
    for (const answer& a : answers)
      if (a.position == counter) ++counter;
    table[e] = Candidate{kFillerScore, counter};
    ++counter;
  }
}
}  // namespace

void build_stars_nore(int centerAt, const VecStr& spList, const VecStr& idList,
                      const std::vector<VecInt>& sp2idList, const std::vector<leaderboard>& boards,
                      int nOther, VecInt& ranks, std::vector<Star>& stars) {
  const std::string& centerName = spList[static_cast<std::size_t>(centerAt)];
  const VecInt& centers = sp2idList[static_cast<std::size_t>(centerAt)];

  // Per branch: the other species' list and the first board ranking the center's partners in
  // it (none for a species without identifiers).
  std::vector<const VecInt*> others;
  std::vector<const leaderboard*> branchBoard;
  for (std::size_t p = 0; p < spList.size(); ++p) {
    if (spList[p] == centerName) continue;
    others.push_back(&sp2idList[p]);
    const leaderboard* found = nullptr;
    for (const leaderboard& board : boards)
      if (board.first == centerName && board.second == spList[p]) {
        found = &board;
        break;
      }
    branchBoard.push_back(found);
  }
  const int branches = static_cast<int>(others.size());
  const std::vector<answer> none;

  stars.reserve(stars.size() + centers.size());
  for (std::size_t q = 0; q < centers.size(); ++q) {
    Star star;
    star.center = idList[static_cast<std::size_t>(centers[q])];
    star.leaves.assign(static_cast<std::size_t>(nOther * kSlotsPerBranch), std::string());
    double bestSum = 0.0;
    for (int b = 0; b < branches && b < nOther; ++b) {
      const leaderboard* board = branchBoard[static_cast<std::size_t>(b)];
      const std::vector<answer>& answers =
          board && q < board->lists.size() ? board->lists[q].answers : none;
      Candidate table[kSlotsPerBranch];
      fillCandidates(answers, table);
      bestSum += table[0].score;
      const VecInt& other = *others[static_cast<std::size_t>(b)];
      for (int p = 0; p < kSlotsPerBranch; ++p) {
        if (p > 0 && below_gap(table[p].score, table[p - 1].score)) break;
        const int partner = table[p].partner;
        if (partner < 0 || static_cast<std::size_t>(partner) >= other.size()) continue;
        place_leaf(star, b, p, other[static_cast<std::size_t>(partner)], idList, ranks);
      }
    }
    star.weight = nOther > 0 ? bestSum / nOther : 0.0;
    stars.push_back(std::move(star));
  }
}
