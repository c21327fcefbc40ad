// How far clusters agree with known groups: specificity (SPE), correct nodes (CN), mean
// normalized entropy (MNE) and pair precision and recall.
//
// A cluster is annotated when it holds at least `minAnnotated` annotated nodes, and correct
// when one group is shared by all its annotated nodes (unannotated members do not count).
#pragma once

#include <vector>

#include "eval/annotations.h"
#include "eval/cluster_list.h"
#include "eval/eval_nodes.h"

struct TruthScore {
  int annotatedClusters = 0;
  int correctClusters = 0;
  int correctNodes = 0;     // CN: distinct annotated nodes in correct clusters
  double entropySum = 0.0;  // normalized entropies of the annotated clusters
};

// SPE: correct clusters per annotated cluster, in percent; NaN without annotated clusters.
double specificityPercent(const TruthScore& score);
// MNE: mean normalized entropy of the annotated clusters, in [0, 1]; NaN without any.
double meanEntropy(const TruthScore& score);

// Scores of the clusters of one size.
struct SizeScore {
  int size = 0;
  int annotated = 0;
  int correct = 0;
};

// Unordered pairs of annotated nodes of different species: those sharing a cluster
// (predicted), those among them sharing a group, and all pairs of the data sharing a group.
struct PairScore {
  long long predicted = 0;
  long long truePredicted = 0;
  long long trueInData = 0;
};
double pairPrecision(const PairScore& pairs);  // NaN without predicted pairs
double pairRecall(const PairScore& pairs);     // NaN without true pairs in the data
double pairF1(const PairScore& pairs);         // NaN unless precision and recall exist

struct TruthStats {
  int minAnnotated = 2;
  int annotatedInClusters = 0;  // distinct annotated nodes in the clusters
  TruthScore all;
  TruthScore everySpecies;        // clusters holding every species of the data (data only)
  std::vector<SizeScore> bySize;  // every cluster size that occurs, increasing
  PairScore pairs;                // with data only: pairs need the species of the nodes
};

// The normalized entropy of a cluster's annotated nodes: each node's weight is split evenly
// over its groups, p_i is group i's share and H = -sum p_i ln p_i / ln d over the d groups
// (0 when d is 1). `groups` holds the group lists of the annotated nodes only.
double normalizedEntropy(const std::vector<const VecInt*>& groups);

// Fills `stats` (minAnnotated >= 1). Pairs and the every-species score are left at zero
// without data.
void measureTruth(const EvalNodes& nodes, const ClusterList& list, const Annotations& truth,
                  int minAnnotated, TruthStats& stats);
