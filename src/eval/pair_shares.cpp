/*
 * Turns pair counts into shares and combines them, giving NaN where a ratio has no pairs to rest
 * on.
 */
#include "eval/pair_shares.h"

#include <cmath>
#include <limits>

double pairShare(long long part, long long whole) {
  return whole == 0 ? std::numeric_limits<double>::quiet_NaN()
                    : static_cast<double>(part) / static_cast<double>(whole);
}

double f1Of(double precision, double recall) {
  if (std::isnan(precision) || std::isnan(recall)) return std::numeric_limits<double>::quiet_NaN();
  // When both are zero, the result is 0 instead of 0/0.
  return precision + recall == 0.0 ? 0.0 : 2.0 * precision * recall / (precision + recall);
}
