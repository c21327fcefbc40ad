// A task on its thread and the source of the tasks' scores: a task the source holds is taken
// as computed, every other one is computed and offered to the source with its prior.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/pair_table.h"
#include "matchscore/engine/pair_iteration.h"
#include "matchscore/ranks/rank_deal.h"
#include "matchscore/work/pair_source.h"
#include "matchscore/work/task_matrices.h"
#include "random_family.h"
#include "test_support.h"

using testing::HasSubstr;
using testing::Not;

namespace {
TaskScores copyOf(const TaskScores& s) {
  TaskScores c;
  c.colStart = s.colStart;
  c.count = s.count;
  c.rows = BigBuffer(s.count * sizeof(std::uint32_t));
  c.values = BigBuffer(s.count * sizeof(double));
  if (s.count > 0) {
    std::memcpy(c.rows.as<char>(), s.rows.as<char>(), s.count * sizeof(std::uint32_t));
    std::memcpy(c.values.as<char>(), s.values.as<char>(), s.count * sizeof(double));
  }
  return c;
}

std::string describePrior(const std::vector<matrix>& prior) {
  std::string out;
  for (const matrix& m : prior)
    out +=
        std::to_string(m.row) + "," + std::to_string(m.col) + "=" + std::to_string(m.value) + " ";
  return out;
}

std::string describeScores(const TaskScores& s) {
  std::string out = std::to_string(s.count) + ":";
  for (std::size_t e = 0; e < s.count; ++e)
    out += " " + std::to_string(s.rows.as<std::uint32_t>()[e]) + "=" +
           std::to_string(s.values.as<double>()[e]);
  for (std::size_t c : s.colStart) out += " " + std::to_string(c);
  return out;
}

// Holds the scores and priors of `held` tasks, and records what it is offered.
class FakeSource : public PairSource {
 public:
  std::map<int, TaskScores> held;
  std::map<int, std::vector<matrix>> heldPrior;
  std::map<int, std::string> offered;  // task -> its prior and scores, described
  std::map<int, TaskScores> offeredScores;
  std::vector<int> opened, asked;  // asked: the tasks holds was asked about
  int closedLoaded = -1, closedTasks = -1, loads = 0;

  void open(const std::vector<int>& tasks) override { opened = tasks; }
  bool load(int t, TaskScores& scores, std::vector<matrix>& prior, std::string&) override {
    ++loads;
    if (!held.count(t)) return false;
    scores = copyOf(held[t]);
    prior = heldPrior[t];
    return true;
  }
  bool holds(int t) override {
    asked.push_back(t);
    return held.count(t) > 0;
  }
  void offer(int t, const std::vector<matrix>& prior, const TaskScores& scores) override {
    std::lock_guard<std::mutex> hold(lock_);
    offered[t] = describePrior(prior) + "| " + describeScores(scores);
    offeredScores[t] = copyOf(scores);
  }
  void close(int loaded, int tasks) override {
    closedLoaded = loaded;
    closedTasks = tasks;
  }

 private:
  std::mutex lock_;
};

IterationSettings settings(int threads) {
  IterationSettings s;
  s.K = 5;
  s.alpha = 0.6;
  s.maxveclen = 150;
  s.threads = threads;
  return s;
}

// Runs in a fresh working folder with a Temp folder, returning to the one before.
template <typename Call>
Console inTempFolder(const std::string& dir, Call&& call) {
  char before[4096];
  EXPECT_NE(getcwd(before, sizeof before), nullptr);
  mkdir((dir + "/Temp").c_str(), 0777);
  EXPECT_EQ(chdir(dir.c_str()), 0);
  const Console c = captureConsole(call);
  EXPECT_EQ(chdir(before), 0);
  return c;
}
}  // namespace

