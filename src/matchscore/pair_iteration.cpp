#include "matchscore/pair_iteration.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <armadillo>

#include "common/console.h"
#include "common/fail.h"
#include "common/memory_limit.h"
#include "common/ranks.h"
#include "common/text_file.h"
#include "common/trace.h"
#include "matchscore/distributed_scores.h"
#include "matchscore/pair_store.h"
#include "matchscore/rank_deal.h"
#include "matchscore/score_vector.h"
#include "matchscore/task_board.h"
#include "matchscore/task_matrices.h"
#include "matchscore/temp_files.h"

namespace {
// X turns dense once the next iterate may have more than this share of its entries non-zero:
// from there a sparse product does more work per entry than the dense one does for every
// entry, and its sparse result takes more memory than the dense buffers.
constexpr double kDenseShare = 1.0 / 16;
constexpr long long kMaxNodePairs = 1LL << 31;

constexpr const char* kComputingTask = "Computing Task ...No. ";
constexpr const char* kIdleThread = "Idle Thread :";
constexpr const char* kThreadMarker = "ThreadNo.";
constexpr const char* kSettingA = "Setting A Matix ";
constexpr const char* kSettingB = "Setting B Matix ";
constexpr const char* kElement = " element ";
constexpr const char* kSummation = " Summation ";
constexpr const char* kSettingH = "Setting H0 Matix ";
constexpr const char* kHElement = " H element ";
constexpr const char* kBuildingTime = "Time of  Building  H : %lf\n";
constexpr const char* kTensorProduct = " NSD (Tensor Product) : \n";
constexpr const char* kIteration = " Iteration : ";
constexpr const char* kNonzero = " Amount of Nonzero :";
constexpr const char* kIterationTime =
    "Time of Tensor Product in this Iteration : %lf-----Task %d \n";
constexpr const char* kTotalScores = "Total score number : ";
constexpr const char* kH0File = "Temp/H0_%d.txt";
constexpr const char* kLastFile = "Temp/Last_%d.txt";
constexpr const char* kDivisionByZero = "element-wise division: division by zero\n";
constexpr const char* kLoadedTask = "Loaded Task ...No. ";
// The pair store's lines; each %s takes the next value in turn (fillIn).
constexpr const char* kStoreCounts = "pair store %s: %s species pairs loaded, %s computed\n";
constexpr const char* kEntryNotWritten =
    "Warning: %s: cannot be written; the match scores of %s are not stored\n";
constexpr const char* kEntryDamaged = "Warning: %s: %s; computing the pair again\n";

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

// Everything one thread needs for a task; reused from task to task.
struct PairWorkspace {
  arma::SpMat<double> A, At, B, H, X;
  VecInt pos1, pos2;
  std::vector<matrix> h0List;
  ScoreVector R;
  KeyFlags finalVecMembership;
  PairDigest prior;            // of h0List, for the pair store
  std::uint64_t reserved = 0;  // the running task's share of the budget
};

// What the tasks of the region share. The inputs are read-only; the board and the score
// counts have their own locks; task t alone writes scores[t] (on rank 0, the thread receiving
// the workers' scores writes those of their tasks).
struct Region {
  const IterationSettings& settings;
  const VecStr& spList;
  const std::vector<worklist>& workList;
  const std::vector<blastscore>& blastscoreList;
  const std::vector<std::uint64_t>& taskMemory;
  // Rank 0 builds the table from every task's scores, so it alone checks that they will fit.
  const bool buildsTable = rankIndex() == 0;
  TaskBoard board;
  std::vector<TaskScores> scores;
  std::mutex scoreLock;         // guards the two below
  std::vector<long long> kept;  // scores kept by each finished task, -1 before
  std::size_t gathered = 0;     // scores of all finished tasks
  std::atomic<bool> priorFailed{false};
  PairStore store;                    // store.dir empty: no store
  std::atomic<int> loaded{0};         // tasks loaded from the store (rank 0: of every rank)
  std::vector<std::string> workerNotes;  // rank 0's collector alone adds, read after it ends
  int firstEmptyPrior = -1;           // the first task (in work-list order) whose prior sums to 0
  bool emptyPriorHadEntries = false;  // and whether it had entries that cancel out

