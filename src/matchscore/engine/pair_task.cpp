#include "matchscore/engine/pair_task.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <armadillo>

#include "common/console.h"
#include "common/fail.h"
#include "common/memory_limit.h"
#include "common/ranks.h"
#include "common/text_file.h"
#include "common/trace.h"
#include "matchscore/engine/pair_region.h"
#include "matchscore/engine/task_board.h"
#include "matchscore/kernel/dense_step.h"
#include "matchscore/ranks/distributed_scores.h"
#include "matchscore/work/pair_progress.h"
#include "matchscore/work/score_vector.h"
#include "matchscore/work/task_matrices.h"
#include "matchscore/work/task_memory.h"
#include "matchscore/work/temp_files.h"

namespace {
// X turns dense once the next iterate may have more than this share of its entries non-zero:
// from there a sparse product does more work per entry than the dense one does for every
// entry, and its sparse result takes more memory than the dense buffers.
constexpr double kDenseShare = 1.0 / 16;
constexpr const char* kComputingTask = "Computing Task ...No. ";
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

void threadMarker(int tid, double flag) {
  writeOut(std::string(kThreadMarker) + std::to_string(tid) + "--");
  DEBUGP(flag);
}

std::string matrixLine(const char* label, const arma::SpMat<double>& m) {
  return std::string(label) + kElement + std::to_string(m.n_nonzero) + kSummation +
         formatReal(arma::accu(m)) + "\n";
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
bool buildNormalizedPrior(const PairRegion& region, int t, int tid, PairWorkspace& ws) {
  const worklist& task = region.inputs.workList[static_cast<std::size_t>(t)];
  threadMarker(tid, 201);
  const std::clock_t priorStart = std::clock();
  buildPrior(task, region.inputs.blastscoreList, ws.pos1, ws.pos2, ws.h0List, ws.H);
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

// The end of a task in chunks through the board, so that threads done with their own tasks
// take a share.
ChunkRunner shareWithIdleThreads(PairRegion& region, int tid) {
  return [&region, tid](std::size_t chunks, const ChunkWork& work) {
    region.board.runChunks(tid, chunks, work);
  };
}

// Writes the sparse final X column-major into ws.R (sized N2 x N1 by the caller), in a kept
// buffer where one fits.
void exportSparseIterate(PairRegion& region, int tid, PairWorkspace& ws) {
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
bool iterate(PairRegion& region, int t, int tid, PairWorkspace& ws) {
  const IterationSettings& settings = region.inputs.settings;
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
    noteIterations(settings.progress, t, k);
    writeOut(kNonzero + std::to_string(nonzero) + "\n");
    writeOut(timingLine(kIterationTime, cpuSecondsSince(stepStart), t));
  }
  ws.R.rows = N2;
  ws.R.cols = N1;
  if (dense) {
    exportIterate(step, ws.R.storage, shareWithIdleThreads(region, tid));
    ws.reserved -= region.board.keepSpare(std::move(step.X));
  } else {
    exportSparseIterate(region, tid, ws);
  }
  return !region.board.stopped();
}

// From the final X to the task's kept scores: the flags, Temp/Last_<t>.txt, pruning,
// normalization and the move into region.scores[t]. False when the run is stopping.
bool keepScores(PairRegion& region, int t, int tid, PairWorkspace& ws) {
  const ChunkRunner share = shareWithIdleThreads(region, tid);
  threadMarker(tid, 204);
  fillScoreVector(ws.R, ws.finalVecMembership, share);
  if (region.board.stopped()) return false;
  threadMarker(tid, 205);
  char name[64];
  std::snprintf(name, sizeof name, kLastFile, t);
  writeMatrixAbove(ws.R.values(), ws.R.rows, ws.R.cols, kScoreFloor, name);
  threadMarker(tid, 206);
  pruneVecTopK(ws.R, ws.finalVecMembership, region.inputs.settings.maxveclen, share);
  if (region.board.stopped()) return false;
  threadMarker(tid, 207);
  normalizeR_byL1norm(ws.R, ws.finalVecMembership);
  if (region.buildsTable && !scoresWillFit(region, t, ws.R.size)) return false;
  threadMarker(tid, 208);
  TaskScores& scores = region.scores[static_cast<std::size_t>(t)];
  BigBuffer spare;
  readMatchScores(ws.R, ws.finalVecMembership, scores, &spare);
  ws.reserved -= region.board.keepSpare(std::move(spare));
  region.source.offer(t, ws.h0List, scores);
  if (region.job)
    scores = TaskScores();  // the source keeps them
  else
    region.board.chargeScores(taskScoreBytes(scores.count, scores.colStart.size() - 1));
  const std::size_t total = gatherScores(region, scores.count);
  threadMarker(tid, 209);
  writeOut(kTotalScores + std::to_string(total) + "\n");
  return true;
}
}  // namespace

void computeTask(PairRegion& region, int t, int tid, PairWorkspace& ws) {
  const worklist& task = region.inputs.workList[static_cast<std::size_t>(t)];
  const std::uint64_t memory = region.inputs.taskMemory[static_cast<std::size_t>(t)];
  if (!region.board.reserve(memory,
                            densePanelBytes(static_cast<std::size_t>(task.numNodes1),
                                            static_cast<std::size_t>(task.numNodes2)),
                            2, tid, ws.reserved)) {
    // With nothing else running, only the scores gathered so far stand in the way.
    if (!region.board.stopped())
      region.board.stop(
          "Error: the match scores gathered so far (" + formatBytes(region.board.scoreBytes()) +
          ") leave too little of the " + formatBytes(region.board.budget()) +
          " of memory available for computing those of " + pairName(region.inputs.spList, task) +
          " (" + formatBytes(memory) + ")" + keepFewerScores(region.inputs, region.board.budget()));
    return;
  }
  noteTaskBegun(region.inputs.settings.progress, t);
  try {
    writeOut(kComputingTask + std::to_string(t) + "\n");
    buildNetworks(task, ws);
    if (!buildNormalizedPrior(region, t, tid, ws)) {
      std::lock_guard<std::mutex> hold(region.emptyPrior.lock);
      region.emptyPrior.found = true;
      if (region.emptyPrior.task < 0 || t < region.emptyPrior.task) {
        region.emptyPrior.task = t;
        region.emptyPrior.hadEntries = ws.H.n_nonzero > 0;
      }
    } else if (iterate(region, t, tid, ws) && keepScores(region, t, tid, ws)) {
      noteTaskEnded(region.inputs.settings.progress, t, TaskState::done);
    }
  } catch (const std::bad_alloc&) {
    region.board.stop("Error: out of memory while computing the match scores of " +
                      pairName(region.inputs.spList, task) + "\n");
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

std::string emptyPriorMessage(const PairRegion& region) {
  const worklist& task = region.inputs.workList[static_cast<std::size_t>(region.emptyPrior.task)];
  std::string cause = region.emptyPrior.hadEntries ? "their scores above 1e-9 sum to 0"
                                                   : "no score between them is above 1e-9";
  if (region.inputs.settings.similarityFile) {
    const std::string file = region.inputs.settings.similarityFile(task.sp1, task.sp2);
    if (inputFileAt(file) == InputFile::missing)
      cause = "no score between them is above 1e-9, and " + file + " is missing";
    else
      cause += " in " + file;
  }
  return "Error: species " + pairName(region.inputs.spList, task) + ": " + cause +
         ", so their prior cannot be normalized\n";
}

std::vector<int> takeHeldTasks(PairRegion& region, const std::vector<int>& mine) {
  std::vector<int> compute;
  std::vector<matrix> prior;
  for (int t : mine) {
    if (region.job) {  // a job passes over what its source holds, and leaves it there
      if (region.source.holds(t)) {
        ++region.loaded;
        noteTaskEnded(region.inputs.settings.progress, t, TaskState::loaded);
      } else {
        compute.push_back(t);
      }
      continue;
    }
    TaskScores scores;
    std::string note;
    const bool held = region.source.load(t, scores, prior, note);
    if (!note.empty()) {  // a worker's standard error goes nowhere: rank 0 says it
      if (region.buildsTable)
        writeErr(note);
      else
        shipNote(note);
    }
    if (!held) {
      compute.push_back(t);
      continue;
    }
    char name[64];
    std::snprintf(name, sizeof name, kH0File, t);
    writematrix(prior, name);
    std::snprintf(name, sizeof name, kLastFile, t);
    std::remove(name);
    noteTaskEnded(region.inputs.settings.progress, t, TaskState::loaded);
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
    gatherScores(region, count);
  }
  return compute;
}
