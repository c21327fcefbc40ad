#include "clustering/star.h"

#include <algorithm>

bool sort_star(const Star& x, const Star& y) { return x.weight > y.weight; }

bool sort_edge(const Edge& x, const Edge& y) { return x.score > y.score; }

bool UDgreater(const spNet& x, const spNet& y) { return x.nodeNumber > y.nodeNumber; }

double getScore(int a, int b, const PairTable& matchScores) {
  const double* ab = findPair(matchScores, a, b);
  const double* ba = findPair(matchScores, b, a);
  if (ab && ba) return std::max(*ab, *ba);
  if (ab) return *ab;
  if (ba) return *ba;
  return 0.0;
}
