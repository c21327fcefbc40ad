// The estimate of the pair stage's time left, on a fake clock: a family whose pairs differ
// tenfold and more in work is run in simulation, with pair times that follow what the
// benchmarks measure rather than the estimate's own cost model, and the estimate made as each
// pair ends is compared with the simulated time that was really left.
#include "driver/time_left.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "matchscore/ranks/rank_deal.h"
#include "matchscore/work/worklist.h"

namespace {

constexpr int kK = 20;

// A family of species of the given sizes with 5 interactions a protein, as the generated
// families have, and its work list (pairs i < j in order).
std::vector<worklist> family(const std::vector<int>& sizes) {
  std::vector<worklist> tasks;
  auto network = [](int n) { return VecVecInt(static_cast<std::size_t>(n), VecInt(10, 0)); };
  for (std::size_t i = 0; i < sizes.size(); ++i)
    for (std::size_t j = i + 1; j < sizes.size(); ++j) {
      worklist w;
      w.taskNo = static_cast<int>(tasks.size());
      w.sp1 = static_cast<int>(i);
      w.sp2 = static_cast<int>(j);
      w.numNodes1 = sizes[i];
      w.numNodes2 = sizes[j];
      w.adjList1 = network(sizes[i]);
      w.adjList2 = network(sizes[j]);
      tasks.push_back(std::move(w));
    }
  return tasks;
}

// Seconds of one thread for the parts of a pair, as bench/README.md measures them on the
// development machine: the dense step runs at 15.5 G multiply-adds a second while its panels
// fit the second-level cache (4,000 proteins) and falls to 9 G at 20,000; the first two
// iterations are sparse and cheaper; the first of a pair also converts the iterate (1.3 times
// a later one) and, on a thread's first pair, touches the fresh buffers (16 bytes a node pair
// at 1.8 s a GiB); the end of the pair takes 6 ns a node pair.
struct PairTimes {
  std::vector<double> iterations;  // seconds of each of the K iterations
  double end = 0.0;
};

PairTimes pairTimes(const worklist& w, bool firstOfThread) {
  const double n1 = w.numNodes1, n2 = w.numNodes2, cells = n1 * n2;
  const double terms = n1 * adjacencyEntries(w.adjList2) + n2 * adjacencyEntries(w.adjList1);
  const double largest = std::max(n1, n2);
  const double speed =
      largest <= 4000 ? 15.5e9 : 15.5e9 - (largest - 4000) / 16000 * (15.5e9 - 9e9);
  const double step = terms / speed + cells * 0.3e-9;
  PairTimes p;
  for (int k = 1; k <= kK; ++k) {
    double t = k <= 2 ? 0.3 * step : step;
    if (k == 3) t *= 1.3;
    if (k == 1 && firstOfThread) t += cells * 16 / (1 << 30) * 1.8;
    p.iterations.push_back(t);
  }
  p.end = cells * 6e-9;
  return p;
}

// One simulated task: its phases (K iterations, then its end) and how far it is.
struct Sim {
  PairTimes times;
  int phase = 0;        // the phase under way (K: the end)
  double workLeft = 0;  // seconds of one thread left of that phase
  TaskLook look;
  double ended = -1.0;
};

double phaseWork(const Sim& s, int phase) {
  return phase < kK ? s.times.iterations[static_cast<std::size_t>(phase)] : s.times.end;
}

// Runs the family on `ranks` ranks of `threads` threads each (pairs dealt as rank_deal.h
// deals them; on each rank, batches of one pair a thread in work-list order, a thread whose
// pair is done helping the pair still running, which then goes 1.7 times as fast, as measured
// for one pair on two threads). Calls `look(tasks, now)` at the end of every pair with the
// state of every task then; returns the time the last pair ended.
template <typename Look>
double simulate(const std::vector<worklist>& tasks, int ranks, int threads, Look look) {
  const std::vector<int> rankOf = ranksOfTasks(tasks, ranks);
  std::vector<Sim> sims(tasks.size());
  std::vector<std::vector<int>> queue(static_cast<std::size_t>(ranks));
  for (std::size_t t = 0; t < tasks.size(); ++t)
    queue[static_cast<std::size_t>(rankOf[t])].push_back(static_cast<int>(t));
  std::vector<std::size_t> next(static_cast<std::size_t>(ranks), 0);
  std::vector<std::vector<int>> batch(static_cast<std::size_t>(ranks));
  std::vector<int> pairsRun(static_cast<std::size_t>(ranks), 0);
  double now = 0.0;
  auto startBatch = [&](std::size_t r) {
    batch[r].clear();
    for (int k = 0; k < threads && next[r] < queue[r].size(); ++k) {
      const int t = queue[r][next[r]++];
      Sim& s = sims[static_cast<std::size_t>(t)];
      s.times = pairTimes(tasks[static_cast<std::size_t>(t)], pairsRun[r]++ < threads);
      s.workLeft = phaseWork(s, 0);
      s.look.state = TaskState::running;
      s.look.began = now;
      batch[r].push_back(t);
    }
  };
  for (std::size_t r = 0; r < queue.size(); ++r) startBatch(r);
  for (;;) {
    // Each running pair's speed: helped by the threads of its batch whose pairs are done.
    double step = INFINITY;
    std::vector<std::pair<int, double>> running;
    for (std::size_t r = 0; r < batch.size(); ++r) {
      int live = 0;
      for (int t : batch[r]) live += sims[static_cast<std::size_t>(t)].ended < 0;
      for (int t : batch[r]) {
        const Sim& s = sims[static_cast<std::size_t>(t)];
        if (s.ended >= 0) continue;
        const double speed = live < static_cast<int>(batch[r].size()) ? 1.7 : 1.0;
        running.emplace_back(t, speed);
        step = std::min(step, s.workLeft / speed);
      }
    }
    if (running.empty()) return now;
    now += step;
    bool pairEnded = false;
    for (const auto& [t, speed] : running) {
      Sim& s = sims[static_cast<std::size_t>(t)];
      s.workLeft -= step * speed;
      if (s.workLeft > 1e-12) continue;
      if (s.phase < kK) {
        s.look.iterations = s.phase + 1;
        s.look.lastIteration = now;
        if (s.phase == 0) s.look.firstIteration = now;
      }
      if (++s.phase <= kK) {
        s.workLeft = phaseWork(s, s.phase);
        continue;
      }
      s.look.state = TaskState::done;
      s.ended = now;
      pairEnded = true;
    }
    if (pairEnded) {
      std::vector<TaskLook> looks;
      for (const Sim& s : sims) looks.push_back(s.look);
      look(looks, now);
    }
    for (std::size_t r = 0; r < batch.size(); ++r) {
      const bool done = std::all_of(batch[r].begin(), batch[r].end(), [&](int t) {
        return sims[static_cast<std::size_t>(t)].ended >= 0;
      });
      if (done) startBatch(r);
    }
  }
}

TEST(TimeLeft, WithinAFactorOfTwoFromTheFirstPairOn) {
  const struct {
    const char* name;
    std::vector<int> sizes;
    int ranks, threads;
  } cases[] = {
      {"small pairs first, one thread", {2000, 2500, 8000, 7000, 6000, 5000}, 1, 1},
      {"small pairs first, two threads", {2000, 2500, 8000, 7000, 6000, 5000}, 1, 2},
      {"large pairs first, two threads", {8000, 7000, 6000, 5000, 2500, 2000}, 1, 2},
      {"two ranks of one thread", {2000, 2500, 8000, 7000, 6000, 5000}, 2, 1},
      {"three ranks of two threads", {8000, 2000, 7000, 3000, 6000, 4000, 5000, 2500}, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<worklist> tasks = family(c.sizes);
    PairPlan plan;
    plan.costs = taskCosts(tasks);
    plan.rankOf = ranksOfTasks(tasks, c.ranks);
    plan.ranks = c.ranks;
    plan.threads = c.threads;
    plan.K = kK;
    // The pairs really do differ: the largest pair's work is many times the smallest's.
    const auto [least, most] = std::minmax_element(plan.costs.begin(), plan.costs.end());
    ASSERT_GT(static_cast<double>(*most) / static_cast<double>(*least), 10.0);

    std::vector<std::pair<double, double>> estimates;  // (when, seconds left said)
    const double end =
        simulate(tasks, c.ranks, c.threads, [&](const std::vector<TaskLook>& looks, double now) {
          estimates.emplace_back(now, pairSecondsLeft(plan, looks, now));
        });
    ASSERT_EQ(estimates.size(), tasks.size());
    // After the first pair, what a user reads first: within a factor of 2 of the real time
    // left. After each later one, while more than a tenth of the stage is left (at the very end
    // the estimate is of one pair's last iterations), within a factor of 2.5.
    for (std::size_t i = 0; i + 1 < estimates.size(); ++i) {
      const auto [when, said] = estimates[i];
      const double real = end - when;
      SCOPED_TRACE("after pair " + std::to_string(i + 1) + ": said " + std::to_string(said) +
                   " s, really " + std::to_string(real) + " s");
      const double factor = i == 0 ? 2.0 : 2.5;
      if (i > 0 && real < end / 10) continue;
      EXPECT_GE(said, real / factor);
      EXPECT_LE(said, real * factor);
    }
    EXPECT_LT(estimates.back().second, 1e-9);  // nothing left at the end
  }
}

// Before a pair has finished an iteration past its first there is nothing to go on; the thread
// time since the start counts against the work done, less first iterations and iterations
// still running; a rank that has measured nothing goes at the mean pace of the others; pairs
// from the store cost nothing.
TEST(TimeLeft, WhatTheEstimateRestsOn) {
  PairPlan plan;
  plan.costs = {100, 100, 300};
  plan.rankOf = {0, 1, 1};
  plan.ranks = 2;
  plan.threads = 1;
  plan.K = 10;
  auto look = [](TaskState state, int iterations, double began, double first, double last) {
    TaskLook l;
    l.state = state;
    l.iterations = iterations;
    l.began = began;
    l.firstIteration = first;
    l.lastIteration = last;
    return l;
  };
  std::vector<TaskLook> looks(3);
  EXPECT_LT(pairSecondsLeft(plan, looks, 5.0), 0.0);
  looks[0] = look(TaskState::running, 1, 0.0, 4.0, 4.0);
  EXPECT_LT(pairSecondsLeft(plan, looks, 5.0), 0.0);
  // Rank 0: its first iteration took 4 s, the next 5 (500) 10 s: 0.02 s each; 2 s into the
  // seventh. Rank 1 has 4000 left at that pace: 80 s.
  looks[0] = look(TaskState::running, 6, 0.0, 4.0, 14.0);
  EXPECT_DOUBLE_EQ(pairSecondsLeft(plan, looks, 16.0), 80.0);
  // Rank 1's second pair from the store: 1000 left.
  looks[2] = look(TaskState::loaded, 0, 0.0, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(pairSecondsLeft(plan, looks, 16.0), 20.0);
  // Rank 1's pair done: rank 0's 400 left at 0.02 s each.
  looks[1] = look(TaskState::done, 10, 6.0, 7.0, 9.0);
  EXPECT_DOUBLE_EQ(pairSecondsLeft(plan, looks, 16.0), 8.0);
  // Two threads share a rank's work, and the longest pair, helped, bounds it.
  plan.threads = 2;
  plan.rankOf = {0, 0, 0};
  plan.ranks = 1;
  looks[0] = look(TaskState::running, 6, 0.0, 4.0, 14.0);
  looks[1] = look(TaskState::running, 1, 0.0, 16.0, 16.0);  // the other thread's first
  looks[2] = look(TaskState::waiting, 0, 0.0, 0.0, 0.0);
  // 2 x 16 thread seconds, less 4 + 16 of first iterations and 2 under way: 10 s for 500.
  EXPECT_DOUBLE_EQ(pairSecondsLeft(plan, looks, 16.0), (400 + 900 + 3000) * 0.02 / 2);
  looks[0] = look(TaskState::done, 10, 0.0, 4.0, 22.0);
  looks[1] = look(TaskState::done, 10, 0.0, 16.0, 22.0);
  // 2 x 22 - 4 - 16 = 24 s for 900 + 900; 3000 left, alone on both threads at 85 %.
  EXPECT_DOUBLE_EQ(pairSecondsLeft(plan, looks, 22.0), 3000 * (24.0 / 1800) / 1.7);
}

}  // namespace
