#include "matchscore/engine/pair_iteration.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "common/console.h"
#include "common/fail.h"
#include "common/ranks.h"
#include "matchscore/engine/pair_region.h"
#include "matchscore/engine/pair_task.h"
#include "matchscore/ranks/distributed_scores.h"
#include "matchscore/ranks/rank_deal.h"
#include "matchscore/ranks/shared_progress.h"
#include "matchscore/work/score_merge.h"
#include "matchscore/work/task_memory.h"
#include "matchscore/work/task_scores.h"

namespace {
constexpr const char* kIdleThread = "Idle Thread :";
constexpr const char* kDivisionByZero = "element-wise division: division by zero\n";

// Rank 0, beside its own tasks: takes in the scores of every task dealt to the other ranks,
// `expected` of them, as they arrive, charging them and checking them as its own.
void collectWorkerScores(PairRegion& region, std::size_t expected) {
  for (std::size_t n = 0; n < expected && !region.board.stopped(); ++n) {
    TaskScores scores;
    int t = 0;
    bool loaded = false;
    try {
      t = receiveTaskScores(scores, &loaded, &region.workerNotes);
    } catch (const std::bad_alloc&) {
      region.board.stop("Error: out of memory while receiving the match scores of another rank\n");
      return;
    }
    const std::size_t count = scores.count;
    if (loaded) ++region.loaded;
    if (!scores.colStart.empty())
      region.board.chargeScores(taskScoreBytes(count, scores.colStart.size() - 1));
    region.scores[static_cast<std::size_t>(t)] = std::move(scores);
    if (!scoresWillFit(region, t, count)) return;
    gatherScores(region, count);
  }
}

// A worker, after a batch: sends the batch's scores to rank 0 and lets their memory go.
void shipBatch(PairRegion& region, const std::vector<int>& batch) {
  for (int t : batch) {
    TaskScores& scores = region.scores[static_cast<std::size_t>(t)];
    shipTaskScores(t, scores);
    const std::uint64_t bytes =
        scores.colStart.empty() ? 0 : taskScoreBytes(scores.count, scores.colStart.size() - 1);
    scores = TaskScores();
    region.board.releaseScores(bytes);
  }
}

// The rank's parallel region: each thread takes the next task of `compute` in turn, batch by
// batch (a batch is one task per thread), and helps the tasks still running until the batch
// is done; a worker ships each finished batch to rank 0.
void runTasks(PairRegion& region, const std::vector<int>& compute, std::size_t nodeCount,
              bool ships) {
  const int M = static_cast<int>(compute.size());
  const int threads = region.inputs.settings.threads;
#pragma omp parallel num_threads(threads) default(none) firstprivate(M, nodeCount, ships) \
    shared(region, compute)
  {
    const int tid = omp_get_thread_num(), team = omp_get_num_threads();  // team may be < T
    PairWorkspace ws;  // private: declared in the region
    ws.pos1.assign(nodeCount, 0);
    ws.pos2.assign(nodeCount, 0);
    for (int base = 0; base < M; base += team) {  // same trip count on every thread
      const int slot = base + tid;
      if (slot < M)
        computeTask(region, compute[static_cast<std::size_t>(slot)], tid, ws);
      else
        writeOut(kIdleThread + std::to_string(tid) + "\n");
      if (slot < M) region.board.finishTask();
      // Until the batch is done, help the tasks still running.
      const int batchEnd = std::min(M, base + team);
      region.board.helpUntilFinished(batchEnd);
#pragma omp barrier
      // Every thread reads the flags between two barriers, so all of them leave together.
      const bool stop = region.emptyPrior.found || region.board.stopped();
      if (ships && !stop && tid == 0)
        shipBatch(region, std::vector<int>(compute.begin() + base, compute.begin() + batchEnd));
#pragma omp barrier
      if (stop) break;
    }
  }
}
}  // namespace

void computeMatchScores(const IterationSettings& settings, const VecStr& spList,
                        const VecStr& idList, const std::vector<worklist>& workList,
                        const std::vector<blastscore>& blastscoreList, PairSource& source,
                        PairTable& matchScores) {
  const int rank = rankIndex(), ranks = rankCount();
  if (rank == 0) checkTaskSizes(spList, workList);
  const JobShare& job = settings.job;
  const std::vector<int> mine = job.count > 0 ? tasksOfRank(workList, job.index, job.count)
                                              : tasksOfRank(workList, rank, ranks);
  const std::uint64_t budget = settings.memoryBudget ? settings.memoryBudget : systemBudget();
  const std::vector<std::uint64_t> needs = taskMemoryNeeds(workList, blastscoreList, idList.size());
  PairRegion region(settings, spList, workList, blastscoreList, needs, budget, source);
  // Rank 0 takes the tasks its source holds and checks the others before it deals, so what it
  // can tell stops every rank at once.
  source.open(mine);
  const std::vector<int> compute = takeHeldTasks(region, mine);
  checkTasksFit(spList, workList, compute, needs, budget);
  if (rank == 0 && ranks > 1)
    dealToRanks(packWork(settings, spList, idList, workList, blastscoreList));

  const std::size_t nodeCount = idList.size();
  const bool ships = rank > 0;
  std::thread collector;
  if (rank == 0 && ranks > 1)
    collector = std::thread(collectWorkerScores, std::ref(region), workList.size() - mine.size());
  // The workers' progress, for rank 0's record of the whole job.
  std::thread progress;
  std::atomic<bool> computing{true};
  if (settings.progress && settings.shareProgress && ranks > 1)
    progress = ships ? startProgressShipping(*settings.progress, mine, computing)
                     : startProgressCollecting(*settings.progress, ranks - 1);
  runTasks(region, compute, nodeCount, ships);
  region.board.dropSpares();  // the table the scores merge into takes their place
  if (region.board.stopped()) failRun(region.board.stopMessage());
  if (region.emptyPrior.found) failRun(emptyPriorMessage(region) + kDivisionByZero);
  if (collector.joinable()) collector.join();
  computing = false;
  if (progress.joinable()) progress.join();
  for (const std::string& note : region.workerNotes) writeErr(note);
  if (region.board.stopped()) failRun(region.board.stopMessage());
  // Rank 0 now holds every score and a worker has sent all of its own.
  leaveTogether();
  if (ships) return;
  source.close(region.loaded, static_cast<int>(job.count > 0 ? mine.size() : workList.size()));
  if (job.count > 0) return;
  mergeTaskScores(region.scores, workList, static_cast<int>(nodeCount), matchScores);
}

void computeMatchScores(const IterationSettings& settings, const VecStr& spList,
                        const VecStr& idList, const std::vector<worklist>& workList,
                        const std::vector<blastscore>& blastscoreList, PairTable& matchScores) {
  PairSource none;
  computeMatchScores(settings, spList, idList, workList, blastscoreList, none, matchScores);
}
