// One evaluation: the inputs named on the command line, read and measured.
#pragma once

#include "common/types.h"
#include "eval/alignment_graph.h"
#include "eval/annotations.h"
#include "eval/cluster_compare.h"
#include "eval/cluster_evidence.h"
#include "eval/cluster_list.h"
#include "eval/cluster_measures.h"
#include "eval/eval_nodes.h"
#include "eval/eval_options.h"
#include "eval/go_annotations.h"
#include "eval/go_measures.h"
#include "eval/go_ontology.h"
#include "eval/member_names.h"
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
  // With the data: the evidence of every cluster, and which ones the exports write.
  std::vector<ClusterEvidence> evidence;
  int keptClusters = 0;
  MemberNames names;
  // With --go-annotations and --go-ontology: the Gene Ontology measures (of the other file
  // too with --compare).
  bool hasGo = false;
  GoOntology ontology;
  GoAnnotations goAnnotations;
  GoProfile goProfile;
  GoResult go;
  GoResult otherGo;
  VecInt goNamedBySpecies;  // per species: clustered proteins a GAF line names
  VecStr warnings;          // inputs that seem not to meet the clusters
};

// Reads the data (when given), the cluster file, the other cluster file and the annotations
// (each when given), in that order, and measures. Stops naming the file on unusable input.
void evaluate(const EvalOptions& options, Evaluation& result);

// Whether the exports write cluster `c` (the selection keeps it).
bool clusterKept(const Evaluation& result, std::size_t c);

// The notes a report ends with: which measures are skipped and why.
VecStr evaluationNotes(const Evaluation& result);
