// The stages of a run over one record of everything the run holds. The driver runs them in
// order; the benchmarks run the same functions and time them one by one. Each stage writes its
// console lines and trace flags and names itself for the out-of-memory message.
#pragma once

#include <string>
#include <vector>

#include "common/pair_table.h"
#include "common/types.h"
#include "driver/options.h"
#include "input/node_registry.h"
#include "matchscore/work/iteration_settings.h"
#include "matchscore/work/prior.h"
#include "matchscore/work/worklist.h"

struct RunState {
  RunOptions options;
  // Loading: identifiers in first-seen order, tables keyed by load numbers.
  VecStr spList;
  NodeRegistry nodes;
  PairTable blastScores, intxns;
  // Indexing: every later stage addresses nodes by their dense index.
  VecStr idList;
  StrHash2Int id2idx;
  VecInt idx2sp;
  // The work list and the normalized similarity scores.
  std::vector<worklist> workList;
  VecInt numberTable;
  std::vector<VecVecInt> adjTables;
  std::vector<blastscore> blastscoreList;
  PriorBests priorBests;  // with the pair store only
  PairTable matchScores;
};

// Parses the command line into `options` (see getoptions) and writes the summary of every
// setting.
void readRunOptions(int argc, char** argv, RunOptions& options);

// The match-score file a run writes: "<prefix>_match-score.txt".
std::string scoreFileName(const RunOptions& options);

// Whether the run ends with the match-score and cluster files: not a job (--job), which only
// fills the pair store, nor the deal (--deal), which only plans.
bool writesClusters(const RunOptions& options);

// Stops the run before any work on a null cluster file name, a thread count the system cannot
// start, a match-score or cluster file that cannot be created (when the run writes them), a log
// that cannot be opened, or a pair store folder that cannot be used (created when missing; not
// used when the scores come from a file, nor by the deal). Starts what shows the run's
// progress (run_progress.h), but for the deal. Then removes what killed runs left where this
// one writes (common/leftovers.h), naming each; the deal, which writes nothing, leaves them.
void checkRunStart(const RunOptions& options);

// The species and identifiers, with the similarity scores and interactions unless the match
// scores come from a file.
void loadData(RunState& state);

// Stops the run when a star file the reverse mode will write cannot be created (those
// --readstar will read are not written; a job and the deal write none).
void checkStarFiles(const RunState& state);

void indexData(RunState& state);

// The work list and the Temp files that describe it (not for the deal).
void buildWork(RunState& state);

// The similarity scores normalized for the prior (and, for the pair store, every protein's best
// score), then the "----- Computing -----" line (not for the deal).
void normalizeSimilarities(RunState& state);

// The iteration's settings from the run's options.
IterationSettings iterationSettings(const RunState& state);

void computeScores(RunState& state);
void writeScores(RunState& state);
void readScores(RunState& state);

// The match scores: read from the given file, or computed and written (a job computes its
// share into the pair store and writes no file).
void obtainScores(RunState& state);

// The deal (--deal N) on standard output: a table with a line per job (its number, its count of
// species pairs, the memory it needs in bytes and as a size, its pairs) and two for the final
// run (default and reverse mode), with the memory the plan gives (ranks/job_plan.h), counting
// what this run holds now as what every run holds before its computation.
void printDeal(const RunState& state);

// The banner, then the clustering of the chosen mode, which writes the cluster file.
void clusterScores(RunState& state);
