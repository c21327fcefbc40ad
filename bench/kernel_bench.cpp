// The dense iteration step on one species pair of a data set: the plain column loops the
// program used before the panel kernels (kept here only, as the reference) against every
// panel kernel this processor runs, on one and on two threads, from the same filled-in iterate.
// Prints per-iteration wall time and G multiply-adds per second per core, and checks that
// every kernel's iterate equals the reference byte for byte.
//
//   kernel_bench DATA.IN [--task T] [--iterations N] [--warmup W] [--alpha A] [--threads T]
//                        [--no-reference-pair] [--no-reference] [--fastest-only] [--two-pairs]
//
// --task picks the work-list position (default: the largest task); --warmup steps fill the
// iterate in before timing (default 2); --threads is the largest team tried (default 2);
// --no-reference-pair skips running two reference copies at once (each needs 16 bytes per
// node pair); --no-reference skips the reference altogether (the kernels are then compared
// with the first one timed); --fastest-only times only the widest kernel; --two-pairs then
// runs two copies of the widest kernel at once, one thread each, as two tasks of one batch
// do, against one copy on as many threads (the question whether a batch should run its large
// pairs one after the other with every thread instead).
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <armadillo>

#include "bench_args.h"
#include "bench_support.h"
#include "common/big_buffer.h"
#include "common/pair_table.h"
#include "common/types.h"
#include "driver/run_stages.h"
#include "matchscore/kernel/dense_step.h"
#include "matchscore/work/prior.h"
#include "matchscore/work/task_matrices.h"
#include "matchscore/work/worklist.h"

namespace {
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time of the whole process: on a machine shared with other jobs, the work done
// shows here while the wall time also counts the waits for a core.
double cpuNow() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The reference: X and BX column-major N2 x N1. B * X scatters each column of X through the
// columns of B (skipping zero entries of X, which add nothing); (BX) * A^T gathers, for column
// c, the columns i of BX with A(c, i) != 0.
void referenceStep(double* X, double* BX, const arma::SpMat<double>& B,
                   const arma::SpMat<double>& At, const arma::SpMat<double>& H, double alpha) {
  const arma::uword N2 = B.n_rows, N1 = At.n_cols;
  for (arma::uword c = 0; c < N1; ++c) {
    const double* x = X + c * N2;
    double* out = BX + c * N2;
    std::fill(out, out + N2, 0.0);
    for (arma::uword k = 0; k < N2; ++k) {
      const double xk = x[k];
      if (xk == 0.0) continue;
      for (arma::uword p = B.col_ptrs[k]; p < B.col_ptrs[k + 1]; ++p)
        out[B.row_indices[p]] += B.values[p] * xk;
    }
  }
  const double keep = 1.0 - alpha;
  for (arma::uword c = 0; c < N1; ++c) {
    double* out = X + c * N2;
    std::fill(out, out + N2, 0.0);
    for (arma::uword p = At.col_ptrs[c]; p < At.col_ptrs[c + 1]; ++p) {
      const double a = At.values[p];
      const double* in = BX + At.row_indices[p] * N2;
      for (arma::uword r = 0; r < N2; ++r) out[r] += in[r] * a;
    }
    for (arma::uword r = 0; r < N2; ++r) out[r] = alpha * out[r];
    for (arma::uword p = H.col_ptrs[c]; p < H.col_ptrs[c + 1]; ++p) {
      double& v = out[H.row_indices[p]];
      v = v + keep * H.values[p];
    }
  }
}

// Runs `steps` steps of `step` on `threads` threads sharing the panels of each phase.
void panelSteps(DenseStep& step, int steps, int threads) {
  const long p1 = static_cast<long>(phaseOnePanels(step)),
             p2 = static_cast<long>(phaseTwoPanels(step));
  for (int s = 0; s < steps; ++s) {
    const bool last = s + 1 == steps;
#pragma omp parallel num_threads(threads) default(none) shared(step, p1, p2, last)
    {
#pragma omp for schedule(dynamic, 1)
      for (long p = 0; p < p1; ++p) runPhaseOne(step, static_cast<std::size_t>(p));
#pragma omp for schedule(dynamic, 1)
      for (long q = 0; q < p2; ++q) runPhaseTwo(step, static_cast<std::size_t>(q), last);
    }
  }
}

// `madds`: the multiply-adds of one step of everything timed (two copies do twice the work).
// `cpu`: the processor time of the timed steps.
void report(const char* what, int threads, int steps, double seconds, double cpu, double madds) {
  std::fprintf(stderr,
               "BENCH %-26s threads %d  %8.3f s/iteration  %6.2f G multiply-adds/s/core  "
               "cpu %8.3f s/iteration  %6.2f G multiply-adds per cpu-second\n",
               what, threads, seconds / steps, madds * steps / seconds / 1e9 / threads, cpu / steps,
               madds * steps / cpu / 1e9);
}
}  // namespace

