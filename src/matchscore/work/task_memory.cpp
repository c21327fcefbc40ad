#include "matchscore/work/task_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "common/fail.h"
#include "common/memory_limit.h"
#include "matchscore/kernel/dense_step.h"
#include "matchscore/work/task_inputs.h"
#include "matchscore/work/task_scores.h"

namespace {
constexpr long long kMaxNodePairs = 1LL << 31;
// Memory: what a task holds besides its dense buffers and flags (the sparse iterate the
// buffers are filled from, about 16 bytes for at most a sixteenth of the node pairs; the term
// lists; the prior), and what the run keeps back for everything the budget does not follow.
constexpr std::uint64_t kTaskOverhead = std::uint64_t{1} << 20;
constexpr std::uint64_t kBytesPerEdge = 64;
constexpr std::uint64_t kBytesPerPriorEntry = 64;
constexpr std::uint64_t kRunMargin = std::uint64_t{256} << 20;
constexpr double kRunMarginShare = 0.05;
// The match-score table takes one entry per score; the reverse clustering also gathers, for
// one species at a time, the scores keyed towards it.
constexpr std::uint64_t kTableBytesPerScore = sizeof(PairEntry);

// A --maxveclen under which the family's scores fit the budget, two significant digits rounded
// down: the table (twice its size for the reverse clustering) after the computation, and
// during it the scores of every other task beside the buffers of the largest one.
std::string maxveclenSuggestion(const TaskInputs& inputs, std::uint64_t budgetBytes) {
  const std::vector<worklist>& work = inputs.workList;
  const double budget = static_cast<double>(budgetBytes);
  const double tasks = static_cast<double>(std::max<std::size_t>(work.size(), 1));
  const double largest =
      static_cast<double>(*std::max_element(inputs.taskMemory.begin(), inputs.taskMemory.end()));
  const double blockBytesPerScore =
      static_cast<double>(taskScoreBytes(1, 0) - taskScoreBytes(0, 0));
  double blockFixed = 0;
  for (const worklist& task : work)
    blockFixed += static_cast<double>(taskScoreBytes(0, static_cast<std::size_t>(task.numNodes1)));
  // A task keeps --maxveclen + 1 scores.
  double perTask = budget / (static_cast<double>(kTableBytesPerScore) *
                             (inputs.settings.reverse ? 2.0 : 1.0) * tasks) -
                   1;
  if (tasks > 1)
    perTask =
        std::min(perTask, (budget - largest - blockFixed) / (blockBytesPerScore * (tasks - 1)) - 1);
  double unit = 1;
  while (unit * 100 <= perTask) unit *= 10;
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", std::max(1.0, std::floor(perTask / unit) * unit));
  return text;
}

// "Error: species P (n nodes) and Q (m nodes): ", the opening of a refusal of task's pair.
std::string speciesWithSizes(const VecStr& spList, const worklist& task) {
  return "Error: species " + spList[static_cast<std::size_t>(task.sp1)] + " (" +
         std::to_string(task.numNodes1) + " nodes) and " +
         spList[static_cast<std::size_t>(task.sp2)] + " (" + std::to_string(task.numNodes2) +
         " nodes): ";
}

// The scores each task keeps: measured for the finished tasks; for the others, the share of
// their node pairs the finished ones kept (at most --maxveclen + 1). Call under kept.lock.
std::vector<double> expectedScores(const TaskInputs& inputs, const KeptScores& kept) {
  const std::vector<worklist>& work = inputs.workList;
  double keptDone = 0, pairsDone = 0;
  for (std::size_t u = 0; u < work.size(); ++u) {
    if (kept.kept[u] < 0) continue;
    keptDone += static_cast<double>(kept.kept[u]);
    pairsDone += static_cast<double>(work[u].numNodes1) * work[u].numNodes2;
  }
  std::vector<double> expected(work.size());
  for (std::size_t u = 0; u < work.size(); ++u) {
    const double pairs = static_cast<double>(work[u].numNodes1) * work[u].numNodes2;
    if (kept.kept[u] >= 0) {
      expected[u] = static_cast<double>(kept.kept[u]);
    } else {
      expected[u] = pairsDone > 0 ? pairs * keptDone / pairsDone : 0;
      if (inputs.settings.maxveclen >= 0)
        expected[u] = std::min(expected[u], inputs.settings.maxveclen + 1.0);
    }
  }
  return expected;
}
}  // namespace

std::string keepFewerScores(const TaskInputs& inputs, std::uint64_t budget) {
  return "; keep fewer scores per species pair with --maxveclen (for example --maxveclen " +
         maxveclenSuggestion(inputs, budget) + ")\n";
}

std::string scoresOverBudget(const TaskInputs& inputs, KeptScores& kept, std::uint64_t budget,
                             int t, std::size_t keptNow) {
  std::vector<double> expected;
  {
    std::lock_guard<std::mutex> hold(kept.lock);
    kept.kept[static_cast<std::size_t>(t)] = static_cast<long long>(keptNow);
    expected = expectedScores(inputs, kept);
  }
  double total = 0;
  std::vector<double> towards(inputs.spList.size(), 0.0);
  for (std::size_t u = 0; u < expected.size(); ++u) {
    total += expected[u];
    towards[static_cast<std::size_t>(inputs.workList[u].sp2)] += expected[u];
  }
  double need = total * kTableBytesPerScore;
  if (inputs.settings.reverse)
    need += *std::max_element(towards.begin(), towards.end()) * kTableBytesPerScore;
  if (need <= static_cast<double>(budget)) return std::string();
  char scores[32];
  std::snprintf(scores, sizeof scores, "%.0f", total);
  return "Error: the match scores of this family need about " +
         formatBytes(static_cast<std::uint64_t>(need)) + " of memory (about " + scores +
         " scores), more than the " + formatBytes(budget) + " available" +
         keepFewerScores(inputs, budget);
}

