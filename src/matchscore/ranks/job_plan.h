// The plan of a family's computation in N independent jobs (--job I/N, then one final run that
// loads every pair from the pair store): which species pairs each job computes, under the deal
// the MPI ranks use (rank_deal.h), and the memory each run needs, so that a scheduler can be
// asked for it before the jobs start.
#pragma once

#include <cstdint>
#include <vector>

#include "matchscore/work/prior.h"
#include "matchscore/work/worklist.h"

struct JobPlan {
  std::vector<int> tasks;    // positions in the work list, in work-list order
  std::uint64_t memory = 0;  // bytes: what the run holds, and a budget for its largest task
};

struct DealPlan {
  std::vector<JobPlan> jobs;
  // The final run, every pair loaded: default and reverse clustering.
  std::uint64_t finalMemory = 0, finalReverseMemory = 0;
};

// The plan for `jobs` jobs over workList. `heldBytes` is what a run holds before its
// computation starts (the loaded data); each figure adds to it the memory for which the run's
// budget (task_memory.h: systemBudget) fits a job's largest task, or the final run's kept scores
// of every task (keptScoresBound, under `maxveclen`). A job can run its tasks side by side on
// more memory; with this much it runs them one at a time, its other threads helping.
DealPlan planJobs(const std::vector<worklist>& workList,
                  const std::vector<blastscore>& blastscoreList, std::size_t nodeCount,
                  int maxveclen, int jobs, std::uint64_t heldBytes);
