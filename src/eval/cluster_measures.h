// What a cluster file holds, whatever the truth: cluster sizes, the species clusters hold,
// coverage of every species and identifiers that are not where they should be.
#pragma once

#include <vector>

#include "common/types.h"
#include "eval/cluster_list.h"
#include "eval/eval_nodes.h"

// Clusters of one size. bySpeciesHeld[k] counts those holding nodes of exactly k species
// (k = 0 .. species count; 0 when every node is outside the data); empty without data.
struct SizeRow {
  int size = 0;
  int clusters = 0;
  VecInt bySpeciesHeld;
};

struct ClusterStats {
  int clusters = 0;
  long long memberships = 0;  // identifiers over all clusters
  int distinctNodes = 0;
  int minSize = 0, maxSize = 0;
  double meanSize = 0.0;       // 0 without clusters
  std::vector<SizeRow> sizes;  // every size that occurs, increasing

  // With data only (empty or zero without).
  VecInt bySpeciesHeld;         // [k]: clusters holding nodes of exactly k species
  int withRepeatedSpecies = 0;  // clusters holding two or more nodes of one species
  VecInt speciesNodes;          // per species: its nodes in the data
  VecInt speciesCovered;        // per species: those in at least one cluster
  int unknownNodes = 0;         // distinct identifiers of the cluster file outside the data
  VecStr unknownExamples;       // the first few, in file order, as "<id> (line <n>)"

  int inSeveralClusters = 0;  // distinct identifiers in more than one cluster
  VecStr inSeveralExamples;   // the first few, as "<id> (lines <a>, <b>)"
};

// The number of species of the data that `cluster` holds nodes of.
int speciesHeld(const EvalNodes& nodes, const VecInt& cluster, VecInt& scratch);

// Fills `stats` from the clusters of `list`.
void measureClusters(const EvalNodes& nodes, const ClusterList& list, ClusterStats& stats);