void checkTaskSizes(const VecStr& spList, const std::vector<worklist>& workList) {
  for (const worklist& task : workList) {
    const long long pairs = static_cast<long long>(task.numNodes1) * task.numNodes2;
    if (pairs < kMaxNodePairs) continue;
    failRun(speciesWithSizes(spList, task) + std::to_string(pairs) +
            " node pairs reach 2^31, more than one task can hold\n");
  }
}

void checkTasksFit(const VecStr& spList, const std::vector<worklist>& workList,
                   const std::vector<int>& mine, const std::vector<std::uint64_t>& needs,
                   std::uint64_t budget) {
  for (int m : mine) {
    const std::size_t t = static_cast<std::size_t>(m);
    if (needs[t] <= budget) continue;
    failRun(speciesWithSizes(spList, workList[t]) + "computing their match scores needs " +
            formatBytes(needs[t]) + " of memory, but only " + formatBytes(budget) +
            " is available\n");
  }
}

std::uint64_t systemBudget() { return budgetOf(availableMemory()); }

std::uint64_t budgetOf(std::uint64_t available) {
  const std::uint64_t margin =
      kRunMargin + static_cast<std::uint64_t>(kRunMarginShare * static_cast<double>(available));
  return available > margin ? available - margin : 0;
}

std::uint64_t memoryForBudget(std::uint64_t budget) {
  std::uint64_t available = static_cast<std::uint64_t>(
      std::ceil(static_cast<double>(budget + kRunMargin) / (1.0 - kRunMarginShare)));
  while (budgetOf(available) < budget) available += std::uint64_t{1} << 20;  // rounding aside
  return available;
}

std::uint64_t keptScoresBound(const std::vector<worklist>& workList, int maxveclen, bool reverse) {
  std::uint64_t blocks = 0, scores = 0;
  std::vector<std::uint64_t> towards;
  for (const worklist& task : workList) {
    std::uint64_t kept =
        static_cast<std::uint64_t>(task.numNodes1) * static_cast<std::uint64_t>(task.numNodes2);
    if (maxveclen >= 0) kept = std::min<std::uint64_t>(kept, std::uint64_t(maxveclen) + 1);
    blocks +=
        taskScoreBytes(static_cast<std::size_t>(kept), static_cast<std::size_t>(task.numNodes1));
    scores += kept;
    const std::size_t sp2 = static_cast<std::size_t>(task.sp2);
    if (towards.size() <= sp2) towards.resize(sp2 + 1, 0);
    towards[sp2] += kept;
  }
  std::uint64_t table = scores;
  if (reverse && !towards.empty()) table += *std::max_element(towards.begin(), towards.end());
  return blocks + table * kTableBytesPerScore;
}

std::vector<std::uint64_t> taskMemoryNeeds(const std::vector<worklist>& workList,
                                           const std::vector<blastscore>& blastscoreList,
                                           std::size_t nodeCount) {
  // Prior entries a task can have: the similarity records between its two species.
  std::size_t species = 0;
  for (const worklist& task : workList)
    species = std::max<std::size_t>(species, static_cast<std::size_t>(task.sp2) + 1);
  std::vector<int> speciesOf(nodeCount, -1);
  for (const worklist& task : workList) {
    for (int node : task.idxList1) speciesOf[static_cast<std::size_t>(node)] = task.sp1;
    for (int node : task.idxList2) speciesOf[static_cast<std::size_t>(node)] = task.sp2;
  }
  std::vector<std::uint64_t> between(species * species, 0);
  for (const blastscore& b : blastscoreList) {
    const int s1 = speciesOf[static_cast<std::size_t>(b.idx1)];
    const int s2 = speciesOf[static_cast<std::size_t>(b.idx2)];
    if (s1 < 0 || s2 < 0) continue;
    ++between[static_cast<std::size_t>(std::min(s1, s2)) * species +
              static_cast<std::size_t>(std::max(s1, s2))];
  }
  std::vector<std::uint64_t> needs;
  for (const worklist& task : workList) {
    const std::uint64_t records =
        between[static_cast<std::size_t>(task.sp1) * species + static_cast<std::size_t>(task.sp2)];
    const std::uint64_t pairs =
        static_cast<std::uint64_t>(task.numNodes1) * static_cast<std::uint64_t>(task.numNodes2);
    const std::uint64_t edges = adjacencyEntries(task.adjList1) + adjacencyEntries(task.adjList2);
    needs.push_back(denseBufferBytes(static_cast<std::size_t>(task.numNodes1),
                                     static_cast<std::size_t>(task.numNodes2)) +
                    pairs / 8 + pairs + edges * kBytesPerEdge +
                    std::min(records, pairs) * kBytesPerPriorEntry + kTaskOverhead);
  }
  return needs;
}
