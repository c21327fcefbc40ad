#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "matchscore/ranks/rank_deal.h"
#include "work_of.h"

using testing::ElementsAre;
using testing::IsEmpty;

TEST(RankDeal, CostsCountTheStepsMultiplyAddsAndItsNodePairs) {
  // 3 x 2 nodes, 4 and 2 neighbour entries: 3 * 2 + 2 * 4 multiply-adds and 6 node pairs.
  std::vector<worklist> work(1);
  work[0].numNodes1 = 3;
  work[0].numNodes2 = 2;
  work[0].adjList1 = {{1, 2}, {0}, {0}};
  work[0].adjList2 = {{1}, {0}};
  EXPECT_THAT(taskCosts(work), ElementsAre(3 * 2 + 2 * 4 + kCellCost * 6));
}

TEST(RankDeal, LargestPairsGoFirstToTheLeastLoadedRank) {
  // Pair costs (in node pairs) 16, 56, 24, 14, 6, 21: 56 to rank 0, then 24, 21 and 16 to rank
  // 1 (24 + 21 = 45 < 56), 14 to rank 0 and 6 to rank 1: 70 against 67, where task t mod 2
  // gives 46 against 91.
  const std::vector<worklist> work = workOf({8, 2, 7, 3});
  EXPECT_THAT(ranksOfTasks(work, 2), ElementsAre(1, 0, 1, 0, 1, 1));
  EXPECT_THAT(tasksOfRank(work, 0, 2), ElementsAre(1, 3));
  EXPECT_THAT(tasksOfRank(work, 1, 2), ElementsAre(0, 2, 4, 5));
  // Degrees weigh in: with 10 neighbours a node, every pair costs 28 per node pair.
  EXPECT_EQ(ranksOfTasks(workOf({8, 2, 7, 3}, 10), 2), ranksOfTasks(work, 2));
  // Equal costs go in task order, ties to the lowest rank.
  EXPECT_THAT(ranksOfTasks(workOf({4, 4, 4}), 2), ElementsAre(0, 1, 0));
  EXPECT_THAT(tasksOfRank(workOf({4, 4, 4}), 1, 1), IsEmpty());
  EXPECT_THAT(tasksOfRank(workOf({4, 4, 4}), 0, 1), ElementsAre(0, 1, 2));
}

TEST(RankDeal, EveryTaskGoesToExactlyOneRank) {
  const std::vector<worklist> work = workOf({5, 40, 3, 17, 9});  // 10 tasks
  for (int ranks = 1; ranks <= 12; ++ranks) {
    SCOPED_TRACE(ranks);
    std::vector<int> dealt(work.size(), 0);
    for (int r = 0; r < ranks; ++r)
      for (int t : tasksOfRank(work, r, ranks)) ++dealt[static_cast<std::size_t>(t)];
    EXPECT_EQ(dealt, std::vector<int>(work.size(), 1));
  }
  EXPECT_THAT(tasksOfRank(work, 11, 12), IsEmpty());  // more ranks than tasks
}
