/*
 * Deals tasks to ranks by estimated cost, greedily: the costliest first, each to the rank with the
 * least load so far. Every rank runs this on the same work list, so all reach the same deal
 * without sending it.
 */
#include "matchscore/ranks/rank_deal.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

std::vector<std::uint64_t> taskCosts(const std::vector<worklist>& workList) {
  std::vector<std::uint64_t> costs;
  costs.reserve(workList.size());
  for (const worklist& task : workList) {
    const std::uint64_t edges1 = adjacencyEntries(task.adjList1);
    const std::uint64_t edges2 = adjacencyEntries(task.adjList2);
    const std::uint64_t n1 = static_cast<std::uint64_t>(task.numNodes1);
    const std::uint64_t n2 = static_cast<std::uint64_t>(task.numNodes2);
    // For n1 = 100, edges1 = 300, n2 = 200, edges2 = 500 this is 50000 + 60000 + kCellCost *
    // 20000.
    costs.push_back(n1 * edges2 + n2 * edges1 + kCellCost * n1 * n2);
  }
  return costs;
}

std::vector<int> ranksOfTasks(const std::vector<worklist>& workList, int ranks) {
  const std::vector<std::uint64_t> costs = taskCosts(workList);
  std::vector<int> order(workList.size());
  std::iota(order.begin(), order.end(), 0);
  // Integer costs and a stable order: every rank comes to the same deal.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return costs[static_cast<std::size_t>(a)] > costs[static_cast<std::size_t>(b)];
  });
  // A count below 1 is taken as one rank, so every task goes to rank 0.
  std::vector<std::uint64_t> load(static_cast<std::size_t>(std::max(ranks, 1)), 0);
  std::vector<int> rankOf(workList.size(), 0);
  for (int t : order) {
    // min_element returns the first least load, so ties go to the lowest rank: loads {5, 3, 3}
    // choose rank 1.
    const std::size_t r =
        static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    load[r] += costs[static_cast<std::size_t>(t)];
    rankOf[static_cast<std::size_t>(t)] = static_cast<int>(r);
  }
  return rankOf;
}

std::vector<int> tasksOfRank(const std::vector<worklist>& workList, int rank, int ranks) {
  // The whole deal is computed on every call; the rank's tasks come out in ascending work-list
  // order.
  const std::vector<int> rankOf = ranksOfTasks(workList, ranks);
  std::vector<int> mine;
  for (std::size_t t = 0; t < rankOf.size(); ++t)
    if (rankOf[t] == rank) mine.push_back(static_cast<int>(t));
  return mine;
}
