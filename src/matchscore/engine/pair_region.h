// What the threads of one rank's match-score computation share while they work through its
// species pairs (tasks), and what one thread holds for the task it runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <armadillo>

#include "common/ranks.h"
#include "common/types.h"
#include "matchscore/engine/task_board.h"
#include "matchscore/work/iteration_settings.h"
#include "matchscore/work/pair_source.h"
#include "matchscore/work/prior.h"
#include "matchscore/work/score_vector.h"
#include "matchscore/work/task_inputs.h"
#include "matchscore/work/task_memory.h"
#include "matchscore/work/worklist.h"

// Everything one thread needs for a task; reused from task to task.
struct PairWorkspace {
  arma::SpMat<double> A, At, B, H, X;
  VecInt pos1, pos2;
  std::vector<matrix> h0List;
  ScoreVector R;
  KeyFlags finalVecMembership;
  std::uint64_t reserved = 0;  // the running task's share of the budget
};

// The first task (in work-list order) whose prior sums to 0: the run stops after the batch in
// progress and names it.
struct EmptyPrior {
  std::atomic<bool> found{false};
  std::mutex lock;  // guards the two below
  int task = -1;
  bool hadEntries = false;  // and whether it had entries that cancel out
};

// What the tasks of the region share: what their computation reads, the board, and their
// bookkeeping. The inputs are read-only; the board, the kept scores and the empty prior have
// their own locks; task t alone writes scores[t] (on rank 0, the thread receiving the workers'
// scores writes those of their tasks).
struct PairRegion {
  TaskInputs inputs;
  TaskBoard board;
  // A job (--job) only fills its source: each task's scores are dropped once offered.
  const bool job;
  // Rank 0 builds the table from every task's scores, so it alone checks that they will fit.
  const bool buildsTable;
  std::vector<TaskScores> scores;
  KeptScores kept;
  EmptyPrior emptyPrior;
  PairSource& source;
  std::atomic<int> loaded{0};            // tasks the sources held (rank 0: of every rank)
  std::vector<std::string> workerNotes;  // rank 0's collector alone adds, read after it ends

  PairRegion(const IterationSettings& s, const VecStr& sp, const std::vector<worklist>& w,
             const std::vector<blastscore>& b, const std::vector<std::uint64_t>& m,
             std::uint64_t budget, PairSource& from)
      : inputs{s, sp, w, b, m},
        board(s.threads, budget),
        job(s.job.count > 0),
        buildsTable(rankIndex() == 0 && !job),
        scores(w.size()),
        kept(w.size()),
        source(from) {}
};

// Records the scores task t keeps and checks the family's projected scores against the budget
// (scoresOverBudget); false, after stopping the run, when they will not fit.
inline bool scoresWillFit(PairRegion& region, int t, std::size_t keptNow) {
  const std::string stop =
      scoresOverBudget(region.inputs, region.kept, region.board.budget(), t, keptNow);
  if (stop.empty()) return true;
  region.board.stop(stop);
  return false;
}

// Adds `count` scores to those gathered from the finished tasks; returns the new sum.
inline std::size_t gatherScores(PairRegion& region, std::size_t count) {
  std::lock_guard<std::mutex> hold(region.kept.lock);
  region.kept.gathered += count;
  return region.kept.gathered;
}
