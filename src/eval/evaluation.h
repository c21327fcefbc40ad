// One evaluation: the inputs named on the command line, read and measured.
#pragma once

#include "common/types.h"
#include "eval/alignment_graph.h"
#include "eval/annotations.h"
#include "eval/cluster_compare.h"
#include "eval/cluster_list.h"
#include "eval/cluster_measures.h"
#include "eval/eval_nodes.h"
#include "eval/eval_options.h"
#include "eval/similarity_support.h"
#include "eval/truth_measures.h"

struct Evaluation {
  EvalOptions options;
  EvalNodes nodes;
  ClusterList list;
  ClusterStats stats;
  bool hasTruth = false;
  Annotations truth;
  TruthStats truthStats;
  // With data: the alignment graph and the measures that need no truth set.
  AlignmentGraph graph;
  ConservationStats conservation;
  SimilaritySupport similarity;
  // With --compare: the other cluster file, what it holds and how far the two agree.
  bool hasCompare = false;
  ClusterList other;
  ClusterStats otherStats;
  CompareStats compare;
};

// Reads the data (when given), the cluster file, the other cluster file and the annotations
// (each when given), in that order, and measures. Stops naming the file on unusable input.
void evaluate(const EvalOptions& options, Evaluation& result);

// The notes a report ends with: which measures are skipped and why.
VecStr evaluationNotes(const Evaluation& result);