TEST(PairTask, ComputedTasksAreOfferedWithTheirPriorAndHeldOnesAreNotComputed) {
  const Family f = randomFamily(21);
  ASSERT_EQ(f.workList.size(), 3u);
  const std::string first = scratchDir(), second = scratchDir();
  FakeSource recorder;
  PairTable computed;
  inTempFolder(first, [&] {
    computeMatchScores(settings(2), f.spList, f.idList, f.workList, f.blastscoreList, recorder,
                       computed);
  });
  EXPECT_EQ(recorder.opened, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(recorder.closedLoaded, 0);
  EXPECT_EQ(recorder.closedTasks, 3);
  ASSERT_EQ(recorder.offered.size(), 3u);
  // Each offer carries the task's own prior entries, as collectPrior gives them.
  VecInt pos1(f.idList.size(), 0), pos2(f.idList.size(), 0);
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    std::vector<matrix> prior;
    collectPrior(f.workList[static_cast<std::size_t>(t)], f.blastscoreList, pos1, pos2, prior);
    EXPECT_EQ(recorder.offered[t].substr(0, recorder.offered[t].find("| ")), describePrior(prior));
  }

  // Task 1 held (with a prior of its own, which only its Temp file shows); a Last file of an
  // earlier run is in the way.
  FakeSource holder;
  holder.held[1] = copyOf(recorder.offeredScores[1]);
  holder.heldPrior[1] = {matrix{0, 0, 0.25}, matrix{2, 1, 0.5}};
  writeFile(second + "/Temp", "Last_1.txt", "earlier\n");
  PairTable mixed;
  const Console c = inTempFolder(second, [&] {
    computeMatchScores(settings(2), f.spList, f.idList, f.workList, f.blastscoreList, holder,
                       mixed);
  });
  EXPECT_THAT(c.out, Not(HasSubstr("Computing Task ...No. 1\n")));
  EXPECT_THAT(c.out, HasSubstr("Computing Task ...No. 0\n"));
  EXPECT_THAT(c.out, HasSubstr("Computing Task ...No. 2\n"));
  EXPECT_EQ(holder.offered.count(1), 0u);
  EXPECT_EQ(holder.offered[0], recorder.offered[0]);
  EXPECT_EQ(holder.offered[2], recorder.offered[2]);
  EXPECT_EQ(holder.closedLoaded, 1);
  EXPECT_EQ(readFile(second + "/Temp/H0_1.txt"), "0 0 0.25\n2 1 0.5\n");
  EXPECT_EQ(filesIn(second + "/Temp").find("Last_1.txt"), std::string::npos);
  EXPECT_EQ(readFile(second + "/Temp/H0_0.txt"), readFile(first + "/Temp/H0_0.txt"));
  EXPECT_EQ(describeTable(mixed), describeTable(computed));
}

// A job (--job I/N) computes the tasks the deal gives it, passes over those its source holds,
// offers each computed task's scores as the whole run does and keeps none of them.
TEST(PairTask, AJobComputesItsShareIntoTheSourceAndKeepsNoScores) {
  const Family f = randomFamily(33, {12, 20, 9, 16});
  ASSERT_EQ(f.workList.size(), 6u);
  FakeSource whole;
  PairTable table;
  inTempFolder(scratchDir(), [&] {
    computeMatchScores(settings(2), f.spList, f.idList, f.workList, f.blastscoreList, whole, table);
  });
  ASSERT_EQ(whole.offered.size(), 6u);
  std::vector<int> everyTask;
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    const std::vector<int> mine = tasksOfRank(f.workList, j, 3);
    ASSERT_FALSE(mine.empty());
    FakeSource source;
    source.held[mine[0]] = copyOf(whole.offeredScores[mine[0]]);  // stored by an earlier try
    IterationSettings job = settings(2);
    job.job = JobShare{j, 3};
    PairTable none;
    const Console c = inTempFolder(scratchDir(), [&] {
      computeMatchScores(job, f.spList, f.idList, f.workList, f.blastscoreList, source, none);
    });
    EXPECT_EQ(source.opened, mine);
    EXPECT_EQ(source.asked, mine);
    EXPECT_EQ(source.loads, 0);
    EXPECT_EQ(source.offered.count(mine[0]), 0u);
    EXPECT_THAT(c.out, Not(HasSubstr("Computing Task ...No. " + std::to_string(mine[0]) + "\n")));
    EXPECT_EQ(source.offered.size(), mine.size() - 1);
    for (const auto& [t, offer] : source.offered) {
      EXPECT_NE(std::find(mine.begin(), mine.end(), t), mine.end()) << t;
      EXPECT_EQ(offer, whole.offered[t]) << t;
    }
    EXPECT_EQ(source.closedLoaded, 1);
    EXPECT_EQ(source.closedTasks, static_cast<int>(mine.size()));
    EXPECT_TRUE(none.entries.empty());
    everyTask.insert(everyTask.end(), mine.begin(), mine.end());
  }
  std::sort(everyTask.begin(), everyTask.end());
  EXPECT_EQ(everyTask, (std::vector<int>{0, 1, 2, 3, 4, 5}));  // each task in one job
}
