#include "matchscore/pair_iteration.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include <armadillo>

#include "common/console.h"
#include "common/fail.h"
#include "driver/trace.h"
#include "matchscore/score_vector.h"
#include "matchscore/temp_files.h"

namespace {
constexpr double kFloor = 1e-9;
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

// Everything one thread needs for a task; reused from task to task.
struct PairWorkspace {
  arma::SpMat<double> A, At, B, H, X;
  ScoreVector R;          // R.M is the dense iterate once X turns dense, and the final M
  arma::Mat<double> BX;   // B * X while X is dense
  VecInt pos1, pos2;
  std::vector<matrix> h0List;
  VecBool finalVecMembership;
};

void threadMarker(int tid, double flag) {
  writeOut(std::string(kThreadMarker) + std::to_string(tid) + "--");
  DEBUGP(flag);
}

std::string formatted(const char* format, double seconds, int task = 0) {
  char line[160];
  std::snprintf(line, sizeof line, format, seconds, task);
  return line;
}

double secondsSince(std::clock_t start) {
  return static_cast<double>(std::clock() - start) / 1000000.0;
}

// The column-normalized network: column i holds 1/deg(i) in the rows of i's neighbours. A
// neighbour listed twice is set twice to the same value, so it appears once.
arma::SpMat<double> columnNormalized(const VecVecInt& adj) {
  const std::size_t n = adj.size();
  arma::uvec colptr(n + 1);
  std::vector<arma::uword> rows;
  std::vector<double> values;
  colptr[0] = 0;
  VecInt sorted;
  for (std::size_t i = 0; i < n; ++i) {
    sorted = adj[i];
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const double v = 1.0 / static_cast<double>(adj[i].size());
    for (int k : sorted) {
      rows.push_back(static_cast<arma::uword>(k));
      values.push_back(v);
    }
    colptr[i + 1] = rows.size();
  }
  return arma::SpMat<double>(arma::uvec(rows), colptr, arma::vec(values), n, n);
}

std::string matrixLine(const char* label, const arma::SpMat<double>& m) {
  return std::string(label) + kElement + std::to_string(m.n_nonzero) + kSummation +
         formatReal(arma::accu(m)) + "\n";
}

// Moves the sparse iterate into the dense buffer R.M (N2 x N1).
void makeDense(PairWorkspace& ws) {
  const arma::SpMat<double>& X = ws.X;
  ws.R.M.zeros(X.n_rows, X.n_cols);
  for (arma::uword c = 0; c < X.n_cols; ++c) {
    double* col = ws.R.M.colptr(c);
    for (arma::uword p = X.col_ptrs[c]; p < X.col_ptrs[c + 1]; ++p)
      col[X.row_indices[p]] = X.values[p];
  }
  ws.X.reset();
}

// One step X <- alpha * (B * X * A^T) + (1 - alpha) * H on the dense iterate in R.M, with BX
// as the only other buffer. Returns the number of non-zero entries of the new X.
//
// B * X: each column of X is multiplied by B through B's columns (scatter into one column of
// BX, which stays in cache). (BX) * A^T: column c of the product gathers the columns i of BX
// with A(c, i) != 0, i.e. column c of A^T, then is scaled and gets the prior added while it
// is still in cache. (Gathering over blocks of rows, so that a block of every column of BX
// stays in cache, measured slower on a 4,000 x 4,000 task.)
unsigned long long denseStep(PairWorkspace& ws, double alpha) {
  arma::Mat<double>& X = ws.R.M;
  const arma::SpMat<double>& B = ws.B;
  const arma::SpMat<double>& At = ws.At;
  const arma::SpMat<double>& H = ws.H;
  const arma::uword N2 = X.n_rows, N1 = X.n_cols;
  ws.BX.set_size(N2, N1);
  for (arma::uword c = 0; c < N1; ++c) {
    const double* x = X.colptr(c);
    double* out = ws.BX.colptr(c);
    std::fill(out, out + N2, 0.0);
    for (arma::uword k = 0; k < N2; ++k) {
      const double xk = x[k];
      if (xk == 0.0) continue;
      for (arma::uword p = B.col_ptrs[k]; p < B.col_ptrs[k + 1]; ++p)
        out[B.row_indices[p]] += B.values[p] * xk;
    }
  }
  const double keep = 1.0 - alpha;
  unsigned long long nonzero = 0;
  for (arma::uword c = 0; c < N1; ++c) {
    double* out = X.colptr(c);
    std::fill(out, out + N2, 0.0);
    for (arma::uword p = At.col_ptrs[c]; p < At.col_ptrs[c + 1]; ++p) {
      const double a = At.values[p];
      const double* in = ws.BX.colptr(At.row_indices[p]);
      for (arma::uword r = 0; r < N2; ++r) out[r] += in[r] * a;
    }
    for (arma::uword r = 0; r < N2; ++r) out[r] = alpha * out[r];
    for (arma::uword p = H.col_ptrs[c]; p < H.col_ptrs[c + 1]; ++p) {
      double& v = out[H.row_indices[p]];
      v = v + keep * H.values[p];
    }
    for (arma::uword r = 0; r < N2; ++r) nonzero += (out[r] != 0.0);
  }
  return nonzero;
}

// Processes one task on the calling thread. Returns false when the task's prior sums to 0
// (nothing of the task is merged then).
bool computeTask(int t, int tid, const worklist& task, const std::vector<blastscore>& blastscoreList,
                 int K, double alpha, int maxveclen, IterateForm form, PairWorkspace& ws,
                 PairTable& matchScores, std::mutex& scoreLock) {
  const int N1 = task.numNodes1, N2 = task.numNodes2;
  writeOut(kComputingTask + std::to_string(t) + "\n");
  ws.A = columnNormalized(task.adjList1);
  writeOut(std::to_string(N1) + " " + std::to_string(N2) + "\n");
  writeOut(matrixLine(kSettingA, ws.A));
  ws.B = columnNormalized(task.adjList2);
  writeOut(matrixLine(kSettingB, ws.B));

  threadMarker(tid, 201);
  const std::clock_t priorStart = std::clock();
  std::fill(ws.pos1.begin(), ws.pos1.end(), 0);
  std::fill(ws.pos2.begin(), ws.pos2.end(), 0);
  for (int u = 0; u < N1; ++u) ws.pos1[static_cast<std::size_t>(task.idxList1[u])] = u + 1;
  for (int u = 0; u < N2; ++u) ws.pos2[static_cast<std::size_t>(task.idxList2[u])] = u + 1;
  char name[64];
  std::snprintf(name, sizeof name, kH0File, t);
  ws.h0List.clear();
  // A record keeps the smaller identifier first, which may belong to either species of the
  // task: both orientations are looked at, so no similarity pair is lost to identifier naming.
  for (const blastscore& b : blastscoreList) {
    if (!(std::fabs(b.score) > kFloor)) continue;
    const std::size_t i1 = static_cast<std::size_t>(b.idx1), i2 = static_cast<std::size_t>(b.idx2);
    int c = ws.pos1[i1], r = ws.pos2[i2];
    if (c == 0 || r == 0) {
      c = ws.pos1[i2];
      r = ws.pos2[i1];
    }
    if (c > 0 && r > 0) ws.h0List.push_back(matrix{r - 1, c - 1, b.score});
  }
  {
    arma::umat locations(2, ws.h0List.size());
    arma::vec values(ws.h0List.size());
    for (std::size_t e = 0; e < ws.h0List.size(); ++e) {
      locations(0, e) = static_cast<arma::uword>(ws.h0List[e].row);
      locations(1, e) = static_cast<arma::uword>(ws.h0List[e].col);
      values[e] = ws.h0List[e].value;
    }
    ws.H = arma::SpMat<double>(locations, values, static_cast<arma::uword>(N2),
                               static_cast<arma::uword>(N1));
  }
  threadMarker(tid, 202);
  writematrix(ws.h0List, name);
  threadMarker(tid, 203);
  writeOut(std::string(kSettingH) + kHElement + std::to_string(ws.H.n_nonzero) + "\n");
  const double priorSeconds = secondsSince(priorStart);
  const double s = arma::accu(ws.H);
  if (s == 0.0) return false;
  ws.H /= s;
  writeOut(formatted(kBuildingTime, priorSeconds));

  ws.At = ws.A.t();
  ws.X = ws.H;
  bool dense = form == IterateForm::allDense;
  if (dense) makeDense(ws);
  const double denseFrom = kDenseShare * static_cast<double>(N1) * static_cast<double>(N2);
  const double fanOut =
      std::max(1.0, static_cast<double>(ws.A.n_nonzero) / std::max(N1, 1)) *
      std::max(1.0, static_cast<double>(ws.B.n_nonzero) / std::max(N2, 1));
  writeOut(kTensorProduct);
  for (int k = 1; k <= K; ++k) {
    const std::clock_t stepStart = std::clock();
    writeOut(kIteration + std::to_string(k) + "\n");
    unsigned long long nonzero = 0;
    // The step multiplies every non-zero of X by about deg(B) * deg(A) neighbour pairs, so
    // the product can be far denser than X: switch when the product may pass the share, or
    // the sparse step would itself hold a nearly full matrix in its sparse form.
    if (!dense && form == IterateForm::switchToDense &&
        static_cast<double>(ws.X.n_nonzero) * fanOut > denseFrom) {
      makeDense(ws);
      dense = true;
    }
    if (dense) {
      nonzero = denseStep(ws, alpha);
    } else {
      ws.X = alpha * ((ws.B * ws.X) * ws.At) + (1.0 - alpha) * ws.H;
      nonzero = ws.X.n_nonzero;
    }
    writeOut(kNonzero + std::to_string(nonzero) + "\n");
    writeOut(formatted(kIterationTime, secondsSince(stepStart), t));
  }
  if (!dense) makeDense(ws);
  ws.BX.reset();
  threadMarker(tid, 204);

  fillScoreVector(ws.R, ws.finalVecMembership);
  threadMarker(tid, 205);
  std::snprintf(name, sizeof name, kLastFile, t);
  writeMatrixAbove(ws.R.M, kFloor, name);
  threadMarker(tid, 206);
  pruneVecTopK(ws.R, ws.finalVecMembership, maxveclen);
  threadMarker(tid, 207);
  normalizeR_byL1norm(ws.R, ws.finalVecMembership);
  threadMarker(tid, 208);
  std::size_t total = 0;
  {
    std::lock_guard<std::mutex> hold(scoreLock);
    readMatchScores(ws.R, ws.finalVecMembership, task.idxList1, task.idxList2, matchScores);
    total = matchScores.entries.size();
  }
  threadMarker(tid, 209);
  ws.finalVecMembership = VecBool();
  ws.R.M.reset();
  ws.R.size = 0;
  ws.A.reset();
  ws.At.reset();
  ws.B.reset();
  ws.H.reset();
  writeOut(kTotalScores + std::to_string(total) + "\n");
  return true;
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
}  // namespace

void computeMatchScores(int K, double alpha, int maxveclen, int threadCount, const VecStr& spList,
                        const VecStr& idList, const std::vector<worklist>& workList,
                        const std::vector<blastscore>& blastscoreList, PairTable& matchScores,
                        IterateForm form) {
  checkTaskSizes(spList, workList);
  const int W = static_cast<int>(workList.size());
  const std::size_t nodeCount = idList.size();
  std::mutex scoreLock;
  std::atomic<bool> priorFailed{false};
#pragma omp parallel num_threads(threadCount) default(none) \
    firstprivate(W, K, alpha, maxveclen, form, nodeCount)      \
    shared(workList, blastscoreList, matchScores, scoreLock, priorFailed)
  {
    const int tid = omp_get_thread_num(), team = omp_get_num_threads();  // team may be < T
    PairWorkspace ws;  // private: declared in the region
    ws.pos1.assign(nodeCount, 0);
    ws.pos2.assign(nodeCount, 0);
    for (int base = 0; base < W; base += team) {  // same trip count on every thread
      const int t = base + tid;
      if (t < W) {
        if (!computeTask(t, tid, workList[static_cast<std::size_t>(t)], blastscoreList, K, alpha,
                         maxveclen, form, ws, matchScores, scoreLock))
          priorFailed = true;
      } else {
        writeOut(kIdleThread + std::to_string(tid) + "\n");
      }
#pragma omp barrier
      // Every thread reads the flag between two barriers, so all of them leave together.
      const bool stop = priorFailed;
#pragma omp barrier
      if (stop) break;
    }
  }
  if (priorFailed) failRun(kDivisionByZero);
}
