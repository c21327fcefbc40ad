// The reverse-mode clustering stage: stars built (or loaded) per center species, accepted
// with their secondary lists, and written regrouped to the cluster file and standard output.
#pragma once

#include <string>

#include "common/pair_table.h"
#include "common/types.h"

// Clusters every node of the run in reverse mode. `matchScores` is keyed by dense indices
// (computed scores: the node of the species earlier in spList first); `idx2sp` gives each
// dense index's species as the first position of its name in `spList`. Writes one star file
// "stars_<species>.txt" per species whose stars it builds; with `readStar` an existing star
// file is loaded instead. The thresholds and the result map take no part in this mode.
// Stops the run when the cluster file or a star file cannot be written, or when a star file
// cannot be used (missing, empty, malformed, or naming an identifier of other data).
void doKpartiteMatchingStartWithStar_re(const PairTable& matchScores, const VecStr& idList,
                                        const StrHash2Int& id2idx, const VecInt& idx2sp,
                                        const VecStr& spList, double minPrimaryFraction,
                                        double minSecondaryFraction, int maxPerSpecies,
                                        Str2Int& result, bool readStar,
                                        const std::string& clusterFileName);
