// Two cluster files side by side: how far the clusters of one (here) agree with those of the
// other (there), over the proteins both of them cluster. A protein in several clusters of a
// file counts in the first of them, so each file is a partition of its proteins.
#pragma once

#include "eval/cluster_list.h"

struct CompareStats {
  int inBoth = 0;     // distinct proteins both files cluster
  int onlyHere = 0;   // clustered here only
  int onlyThere = 0;  // clustered there only
  // Unordered pairs of proteins of inBoth sharing a cluster here, there, and in both files.
  long long pairsHere = 0, pairsThere = 0, pairsBoth = 0;
  double adjustedRand = 0.0;  // NaN with fewer than two proteins in both
};

// pairsBoth / pairsHere: the share of the pairs joined here that the other file joins too.
double comparePrecision(const CompareStats& stats);
// pairsBoth / pairsThere: the share of the pairs joined there that this file joins too.
double compareRecall(const CompareStats& stats);
// Their harmonic mean. Each is NaN when it divides by zero.
double compareF1(const CompareStats& stats);

// Compares `here` with `there`, whose node numbers lie below `nodeCount`.
void compareClusterLists(const ClusterList& here, const ClusterList& there, std::size_t nodeCount,
                         CompareStats& stats);
