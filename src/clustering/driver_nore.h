// The clustering stage of the default (non-reverse) mode.
#pragma once

#include <string>
#include <vector>

#include "clustering/cluster_file.h"
#include "clustering/star.h"
#include "common/pair_table.h"
#include "common/types.h"

// Offers `stars` (best first) to this_star_is_ok and writes every accepted cluster as one line
// of `out`, marking its nodes used. A star whose center is used is passed over; the loop ends
// at the first examined star whose weight is below 0.1 times the weight of the star before it
// in the list (passed-over and rejected stars included). An identifier already used is never
// written again. Returns the number of lines written.
int accept_stars_nore(const std::vector<Star>& stars, const PairTable& matchScores,
                      const StrHash2Int& id2idx, int nOther, const VecInt& ranks, VecBool& used,
                      ClusterFile& out);

// Clusters the nodes of all species into `finalClusterFile`: the common front, the top
// gamma-score search on `threadCount` threads, then per species, largest first, its stars
// (built from the leader boards, or loaded from its star file when `readStarFiles` is set and
// the file exists) and their acceptance. The three clustering thresholds are accepted for the
// command line's sake and do not change the result of this mode.
void doKpartiteMatchingStartWithStar_nore(const PairTable& matchScores, const VecStr& idList,
                                          const StrHash2Int& id2idx, const VecInt& idx2sp,
                                          const VecStr& spList, double minPrimaryFraction,
                                          double minSecondaryFraction, int maxPerSpecies,
                                          int threadCount, bool readStarFiles,
                                          std::string finalClusterFile);