int main(int argc, char** argv) {
  const BenchArgs args = parseBenchArgs(
      argc, argv,
      "usage: kernel_bench DATA.IN [--task T] [--iterations N] [--warmup W] [--alpha A] "
      "[--threads T] [--no-reference-pair] [--no-reference] [--fastest-only] [--two-pairs]\n",
      1, 1, {"--task", "--iterations", "--warmup", "--alpha", "--threads"},
      {"--no-reference-pair", "--no-reference", "--fastest-only", "--two-pairs"});
  int taskNo = args.integer("--task", -1);
  const int steps = args.integer("--iterations", 3);
  const int warmup = args.integer("--warmup", 2), maxThreads = args.integer("--threads", 2);
  const double alpha = args.real("--alpha", 0.9);
  const bool referencePair = !args.has("--no-reference-pair");
  const bool withReference = !args.has("--no-reference"), fastestOnly = args.has("--fastest-only");
  const bool twoPairs = args.has("--two-pairs");

  StageClock clock = startStage();
  // The run's own loading and indexing; the work list without the Temp files and console
  // lines of the run's stage.
  RunState run;
  run.options.descFile = args.positional[0];
  loadData(run);
  indexData(run);
  buildWorkList(run.spList, run.intxns, run.idx2sp, run.workList, run.numberTable, run.adjTables);
  buildBlastscoreList(run.blastScores, run.idList, run.blastscoreList);
  run.blastScores = PairTable();
  run.intxns = PairTable();
  const VecStr& idList = run.idList;
  const std::vector<worklist>& workList = run.workList;
  const std::vector<blastscore>& blastscoreList = run.blastscoreList;
  endStage("loading", clock);
  if (workList.empty()) return 1;
  if (taskNo < 0) {
    taskNo = 0;
    for (std::size_t t = 0; t < workList.size(); ++t)
      if (1.0 * workList[t].numNodes1 * workList[t].numNodes2 >
          1.0 * workList[taskNo].numNodes1 * workList[taskNo].numNodes2)
        taskNo = static_cast<int>(t);
  }
  const worklist& task = workList[static_cast<std::size_t>(taskNo)];

  clock = startStage();
  const arma::SpMat<double> A = columnNormalized(task.adjList1),
                            B = columnNormalized(task.adjList2);
  const arma::SpMat<double> At = A.t();
  VecInt pos1(idList.size(), 0), pos2(idList.size(), 0);
  std::vector<matrix> h0List;
  arma::SpMat<double> H;
  buildPrior(task, blastscoreList, pos1, pos2, h0List, H);
  H /= arma::accu(H);
  const std::size_t N1 = A.n_cols, N2 = B.n_cols, cells = N1 * N2;
  const double madds =
      static_cast<double>(N1) * B.n_nonzero + static_cast<double>(N2) * A.n_nonzero;
  std::fprintf(stderr,
               "BENCH task %d: %zu x %zu nodes, nnz(A) %llu, nnz(B) %llu, %.3f G multiply-adds "
               "per iteration, kernel %s\n",
               taskNo, N1, N2, static_cast<unsigned long long>(A.n_nonzero),
               static_cast<unsigned long long>(B.n_nonzero), madds / 1e9,
               denseKernelName(fastestDenseKernel()));

  // The starting iterate: the prior after `warmup` steps, so X is filled in as in a real run.
  BigBuffer start;
  {
    DenseStep step;
    planDenseStep(A, B, H, alpha, fastestDenseKernel(), step);
    loadIterate(H, step);
    panelSteps(step, warmup, maxThreads);
    exportIterate(step, start);
  }
  endStage("matrices+warmup", clock);

  // The reference on one thread, then two copies at once (two tasks of a batch). Without it,
  // the first kernel's result is what the others must equal (kept as a hash: the buffers of
  // two copies at once leave no room for another iterate).
  BigBuffer reference;
  std::size_t expectedHash = 0;
  bool haveExpected = false;
  const auto hashOf = [cells](const BigBuffer& b) {
    return std::hash<std::string_view>()(std::string_view(b.as<char>(), cells * sizeof(double)));
  };
  double t0 = now(), c0 = cpuNow();
  if (withReference) {
    reference = BigBuffer(cells * sizeof(double));
    BigBuffer referenceBX(cells * sizeof(double));
    std::memcpy(reference.as<double>(), start.as<double>(), cells * sizeof(double));
    t0 = now();
    c0 = cpuNow();
    for (int s = 0; s < steps; ++s)
      referenceStep(reference.as<double>(), referenceBX.as<double>(), B, At, H, alpha);
    report("reference (old) kernel", 1, steps, now() - t0, cpuNow() - c0, madds);
    expectedHash = hashOf(reference);
    haveExpected = true;
  }
  if (withReference && referencePair && maxThreads >= 2) {
    std::vector<BigBuffer> X(2), BX(2);
    for (int c = 0; c < 2; ++c) {
      X[c] = BigBuffer(cells * sizeof(double));
      BX[c] = BigBuffer(cells * sizeof(double));
      std::memcpy(X[c].as<double>(), start.as<double>(), cells * sizeof(double));
    }
    t0 = now();
    c0 = cpuNow();
    std::thread other([&] {
      for (int s = 0; s < steps; ++s)
        referenceStep(X[1].as<double>(), BX[1].as<double>(), B, At, H, alpha);
    });
    for (int s = 0; s < steps; ++s)
      referenceStep(X[0].as<double>(), BX[0].as<double>(), B, At, H, alpha);
    other.join();
    report("reference, two copies", 2, steps, now() - t0, cpuNow() - c0, 2 * madds);
  }

  for (DenseKernel kernel : {DenseKernel::portable, DenseKernel::avx2, DenseKernel::avx512}) {
    if (!denseKernelRuns(kernel)) continue;
    if (fastestOnly && kernel != fastestDenseKernel()) continue;
    for (int threads = 1; threads <= maxThreads; ++threads) {
      DenseStep step;
      planDenseStep(A, B, H, alpha, kernel, step);
      loadIterate(start.as<double>(), step);
      // First touches of fresh pages are not the kernel's work.
      std::memset(step.BX.as<double>(), 0, step.BX.bytes());
      t0 = now();
      c0 = cpuNow();
      panelSteps(step, steps, threads);
      const double seconds = now() - t0, cpu = cpuNow() - c0;
      BigBuffer result;
      exportIterate(step, result);
      const std::size_t hash = hashOf(result);
      if (!haveExpected) {
        expectedHash = hash;
        haveExpected = true;
      }
      const bool same = withReference ? std::memcmp(result.as<double>(), reference.as<double>(),
                                                    cells * sizeof(double)) == 0
                                      : hash == expectedHash;
      const std::string name = std::string("panel kernel ") + denseKernelName(kernel) +
                               (same ? " (equal)" : " (DIFFERS)");
      report(name.c_str(), threads, steps, seconds, cpu, madds);
    }
  }
  endStage("all kernels", clock);

  if (twoPairs && maxThreads >= 2) {
    // Two copies of the widest kernel at once, one thread each, as two large tasks of one batch
    // run; against the same work as one copy after the other on `maxThreads` threads (the
    // figure of the widest kernel above).
    reference.release();
    const DenseKernel kernel = fastestDenseKernel();
    std::vector<DenseStep> copies(2);
    for (DenseStep& step : copies) {
      planDenseStep(A, B, H, alpha, kernel, step);
      loadIterate(start.as<double>(), step);
      std::memset(step.BX.as<double>(), 0, step.BX.bytes());
    }
    start.release();
    t0 = now();
    c0 = cpuNow();
    std::thread other([&] { panelSteps(copies[1], steps, 1); });
    panelSteps(copies[0], steps, 1);
    other.join();
    const double seconds = now() - t0, cpu = cpuNow() - c0;
    bool same = true;
    for (DenseStep& step : copies) {
      BigBuffer result;
      exportIterate(step, result);
      same = same && hashOf(result) == expectedHash;
    }
    report(same ? "two pairs at once (equal)" : "two pairs at once (DIFFERS)", 2, steps, seconds,
           cpu, 2 * madds);
    std::fprintf(stderr, "BENCH two pairs at once: %.3f s per iteration of each pair\n",
                 seconds / steps);
    endStage("two pairs", clock);
  }
  return 0;
}
