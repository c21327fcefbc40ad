// Similarity support: of the pairs of proteins of different species that share a cluster, the
// share that a similarity file lists, per species pair and over all.
#pragma once

#include <vector>

#include "eval/cluster_list.h"
#include "eval/eval_nodes.h"

// Distinct pairs of proteins of two species (or of any two, in the overall count) that share
// at least one cluster, and those of them with a similarity entry.
struct PairSupport {
  int species1 = 0, species2 = 0;  // species positions, species1 < species2
  long long pairs = 0;
  long long withSimilarity = 0;
};

struct SimilaritySupport {
  std::vector<PairSupport> bySpeciesPair;  // every pair of the data's species, in order
  PairSupport all;
};

// withSimilarity / pairs; NaN without pairs.
double supportShare(const PairSupport& support);

// Fills `support` from the clusters of `list` and the similarity pairs of `links`. A pair
// sharing several clusters counts once; proteins outside the data belong to no pair.
void measureSimilaritySupport(const EvalNodes& nodes, const ClusterList& list,
                              const DataLinks& links, SimilaritySupport& support);