  Region(const IterationSettings& s, const VecStr& sp, const std::vector<worklist>& w,
         const std::vector<blastscore>& b, const std::vector<std::uint64_t>& m,
         std::uint64_t budget)
      : settings(s),
        spList(sp),
        workList(w),
        blastscoreList(b),
        taskMemory(m),
        board(s.threads, budget),
        scores(w.size()),
        kept(w.size(), -1) {}
};

// `text` with each "%s" replaced by the next of `values` (which may hold '%' themselves).
std::string fillIn(const char* text, std::initializer_list<std::string> values) {
  std::string out;
  auto value = values.begin();
  for (const char* c = text; *c; ++c) {
    if (c[0] == '%' && c[1] == 's' && value != values.end()) {
      out += *value++;
      ++c;
    } else {
      out += *c;
    }
  }
  return out;
}

void threadMarker(int tid, double flag) {
  writeOut(std::string(kThreadMarker) + std::to_string(tid) + "--");
  DEBUGP(flag);
}

std::string matrixLine(const char* label, const arma::SpMat<double>& m) {
  return std::string(label) + kElement + std::to_string(m.n_nonzero) + kSummation +
         formatReal(arma::accu(m)) + "\n";
}

std::string pairName(const Region& region, const worklist& task) {
  return region.spList[static_cast<std::size_t>(task.sp1)] + " and " +
         region.spList[static_cast<std::size_t>(task.sp2)];
}

// Both networks and the lines that report them.
void buildNetworks(const worklist& task, PairWorkspace& ws) {
  ws.A = columnNormalized(task.adjList1);
  writeOut(std::to_string(task.numNodes1) + " " + std::to_string(task.numNodes2) + "\n");
  writeOut(matrixLine(kSettingA, ws.A));
  ws.B = columnNormalized(task.adjList2);
  writeOut(matrixLine(kSettingB, ws.B));
}

// The prior H, written to Temp/H0_<t>.txt and normalized to sum 1. False when it sums to 0.
bool buildNormalizedPrior(const Region& region, int t, int tid, PairWorkspace& ws) {
  const worklist& task = region.workList[static_cast<std::size_t>(t)];
  threadMarker(tid, 201);
  const std::clock_t priorStart = std::clock();
  buildPrior(task, region.blastscoreList, ws.pos1, ws.pos2, ws.h0List, ws.H);
  if (!region.store.dir.empty()) ws.prior = priorDigest(ws.h0List);
  char name[64];
  std::snprintf(name, sizeof name, kH0File, t);
  threadMarker(tid, 202);
  writematrix(ws.h0List, name);
  threadMarker(tid, 203);
  writeOut(std::string(kSettingH) + kHElement + std::to_string(ws.H.n_nonzero) + "\n");
  const double priorSeconds = cpuSecondsSince(priorStart);
  const double s = arma::accu(ws.H);
  if (s == 0.0) return false;
  ws.H /= s;
  writeOut(timingLine(kBuildingTime, priorSeconds));
  return true;
}

// Writes the sparse final X column-major into ws.R (sized N2 x N1 by the caller), in a kept
// buffer where one fits.
void exportSparseIterate(Region& region, int tid, PairWorkspace& ws) {
  const std::size_t N2 = ws.R.rows, bytes = ws.R.rows * ws.R.cols * sizeof(double);
  ws.reserved += region.board.takeBuffer(tid, bytes, ws.R.storage);
  if (ws.R.storage.bytes() >= bytes)
    std::memset(ws.R.values(), 0, bytes);
  else
    ws.R.storage = BigBuffer(bytes);
  double* M = ws.R.values();
  for (arma::uword c = 0; c < ws.X.n_cols; ++c)
    for (arma::uword p = ws.X.col_ptrs[c]; p < ws.X.col_ptrs[c + 1]; ++p)
      M[c * N2 + ws.X.row_indices[p]] = ws.X.values[p];
  ws.X.reset();
}

// Runs the K steps X <- alpha * (B * X * A^T) + (1 - alpha) * H from X = H and leaves the
// final X in ws.R (column-major N2 x N1). The dense steps' panels go through the board, so
// idle threads share them. False when the run is stopping (the task is abandoned).
bool iterate(Region& region, int t, int tid, PairWorkspace& ws) {
  const IterationSettings& settings = region.settings;
  const std::size_t N1 = ws.A.n_cols, N2 = ws.B.n_cols;
  ws.At = ws.A.t();
  ws.X = ws.H;
  DenseStep step;
  bool dense = false;
  auto goDense = [&] {
    const std::size_t bytes = densePanelBytes(N1, N2);
    ws.reserved += region.board.takeBuffer(tid, bytes, step.X);
    ws.reserved += region.board.takeBuffer(tid, bytes, step.BX);
    planDenseStep(ws.A, ws.B, ws.H, settings.alpha, settings.kernel, step);
    loadIterate(ws.X, step);
    ws.X.reset();
    dense = true;
  };
  if (settings.form == IterateForm::allDense) goDense();
  const double denseFrom = kDenseShare * static_cast<double>(N1) * static_cast<double>(N2);
  const double fanOut =
      std::max(1.0, static_cast<double>(ws.A.n_nonzero) / std::max<std::size_t>(N1, 1)) *
      std::max(1.0, static_cast<double>(ws.B.n_nonzero) / std::max<std::size_t>(N2, 1));
  writeOut(kTensorProduct);
  for (int k = 1; k <= settings.K; ++k) {
    // The step multiplies every non-zero of X by about deg(B) * deg(A) neighbour pairs, so
    // the product can be far denser than X: switch when the product may pass the share, or
    // the sparse step would itself hold a nearly full matrix in its sparse form.
    const bool switching = !dense && settings.form == IterateForm::switchToDense &&
                           static_cast<double>(ws.X.n_nonzero) * fanOut > denseFrom;
    const std::clock_t stepStart = std::clock();
    writeOut(kIteration + std::to_string(k) + "\n");
    if (switching) goDense();
    unsigned long long nonzero = 0;
    if (dense) {
      const bool last = k == settings.K;
      region.board.runPhase(tid, step, 1, last);
      nonzero = region.board.runPhase(tid, step, 2, last);
    } else {
      ws.X = settings.alpha * ((ws.B * ws.X) * ws.At) + (1.0 - settings.alpha) * ws.H;
      nonzero = ws.X.n_nonzero;
    }
    if (region.board.stopped()) return false;
    writeOut(kNonzero + std::to_string(nonzero) + "\n");
    writeOut(timingLine(kIterationTime, cpuSecondsSince(stepStart), t));
  }
  ws.R.rows = N2;
  ws.R.cols = N1;
  if (dense) {
    exportIterate(step, ws.R.storage);
    ws.reserved -= region.board.keepSpare(std::move(step.X));
  } else {
    exportSparseIterate(region, tid, ws);
  }
  return true;
}

// A --maxveclen under which the family's scores fit the budget, two significant digits rounded
// down: the table (twice its size for the reverse clustering) after the computation, and
// during it the scores of every other task beside the buffers of the largest one.
std::string maxveclenSuggestion(const Region& region) {
  const std::vector<worklist>& work = region.workList;
  const double budget = static_cast<double>(region.board.budget());
  const double tasks = static_cast<double>(std::max<std::size_t>(work.size(), 1));
  const double largest =
      static_cast<double>(*std::max_element(region.taskMemory.begin(), region.taskMemory.end()));
  const double blockBytesPerScore =
      static_cast<double>(taskScoreBytes(1, 0) - taskScoreBytes(0, 0));
  double blockFixed = 0;
  for (const worklist& task : work)
    blockFixed += static_cast<double>(taskScoreBytes(0, static_cast<std::size_t>(task.numNodes1)));
  // A task keeps --maxveclen + 1 scores.
  double perTask = budget / (static_cast<double>(kTableBytesPerScore) *
                             (region.settings.reverse ? 2.0 : 1.0) * tasks) -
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

std::string keepFewerScores(const Region& region) {
  return "; keep fewer scores per species pair with --maxveclen (for example --maxveclen " +
         maxveclenSuggestion(region) + ")\n";
}

// The scores each task keeps: measured for the finished tasks; for the others, the share of
// their node pairs the finished ones kept (at most --maxveclen + 1). Call under scoreLock.
std::vector<double> expectedScores(const Region& region) {
  const std::vector<worklist>& work = region.workList;
  double keptDone = 0, pairsDone = 0;
  for (std::size_t u = 0; u < work.size(); ++u) {
    if (region.kept[u] < 0) continue;
    keptDone += static_cast<double>(region.kept[u]);
    pairsDone += static_cast<double>(work[u].numNodes1) * work[u].numNodes2;
  }
  std::vector<double> expected(work.size());
  for (std::size_t u = 0; u < work.size(); ++u) {
    const double pairs = static_cast<double>(work[u].numNodes1) * work[u].numNodes2;
    if (region.kept[u] >= 0) {
      expected[u] = static_cast<double>(region.kept[u]);
    } else {
      expected[u] = pairsDone > 0 ? pairs * keptDone / pairsDone : 0;
      if (region.settings.maxveclen >= 0)
        expected[u] = std::min(expected[u], region.settings.maxveclen + 1.0);
    }
  }
  return expected;
}

// Records the scores task t keeps and checks that the family's scores, projected from the
// tasks finished so far, will fit the budget once merged into the table (and, for the reverse
// clustering, with the largest set of scores keyed towards one species gathered beside it).
// False, after stopping the run, when they will not.
bool scoresWillFit(Region& region, int t, std::size_t keptNow) {
  std::vector<double> expected;
  {
    std::lock_guard<std::mutex> hold(region.scoreLock);
    region.kept[static_cast<std::size_t>(t)] = static_cast<long long>(keptNow);
    expected = expectedScores(region);
  }
  double total = 0;
  std::vector<double> towards(region.spList.size(), 0.0);
  for (std::size_t u = 0; u < expected.size(); ++u) {
    total += expected[u];
    towards[static_cast<std::size_t>(region.workList[u].sp2)] += expected[u];
  }
  double need = total * kTableBytesPerScore;
  if (region.settings.reverse)
    need += *std::max_element(towards.begin(), towards.end()) * kTableBytesPerScore;
  const std::uint64_t budget = region.board.budget();
  if (need <= static_cast<double>(budget)) return true;
  char scores[32];
  std::snprintf(scores, sizeof scores, "%.0f", total);
  region.board.stop("Error: the match scores of this family need about " +
                    formatBytes(static_cast<std::uint64_t>(need)) + " of memory (about " + scores +
                    " scores), more than the " + formatBytes(budget) + " available" +
                    keepFewerScores(region));
  return false;
}

// Stores task t's kept scores when the run has a pair store; a failed write only costs the
// entry, so it is reported and the run goes on.
void storeScores(const Region& region, int t, const PairDigest& prior, const TaskScores& scores) {
  if (region.store.dir.empty()) return;
  const worklist& task = region.workList[static_cast<std::size_t>(t)];
  const std::string file =
      pairEntryFile(region.store.dir, region.spList[static_cast<std::size_t>(task.sp1)],
                    region.spList[static_cast<std::size_t>(task.sp2)]);
  const PairInputs inputs = pairInputs(region.store, region.settings, region.spList, task, prior);
  if (!storePairEntry(file, inputs, scores))
    writeErr(fillIn(kEntryNotWritten, {file, pairName(region, task)}));
}

// From the final X to the task's kept scores: the flags, Temp/Last_<t>.txt, pruning,
// normalization and the move into region.scores[t]. False when the run is stopping.
bool keepScores(Region& region, int t, int tid, PairWorkspace& ws) {
  threadMarker(tid, 204);
  fillScoreVector(ws.R, ws.finalVecMembership);
  threadMarker(tid, 205);
  char name[64];
  std::snprintf(name, sizeof name, kLastFile, t);
  writeMatrixAbove(ws.R.values(), ws.R.rows, ws.R.cols, kScoreFloor, name);
  threadMarker(tid, 206);
  pruneVecTopK(ws.R, ws.finalVecMembership, region.settings.maxveclen);
  threadMarker(tid, 207);
  normalizeR_byL1norm(ws.R, ws.finalVecMembership);
  if (region.buildsTable && !scoresWillFit(region, t, ws.R.size)) return false;
  threadMarker(tid, 208);
  TaskScores& scores = region.scores[static_cast<std::size_t>(t)];
  BigBuffer spare;
  readMatchScores(ws.R, ws.finalVecMembership, scores, &spare);
  ws.reserved -= region.board.keepSpare(std::move(spare));
  storeScores(region, t, ws.prior, scores);
  region.board.chargeScores(taskScoreBytes(scores.count, scores.colStart.size() - 1));
  std::size_t total = 0;
  {
    std::lock_guard<std::mutex> hold(region.scoreLock);
    region.gathered += scores.count;
    total = region.gathered;
  }
  threadMarker(tid, 209);
  writeOut(kTotalScores + std::to_string(total) + "\n");
  return true;
}

// Processes task t on the calling thread: reserves its memory, then builds, iterates and
// keeps its scores. A prior summing to 0 sets region.priorFailed; running out of memory stops
// the run.
void computeTask(Region& region, int t, int tid, PairWorkspace& ws) {
  const worklist& task = region.workList[static_cast<std::size_t>(t)];
  const std::uint64_t memory = region.taskMemory[static_cast<std::size_t>(t)];
  if (!region.board.reserve(memory,
                            densePanelBytes(static_cast<std::size_t>(task.numNodes1),
                                            static_cast<std::size_t>(task.numNodes2)),
                            2, tid, ws.reserved)) {
    // With nothing else running, only the scores gathered so far stand in the way.
    if (!region.board.stopped())
      region.board.stop("Error: the match scores gathered so far (" +
                        formatBytes(region.board.scoreBytes()) + ") leave too little of the " +
                        formatBytes(region.board.budget()) +
                        " of memory available for computing those of " + pairName(region, task) +
                        " (" + formatBytes(memory) + ")" + keepFewerScores(region));
    return;
  }
  try {
    writeOut(kComputingTask + std::to_string(t) + "\n");
    buildNetworks(task, ws);
    if (!buildNormalizedPrior(region, t, tid, ws)) {
      std::lock_guard<std::mutex> hold(region.scoreLock);
      region.priorFailed = true;
      if (region.firstEmptyPrior < 0 || t < region.firstEmptyPrior) {
        region.firstEmptyPrior = t;
        region.emptyPriorHadEntries = ws.H.n_nonzero > 0;
      }
    } else if (iterate(region, t, tid, ws)) {
      keepScores(region, t, tid, ws);
    }
  } catch (const std::bad_alloc&) {
    region.board.stop("Error: out of memory while computing the match scores of " +
                      pairName(region, task) + "\n");
  }
  ws.R = ScoreVector();
  ws.finalVecMembership = KeyFlags();
  ws.A.reset();
  ws.At.reset();
  ws.B.reset();
  ws.H.reset();
  ws.X.reset();
  ws.reserved -= region.board.keepClaims(tid);
  region.board.release(ws.reserved);
}

// The line that names the first species pair whose prior sums to 0, and why.
std::string emptyPriorMessage(const Region& region) {
  const worklist& task = region.workList[static_cast<std::size_t>(region.firstEmptyPrior)];
  std::string cause = region.emptyPriorHadEntries ? "their scores above 1e-9 sum to 0"
                                                  : "no score between them is above 1e-9";
  if (region.settings.similarityFile) {
    const std::string file = region.settings.similarityFile(task.sp1, task.sp2);
    if (inputFileAt(file) == InputFile::missing)
      cause = "no score between them is above 1e-9, and " + file + " is missing";
    else
      cause += " in " + file;
  }
  return "Error: species " + pairName(region, task) + ": " + cause +
         ", so their prior cannot be normalized\n";
}

// Stops the run before any work when a task would have 2^31 node pairs or more: its keys
// and flag count would not fit the int range, and its dense matrix alone would take 16 GiB.
void checkTaskSizes(const VecStr& spList, const std::vector<worklist>& workList) {
  for (const worklist& task : workList) {
    const long long pairs = static_cast<long long>(task.numNodes1) * task.numNodes2;
    if (pairs < kMaxNodePairs) continue;
    failRun("Error: species " + spList[static_cast<std::size_t>(task.sp1)] + " (" +
            std::to_string(task.numNodes1) + " nodes) and " +
            spList[static_cast<std::size_t>(task.sp2)] + " (" + std::to_string(task.numNodes2) +
            " nodes): " + std::to_string(pairs) +
            " node pairs reach 2^31, more than one task can hold\n");
  }
}

// Stops the run before any work when one of this rank's tasks cannot fit the budget even alone.
void checkTasksFit(const VecStr& spList, const std::vector<worklist>& workList,
                   const std::vector<int>& mine, const std::vector<std::uint64_t>& needs,
                   std::uint64_t budget) {
  for (int m : mine) {
    const std::size_t t = static_cast<std::size_t>(m);
    if (needs[t] <= budget) continue;
    const worklist& task = workList[t];
    failRun("Error: species " + spList[static_cast<std::size_t>(task.sp1)] + " (" +
            std::to_string(task.numNodes1) + " nodes) and " +
            spList[static_cast<std::size_t>(task.sp2)] + " (" + std::to_string(task.numNodes2) +
            " nodes): computing their match scores needs " + formatBytes(needs[t]) +
            " of memory, but only " + formatBytes(budget) + " is available\n");
  }
}

// Rank 0, beside its own tasks: takes in the scores of every task dealt to the other ranks,
// `expected` of them, as they arrive, charging them and checking them as its own.
void collectWorkerScores(Region& region, std::size_t expected) {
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
    std::lock_guard<std::mutex> hold(region.scoreLock);
    region.gathered += count;
  }
}

// A worker, after a batch: sends the batch's scores to rank 0 and lets their memory go.
void shipBatch(Region& region, const std::vector<int>& batch) {
  for (int t : batch) {
    TaskScores& scores = region.scores[static_cast<std::size_t>(t)];
    shipTaskScores(t, scores);
    const std::uint64_t bytes =
        scores.colStart.empty() ? 0 : taskScoreBytes(scores.count, scores.colStart.size() - 1);
    scores = TaskScores();
    region.board.releaseScores(bytes);
  }
}

// Loads every task of `mine` whose entry in the pair store matches its inputs, and returns the
// others, which are to be computed. A loaded task is accounted as a computed one: its scores
// are charged and checked against the budget; a worker sends them on to rank 0 at once.
std::vector<int> loadStoredTasks(Region& region, const VecStr& idList,
                                 const std::vector<int>& mine) {
  std::vector<int> compute;
  VecInt pos1(idList.size(), 0), pos2(idList.size(), 0);
  std::vector<matrix> h0List;
  for (int t : mine) {
    const worklist& task = region.workList[static_cast<std::size_t>(t)];
    const std::string file =
        pairEntryFile(region.store.dir, region.spList[static_cast<std::size_t>(task.sp1)],
                      region.spList[static_cast<std::size_t>(task.sp2)]);
    TaskScores scores;
    std::string problem;
    EntryState state = EntryState::missing;
    try {
      // The prior's digest takes a pass over every similarity pair: only for a stored pair.
      if (access(file.c_str(), F_OK) == 0) {
        collectPrior(task, region.blastscoreList, pos1, pos2, h0List);
        const PairInputs inputs =
            pairInputs(region.store, region.settings, region.spList, task, priorDigest(h0List));
        state = loadPairEntry(file, inputs, scores, problem);
      }
    } catch (const std::bad_alloc&) {
      failRun("Error: out of memory while loading the match scores of " + pairName(region, task) +
              " from " + file + "\n");
    }
    if (state == EntryState::damaged) writeErr(fillIn(kEntryDamaged, {file, problem}));
    if (state != EntryState::loaded) {
      compute.push_back(t);
      continue;
    }
    writeOut(kLoadedTask + std::to_string(t) + " (" + pairName(region, task) + ") from " + file +
             "\n");
    char name[64];
    std::snprintf(name, sizeof name, kH0File, t);
    writematrix(h0List, name);
    std::snprintf(name, sizeof name, kLastFile, t);
    std::remove(name);
    const std::size_t count = scores.count;
    const std::uint64_t bytes = taskScoreBytes(count, scores.colStart.size() - 1);
    region.board.chargeScores(bytes);
    if (!region.buildsTable) {
      shipTaskScores(t, scores, true);
      region.board.releaseScores(bytes);
      continue;
    }
    region.scores[static_cast<std::size_t>(t)] = std::move(scores);
    ++region.loaded;
    if (!scoresWillFit(region, t, count)) failRun(region.board.stopMessage());
    std::lock_guard<std::mutex> hold(region.scoreLock);
    region.gathered += count;
  }
  return compute;
}

std::uint64_t systemBudget() {
  const std::uint64_t available = availableMemory();
  const std::uint64_t margin =
      kRunMargin + static_cast<std::uint64_t>(kRunMarginShare * static_cast<double>(available));
  return available > margin ? available - margin : 0;
}
}  // namespace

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
    std::uint64_t edges = 0;
    for (const VecInt& adj : task.adjList1) edges += adj.size();
    for (const VecInt& adj : task.adjList2) edges += adj.size();
    needs.push_back(denseBufferBytes(static_cast<std::size_t>(task.numNodes1),
                                     static_cast<std::size_t>(task.numNodes2)) +
                    pairs / 8 + pairs + edges * kBytesPerEdge +
                    std::min(records, pairs) * kBytesPerPriorEntry + kTaskOverhead);
  }
  return needs;
}

