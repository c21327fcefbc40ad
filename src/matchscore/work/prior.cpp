#include "matchscore/work/prior.h"

#include <cmath>
#include <cstddef>

void getMaxBlastScoreById(const PairTable& blastScores, const VecStr& idList,
                          std::vector<double>& maxScoreById) {
  maxScoreById.assign(idList.size(), 1.0);
  for (const PairEntry& e : blastScores.entries) {
    double& a = maxScoreById[static_cast<std::size_t>(e.first)];
    if (e.value > a) a = e.value;
    double& b = maxScoreById[static_cast<std::size_t>(e.second)];
    if (e.value > b) b = e.value;
  }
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
    b.score = e.value / std::sqrt(maxScoreById[static_cast<std::size_t>(e.first)] *
                                  maxScoreById[static_cast<std::size_t>(e.second)]);
    blastscoreList.push_back(b);
  }
}
