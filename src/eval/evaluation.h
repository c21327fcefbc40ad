// One evaluation: the inputs named on the command line, read and measured.
#pragma once

#include "common/types.h"
#include "eval/annotations.h"
#include "eval/cluster_list.h"
#include "eval/cluster_measures.h"
#include "eval/eval_nodes.h"
#include "eval/eval_options.h"
#include "eval/truth_measures.h"

struct Evaluation {
  EvalOptions options;
  EvalNodes nodes;
  ClusterList list;
  ClusterStats stats;
  bool hasTruth = false;
  Annotations truth;
  TruthStats truthStats;
};

// Reads the data (when given), the cluster file and the annotations (when given), in that
// order, and measures. Stops naming the file on unusable input.
void evaluate(const EvalOptions& options, Evaluation& result);

// The notes a report ends with: which measures are skipped and why.
VecStr evaluationNotes(const Evaluation& result);
