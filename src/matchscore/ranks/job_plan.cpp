/*
 * Lays out a run in N jobs: each task goes to the job ranksOfTasks gives it, as if the jobs were
 * ranks. A job's memory is the held bytes plus the budget that fits its largest task's need; the
 * final run's two figures use the bound on all tasks' kept scores, without and with reverse.
 */
#include "matchscore/ranks/job_plan.h"

#include <algorithm>
#include <cstddef>

#include "matchscore/ranks/rank_deal.h"
#include "matchscore/work/task_memory.h"

DealPlan planJobs(const std::vector<worklist>& workList,
                  const std::vector<blastscore>& blastscoreList, std::size_t nodeCount,
                  int maxveclen, int jobs, std::uint64_t heldBytes) {
  const std::vector<std::uint64_t> needs = taskMemoryNeeds(workList, blastscoreList, nodeCount);
  const std::vector<int> jobOf = ranksOfTasks(workList, jobs);
  DealPlan plan;
  plan.jobs.resize(static_cast<std::size_t>(jobs));
  // A job dealt no task keeps 0 here and gets heldBytes plus memoryForBudget(0).
  std::vector<std::uint64_t> largest(plan.jobs.size(), 0);
  for (std::size_t t = 0; t < workList.size(); ++t) {
    const std::size_t j = static_cast<std::size_t>(jobOf[t]);
    plan.jobs[j].tasks.push_back(static_cast<int>(t));
    largest[j] = std::max(largest[j], needs[t]);
  }
  for (std::size_t j = 0; j < plan.jobs.size(); ++j)
    plan.jobs[j].memory = heldBytes + memoryForBudget(largest[j]);
  plan.finalMemory = heldBytes + memoryForBudget(keptScoresBound(workList, maxveclen, false));
  plan.finalReverseMemory = heldBytes + memoryForBudget(keptScoresBound(workList, maxveclen, true));
  return plan;
}
