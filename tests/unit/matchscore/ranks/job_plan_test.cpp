// The plan of independent jobs: each job takes the ranks' deal of the pairs and asks for the
// memory of its largest pair; the final run asks for every pair's kept scores.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "matchscore/ranks/job_plan.h"
#include "matchscore/ranks/rank_deal.h"
#include "matchscore/work/task_memory.h"
#include "work_of.h"

using testing::IsEmpty;

TEST(JobPlan, JobsTakeTheRanksDealAndAskForTheirLargestPair) {
  const std::vector<worklist> work = workOf({500, 400, 300, 200, 100}, 3);
  const std::vector<std::uint64_t> needs = taskMemoryNeeds(work, {}, 0);
  const std::uint64_t held = 12345;
  const DealPlan plan = planJobs(work, {}, 0, -1, 3, held);
  ASSERT_EQ(plan.jobs.size(), 3u);
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    const std::vector<int>& tasks = plan.jobs[static_cast<std::size_t>(j)].tasks;
    EXPECT_EQ(tasks, tasksOfRank(work, j, 3));
    std::uint64_t largest = 0;
    for (int t : tasks) largest = std::max(largest, needs[static_cast<std::size_t>(t)]);
    EXPECT_EQ(plan.jobs[static_cast<std::size_t>(j)].memory, held + memoryForBudget(largest));
  }
  EXPECT_EQ(plan.finalMemory, held + memoryForBudget(keptScoresBound(work, -1, false)));
  EXPECT_EQ(plan.finalReverseMemory, held + memoryForBudget(keptScoresBound(work, -1, true)));
  EXPECT_GT(plan.finalReverseMemory, plan.finalMemory);
  // --maxveclen bounds what the final run keeps, not what a job computes with.
  const DealPlan pruned = planJobs(work, {}, 0, 999, 3, held);
  EXPECT_LT(pruned.finalMemory, plan.finalMemory);
  EXPECT_EQ(pruned.jobs[0].memory, plan.jobs[0].memory);

  // More jobs than pairs: the jobs beyond them compute nothing and ask for the run alone.
  const DealPlan wide = planJobs(workOf({30, 20}, 2), {}, 0, -1, 3, held);
  EXPECT_EQ(wide.jobs[0].tasks, std::vector<int>{0});
  EXPECT_THAT(wide.jobs[1].tasks, IsEmpty());
  EXPECT_EQ(wide.jobs[2].memory, held + memoryForBudget(0));
}
