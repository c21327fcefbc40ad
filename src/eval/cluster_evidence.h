// Evidence cluster by cluster, for a user who chooses which clusters to trust: its size and
// species, how many of its pairs of proteins of different species a similarity file links
// (and their mean normalized score), its conserved edges and, with the run's match-score file,
// the mean and the least match score between its members. The exports write the clusters that
// the selection keeps.
#pragma once

#include <string>
#include <vector>

#include "eval/alignment_graph.h"
#include "eval/cluster_list.h"
#include "eval/eval_nodes.h"

struct ClusterEvidence {
  int size = 0;
  int speciesHeld = 0;
  long long crossPairs = 0;      // pairs of members of different species
  long long linkedPairs = 0;     // of which a similarity file lists
  double meanLinkedScore = 0.0;  // their mean score over the file's highest; NaN without any
  int conservedEdges = 0;        // conserved edges of the alignment graph at the cluster
  double meanMatch = 0.0;        // over the cross pairs, a pair the file does not list counting 0;
  double leastMatch = 0.0;       // NaN without a match-score file or without cross pairs
  bool kept = true;              // selected for the exports
};

// linkedPairs / crossPairs; NaN without cross pairs.
double linkedShare(const ClusterEvidence& evidence);

// Fills `evidence` (one per cluster) from the data's similarity pairs and the alignment graph.
// A pair listed twice counts once, with its larger score; a score is normalized by the highest
// score of its species pair.
void measureClusterEvidence(const EvalNodes& nodes, const ClusterList& list, const DataLinks& links,
                            const AlignmentGraph& graph, std::vector<ClusterEvidence>& evidence);

// Reads the match-score file `file` ("id id score" lines, as tandrel writes it, each pair once;
// gzip read directly) and fills the match figures of `evidence`. Stops naming the file and the
// line when it cannot be read, a line is not two identifiers and a number, or an identifier is
// not in the data.
void readClusterMatchScores(const std::string& file, const EvalNodes& nodes,
                            const ClusterList& list, std::vector<ClusterEvidence>& evidence);

// Marks the clusters the exports write: a linked share of at least `leastLinked` (no bound when
// negative) and at least `leastConserved` conserved edges. Returns how many are kept.
int selectClusters(double leastLinked, int leastConserved, std::vector<ClusterEvidence>& evidence);
