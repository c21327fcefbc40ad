// The deal of a family's species pairs over ranks: the estimated cost of every pair (as the
// program estimates it), then for each rank count the busiest rank's share of the even load,
// 1.00 being a perfect deal, for the program's deal (largest first to the least loaded rank)
// and for the round-robin one (task t to rank t mod R). With --measured, a file of lines
// "TASK SECONDS" (the time each pair took alone, e.g. from a one-thread run), it also applies
// both deals to the measured times.
//
//   deal_plan DATA.IN [--ranks 2,3,4,8] [--measured FILE]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_args.h"
#include "common/types.h"
#include "driver/run_stages.h"
#include "matchscore/ranks/rank_deal.h"
#include "matchscore/work/worklist.h"

namespace {
// The busiest rank's load over the even share, with task t on rank rankOf[t].
double busiestShare(const std::vector<double>& cost, const std::vector<int>& rankOf, int ranks) {
  std::vector<double> load(static_cast<std::size_t>(ranks), 0.0);
  double total = 0;
  for (std::size_t t = 0; t < cost.size(); ++t) {
    load[static_cast<std::size_t>(rankOf[t])] += cost[t];
    total += cost[t];
  }
  double busiest = 0;
  for (double l : load) busiest = l > busiest ? l : busiest;
  return total > 0 ? busiest / (total / ranks) : 0.0;
}

std::vector<int> roundRobin(std::size_t tasks, int ranks) {
  std::vector<int> rankOf(tasks);
  for (std::size_t t = 0; t < tasks; ++t) rankOf[t] = static_cast<int>(t % ranks);
  return rankOf;
}
}  // namespace

int main(int argc, char** argv) {
  const BenchArgs args =
      parseBenchArgs(argc, argv, "usage: deal_plan DATA.IN [--ranks 2,3,4,8] [--measured FILE]\n",
                     1, 1, {"--ranks", "--measured"});
  std::vector<int> rankCounts;
  std::stringstream list(args.text("--ranks", "2,3,4,8"));
  for (std::string n; std::getline(list, n, ',');) rankCounts.push_back(std::atoi(n.c_str()));
  const std::string measuredFile = args.text("--measured", "");

  // The run's own loading and indexing; the work list without the Temp files and console
  // lines of the run's stage.
  RunState run;
  run.options.descFile = args.positional[0];
  loadData(run);
  indexData(run);
  buildWorkList(run.spList, run.intxns, run.idx2sp, run.workList, run.numberTable, run.adjTables);
  const VecStr& spList = run.spList;
  const std::vector<worklist>& workList = run.workList;

  const std::vector<std::uint64_t> estimate = taskCosts(workList);
  std::vector<double> planned(estimate.begin(), estimate.end());
  std::vector<double> measured;
  if (!measuredFile.empty()) {
    measured.assign(workList.size(), 0.0);
    std::ifstream in(measuredFile);
    std::size_t t = 0;
    double seconds = 0;
    while (in >> t >> seconds)
      if (t < measured.size()) measured[t] = seconds;
  }

  std::printf("%4s %-8s %13s %12s %10s\n", "task", "pair", "nodes", "est. G", "measured s");
  for (std::size_t t = 0; t < workList.size(); ++t) {
    const worklist& task = workList[t];
    const std::string pair = spList[static_cast<std::size_t>(task.sp1)] + "-" +
                             spList[static_cast<std::size_t>(task.sp2)];
    std::printf("%4zu %-8s %6d x %-6d %12.3f", t, pair.c_str(), task.numNodes1, task.numNodes2,
                planned[t] / 1e9);
    if (!measured.empty()) std::printf(" %10.2f", measured[t]);
    std::printf("\n");
  }
  std::printf("\nbusiest rank's share of the even load (1.00: even)\n");
  std::printf("%5s %24s %24s\n", "ranks", "planned: round-robin/ours",
              "measured: round-robin/ours");
  for (int R : rankCounts) {
    const std::vector<int> ours = ranksOfTasks(workList, R), rr = roundRobin(workList.size(), R);
    std::printf("%5d %14.3f / %.3f", R, busiestShare(planned, rr, R),
                busiestShare(planned, ours, R));
    if (!measured.empty())
      std::printf(" %16.3f / %.3f", busiestShare(measured, rr, R), busiestShare(measured, ours, R));
    std::printf("\n");
  }
  return 0;
}
