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
#include "matchscore/iteration_settings.h"
#include "matchscore/pair_store.h"
#include "matchscore/prior.h"
#include "matchscore/score_vector.h"
#include "matchscore/task_board.h"
#include "matchscore/worklist.h"

// Everything one thread needs for a task; reused from task to task.
struct PairWorkspace {
  arma::SpMat<double> A, At, B, H, X;
  VecInt pos1, pos2;
  std::vector<matrix> h0List;
  ScoreVector R;
  KeyFlags finalVecMembership;
  PairDigest prior;            // of h0List, for the pair store
  std::uint64_t reserved = 0;  // the running task's share of the budget
};

// What the tasks of the region share. The inputs are read-only; the board and the score
// counts have their own locks; task t alone writes scores[t] (on rank 0, the thread receiving
// the workers' scores writes those of their tasks).
struct PairRegion {
  const IterationSettings& settings;
  const VecStr& spList;
  const std::vector<worklist>& workList;
  const std::vector<blastscore>& blastscoreList;
  const std::vector<std::uint64_t>& taskMemory;
  // Rank 0 builds the table from every task's scores, so it alone checks that they will fit.
  const bool buildsTable = rankIndex() == 0;
  TaskBoard board;
  std::vector<TaskScores> scores;
  std::mutex scoreLock;         // guards the two below
  std::vector<long long> kept;  // scores kept by each finished task, -1 before
  std::size_t gathered = 0;     // scores of all finished tasks
  std::atomic<bool> priorFailed{false};
  PairStore store;                       // store.dir empty: no store
  std::atomic<int> loaded{0};            // tasks loaded from the store (rank 0: of every rank)
  std::vector<std::string> workerNotes;  // rank 0's collector alone adds, read after it ends
  int firstEmptyPrior = -1;           // the first task (in work-list order) whose prior sums to 0
  bool emptyPriorHadEntries = false;  // and whether it had entries that cancel out

  PairRegion(const IterationSettings& s, const VecStr& sp, const std::vector<worklist>& w,
             const std::vector<blastscore>& b, const std::vector<std::uint64_t>& m,
             std::uint64_t budget)
      : settings(s),
        spList(sp),
        workList(w),
        blastscoreList(b),
        taskMemory(m),
        board(s.threads, budget),
        scores(w.size()),
        kept(w.size(), -1) {}
};

// "<first species> and <second species>".
inline std::string pairName(const PairRegion& region, const worklist& task) {
  return region.spList[static_cast<std::size_t>(task.sp1)] + " and " +
         region.spList[static_cast<std::size_t>(task.sp2)];
}