void computeMatchScores(const IterationSettings& settings, const VecStr& spList,
                        const VecStr& idList, const std::vector<worklist>& workList,
                        const std::vector<blastscore>& blastscoreList, PairTable& matchScores) {
  const int rank = rankIndex(), ranks = rankCount();
  if (rank == 0) checkTaskSizes(spList, workList);
  const std::vector<int> mine = tasksOfRank(workList, rank, ranks);
  const std::uint64_t budget = settings.memoryBudget ? settings.memoryBudget : systemBudget();
  const std::vector<std::uint64_t> needs = taskMemoryNeeds(workList, blastscoreList, idList.size());
  Region region(settings, spList, workList, blastscoreList, needs, budget);
  // Rank 0 loads its stored tasks and checks the others before it deals, so what it can tell
  // stops every rank at once.
  std::vector<int> compute = mine;
  if (!settings.store.empty()) {
    if (rank > 0) openPairStore(settings.store);
    preparePairStore(settings.store, spList, idList, workList, mine, region.store);
    compute = loadStoredTasks(region, idList, mine);
  }
  checkTasksFit(spList, workList, compute, needs, budget);
  if (rank == 0 && ranks > 1)
    dealToRanks(packWork(settings, spList, idList, workList, blastscoreList));

  const int M = static_cast<int>(compute.size());
  const std::size_t nodeCount = idList.size();
  const bool ships = rank > 0;
  std::thread collector;
  if (rank == 0 && ranks > 1)
    collector = std::thread(collectWorkerScores, std::ref(region), workList.size() - mine.size());
#pragma omp parallel num_threads(settings.threads) default(none) firstprivate(M, nodeCount, ships) \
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
      const bool stop = region.priorFailed || region.board.stopped();
      if (ships && !stop && tid == 0)
        shipBatch(region, std::vector<int>(compute.begin() + base, compute.begin() + batchEnd));
#pragma omp barrier
      if (stop) break;
    }
  }
  region.board.dropSpares();  // the table the scores merge into takes their place
  if (region.board.stopped()) failRun(region.board.stopMessage());
  if (region.priorFailed) failRun(emptyPriorMessage(region) + kDivisionByZero);
  if (collector.joinable()) collector.join();
  for (const std::string& note : region.workerNotes) writeErr(note);
  if (region.board.stopped()) failRun(region.board.stopMessage());
  // Rank 0 now holds every score and a worker has sent all of its own.
  leaveTogether();
  if (ships) return;
  if (!settings.store.empty()) {
    const int loaded = region.loaded;
    writeErr(
        fillIn(kStoreCounts, {settings.store, std::to_string(loaded),
                              std::to_string(workList.size() - static_cast<std::size_t>(loaded))}));
  }
  mergeTaskScores(region.scores, workList, static_cast<int>(nodeCount), matchScores);
}
