// A task's memory: the refusals before any work, what a task's prior counts towards its need,
// and the --maxveclen that a memory stop suggests, which must indeed fit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "matchscore/work/task_inputs.h"
#include "matchscore/work/task_memory.h"
#include "test_support.h"

using testing::ExitedWithCode;

namespace {
worklist taskOf(int sp1, int sp2, int n1, int n2) {
  worklist w;
  w.sp1 = sp1;
  w.sp2 = sp2;
  w.numNodes1 = n1;
  w.numNodes2 = n2;
  return w;
}
}  // namespace

TEST(TaskMemoryDeathTest, RefusalsBeforeAnyWorkNameThePair) {
  const VecStr spList = {"A", "B", "C"};
  // 46340^2 is the last square below 2^31 node pairs.
  checkTaskSizes(spList, {taskOf(0, 1, 46340, 46340)});
  EXPECT_EXIT(checkTaskSizes(spList, {taskOf(0, 1, 3, 3), taskOf(1, 2, 50000, 50000)}),
              ExitedWithCode(1),
              testing::Eq("Error: species B (50000 nodes) and C (50000 nodes): 2500000000 node "
                          "pairs reach 2^31, more than one task can hold\n"));
  const std::vector<worklist> work = {taskOf(0, 1, 10, 20), taskOf(0, 2, 10, 30)};
  const std::vector<std::uint64_t> needs = {std::uint64_t{3} << 20, std::uint64_t{5} << 20};
  checkTasksFit(spList, work, {0}, needs, std::uint64_t{4} << 20);  // only this rank's tasks
  EXPECT_EXIT(checkTasksFit(spList, work, {0, 1}, needs, std::uint64_t{4} << 20), ExitedWithCode(1),
              testing::Eq("Error: species A (10 nodes) and C (30 nodes): computing their match "
                          "scores needs 5.0 MiB of memory, but only 4.0 MiB is available\n"));
}

// Only the similarity records between a task's own two species enter its prior.
TEST(TaskMemory, APriorCountsOnlyTheRecordsBetweenItsTwoSpecies) {
  std::vector<worklist> work = {taskOf(0, 1, 2, 2), taskOf(0, 2, 2, 1), taskOf(1, 2, 2, 1)};
  work[0].idxList1 = work[1].idxList1 = {0, 1};  // A: nodes 0, 1
  work[0].idxList2 = work[2].idxList1 = {2, 3};  // B: nodes 2, 3
  work[1].idxList2 = work[2].idxList2 = {4};     // C: node 4
  for (worklist& w : work) {
    w.adjList1.resize(static_cast<std::size_t>(w.numNodes1));
    w.adjList2.resize(static_cast<std::size_t>(w.numNodes2));
  }
  const std::vector<std::uint64_t> none = taskMemoryNeeds(work, {}, 5);
  // Within A, A with C, B with C: nothing for the pair A, B.
  const std::vector<blastscore> others = {{0, 1, 1.0}, {0, 4, 1.0}, {3, 4, 1.0}};
  const std::vector<std::uint64_t> withOthers = taskMemoryNeeds(work, others, 5);
  EXPECT_EQ(withOthers[0], none[0]);
  EXPECT_GT(withOthers[1], none[1]);
  EXPECT_GT(withOthers[2], none[2]);
  std::vector<blastscore> between = others;
  between.push_back({1, 2, 1.0});
  between.push_back({0, 3, 1.0});
  const std::vector<std::uint64_t> withBetween = taskMemoryNeeds(work, between, 5);
  EXPECT_GT(withBetween[0], none[0]);
  EXPECT_EQ(withBetween[1], withOthers[1]);
  // A prior holds at most one entry a node pair: more records add nothing.
  between.push_back({1, 3, 1.0});
  between.push_back({0, 2, 1.0});
  const std::uint64_t full = taskMemoryNeeds(work, between, 5)[0];
  between.push_back({0, 2, 2.0});
  EXPECT_EQ(taskMemoryNeeds(work, between, 5)[0], full);
}

// A stop suggests a --maxveclen; with it, the same projection fits the same budget.
TEST(TaskMemory, TheSuggestedMaxveclenFits) {
  const VecStr spList = {"A", "B", "C", "D"};
  std::vector<worklist> work;
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) work.push_back(taskOf(a, b, 300 + 50 * a, 400 + 20 * b));
  const std::vector<std::uint64_t> needs(work.size(), std::uint64_t{1} << 20);
  for (const bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    IterationSettings s;
    s.reverse = reverse;
    const TaskInputs inputs{s, spList, work, {}, needs};
    const std::uint64_t budget = std::uint64_t{6} << 20;
    KeptScores kept(work.size());
    // The first task kept every node pair: the family cannot fit without a limit.
    const std::size_t all = 300 * 420;
    const std::string stop = scoresOverBudget(inputs, kept, budget, 0, all);
    const std::string opening =
        "; keep fewer scores per species pair with --maxveclen (for "
        "example --maxveclen ";
    const std::size_t at = stop.find(opening);
    ASSERT_NE(at, std::string::npos) << stop;
    const int suggested = std::stoi(stop.substr(at + opening.size()));
    EXPECT_EQ(stop.substr(at), keepFewerScores(inputs, budget));

    IterationSettings limited = s;
    limited.maxveclen = suggested;
    const TaskInputs fewer{limited, spList, work, {}, needs};
    KeptScores again(work.size());
    EXPECT_EQ(scoresOverBudget(fewer, again, budget, 0, static_cast<std::size_t>(suggested) + 1),
              "");
  }
}

// The memory a scheduler is asked for leaves the run the budget it plans with, and not a
// mebibyte more than it must.
TEST(TaskMemory, TheMemoryForABudgetGivesThatBudget) {
  for (const std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{1} << 20,
                                     std::uint64_t{3} << 30, std::uint64_t{700} << 30}) {
    SCOPED_TRACE(budget);
    const std::uint64_t memory = memoryForBudget(budget);
    EXPECT_GE(budgetOf(memory), budget);
    if (budget > 0) {
      EXPECT_LT(budgetOf(memory - (std::uint64_t{1} << 20)), budget);
    }
  }
}

// A run that loads every pair holds each pair's kept scores as the task keeps them (12 bytes a
// score, 8 a first-species node and one more) and in the table (16 bytes a score); the reverse
// clustering gathers beside it the scores keyed towards one species, the most of them.
TEST(TaskMemory, KeptScoresAreBoundedByTheNodePairsOrMaxveclen) {
  const std::vector<worklist> work = {taskOf(0, 1, 10, 20), taskOf(0, 2, 10, 30),
                                      taskOf(1, 2, 20, 30)};
  const std::uint64_t columns = 8 * (11 + 11 + 21);
  // 200 + 300 + 600 node pairs; towards C, 300 + 600.
  EXPECT_EQ(keptScoresBound(work, -1, false), 12 * 1100 + columns + 16 * 1100);
  EXPECT_EQ(keptScoresBound(work, -1, true), 12 * 1100 + columns + 16 * (1100 + 900));
  // At most 250 + 1 scores a pair: 200, 251 and 251.
  EXPECT_EQ(keptScoresBound(work, 250, false), 12 * 702 + columns + 16 * 702);
}
