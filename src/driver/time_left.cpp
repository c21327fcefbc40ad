#include "driver/time_left.h"

#include <algorithm>
#include <cstddef>

namespace {
// A pair that idle threads help goes at about this share of their number times the speed of
// one thread (1.7 times on two threads, bench/README.md).
constexpr double kHelpedShare = 0.85;

struct RankWork {
  double start = 0.0;  // its first pair's start
  bool started = false;
  double aside = 0.0;    // thread seconds not measured: first iterations, iterations under way
  double done = 0.0;     // work measured: iterations past the first of each pair
  double left = 0.0;     // work still to do
  double longest = 0.0;  // of the pair with the most still to do
};
}  // namespace

double pairSecondsLeft(const PairPlan& plan, const std::vector<TaskLook>& tasks, double now) {
  std::vector<RankWork> ranks(static_cast<std::size_t>(std::max(plan.ranks, 1)));
  for (std::size_t t = 0; t < tasks.size() && t < plan.costs.size(); ++t) {
    const TaskLook& task = tasks[t];
    if (task.state == TaskState::loaded) continue;
    RankWork& r = ranks[static_cast<std::size_t>(plan.rankOf[t])];
    const double cost = static_cast<double>(plan.costs[t]);
    int finished = 0;
    if (task.state == TaskState::done) {
      finished = plan.K;
      r.aside += task.firstIteration - task.began;
    } else if (task.state == TaskState::running) {
      finished = std::min(task.iterations, plan.K);
      r.aside += finished == 0 ? now - task.began
                               : (task.firstIteration - task.began) + (now - task.lastIteration);
    }
    if (task.state != TaskState::waiting && (!r.started || task.began < r.start)) {
      r.start = task.began;
      r.started = true;
    }
    if (finished > 1) r.done += cost * (finished - 1);
    r.left += cost * (plan.K - finished);
    r.longest = std::max(r.longest, cost * (plan.K - finished));
  }
  const double threads = std::max(plan.threads, 1);
  auto paceOf = [&](const RankWork& r) {
    return std::max(0.0, threads * (now - r.start) - r.aside) / r.done;
  };
  double paceSum = 0.0;
  int paced = 0;
  for (const RankWork& r : ranks)
    if (r.done > 0.0) {
      paceSum += paceOf(r);
      ++paced;
    }
  if (paced == 0) return -1.0;
  double left = 0.0;
  for (const RankWork& r : ranks) {
    const double pace = r.done > 0.0 ? paceOf(r) : paceSum / paced;
    // The threads share the work; the longest pair, helped by them all, bounds it from below.
    left = std::max(
        {left, r.left * pace / threads, r.longest * pace / std::max(1.0, kHelpedShare * threads)});
  }
  return left;
}
