#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <armadillo>

#include "common/big_buffer.h"
#include "matchscore/kernel/dense_step.h"
#include "matchscore/work/task_matrices.h"

namespace {
// A species pair for the dense step: networks with a node of degree 0 and a hub, a prior
// with negative entries and an empty column.
struct Pair {
  arma::SpMat<double> A, B, H;
};

VecVecInt randomNetwork(int n, int edges, std::mt19937& rng) {
  VecVecInt adj(static_cast<std::size_t>(n));
  auto link = [&](int a, int b) {
    adj[static_cast<std::size_t>(a)].push_back(b);
    adj[static_cast<std::size_t>(b)].push_back(a);
  };
  for (int e = 0; e < edges && n > 2; ++e) {
    const int a = 1 + static_cast<int>(rng() % static_cast<unsigned>(n - 1));
    const int b = 1 + static_cast<int>(rng() % static_cast<unsigned>(n - 1));
    if (a != b) link(a, b);
  }
  for (int b = 2; b < n; b += 2) link(1, b);  // node 1 is a hub; node 0 has no neighbour
  return adj;
}

Pair randomPair(int N1, int N2, unsigned seed) {
  std::mt19937 rng(seed);
  Pair p;
  p.A = columnNormalized(randomNetwork(N1, 3 * N1, rng));
  p.B = columnNormalized(randomNetwork(N2, 3 * N2, rng));
  p.H.zeros(static_cast<arma::uword>(N2), static_cast<arma::uword>(N1));
  for (int e = 0; e < 2 * (N1 + N2); ++e) {
    const int r = static_cast<int>(rng() % static_cast<unsigned>(N2));
    const int c = static_cast<int>(rng() % static_cast<unsigned>(N1));
    if (c == N1 / 2 && N1 > 1) continue;  // one column of the prior stays empty
    p.H(static_cast<arma::uword>(r), static_cast<arma::uword>(c)) =
        (rng() % 5 == 0 ? -1.0 : 1.0) * (1 + rng() % 1000) / 7.0;
  }
  p.H /= arma::accu(p.H);
  return p;
}

// The step as the plain formulation defines it, column-major: entry (r, c) of B * X adds
// B(r, k) * X(k, c) for k ascending, entry (r, c) of the product with A^T adds
// (B * X)(r, i) * A(c, i) for i ascending, then alpha scales the sum and (1 - alpha) * H(r, c)
// is added where H holds an entry.
unsigned long long plainStep(std::vector<double>& X, const Pair& p, double alpha) {
  const arma::uword N2 = p.B.n_rows, N1 = p.A.n_rows;
  const arma::SpMat<double> Bt = p.B.t(), At = p.A.t();
  std::vector<double> BX(X.size());
  for (arma::uword c = 0; c < N1; ++c)
    for (arma::uword r = 0; r < N2; ++r) {
      double sum = 0.0;
      for (arma::uword e = Bt.col_ptrs[r]; e < Bt.col_ptrs[r + 1]; ++e)
        sum += Bt.values[e] * X[c * N2 + Bt.row_indices[e]];
      BX[c * N2 + r] = sum;
    }
  const double keep = 1.0 - alpha;
  unsigned long long nonzero = 0;
  for (arma::uword c = 0; c < N1; ++c)
    for (arma::uword r = 0; r < N2; ++r) {
      double sum = 0.0;
      for (arma::uword e = At.col_ptrs[c]; e < At.col_ptrs[c + 1]; ++e)
        sum += BX[At.row_indices[e] * N2 + r] * At.values[e];
      double v = alpha * sum;
      const double h = p.H(r, c);
      if (h != 0.0) v = v + keep * h;
      X[c * N2 + r] = v;
      nonzero += v != 0.0;
    }
  return nonzero;
}

// Runs `steps` steps from the prior with `kernel`, phase panels in descending order (any order
// must give the same bytes); returns the column-major iterate and each step's non-zero count.
std::vector<double> panelSteps(const Pair& p, double alpha, int steps, DenseKernel kernel,
                               std::vector<unsigned long long>& nonzero) {
  DenseStep step;
  planDenseStep(p.A, p.B, p.H, alpha, kernel, step);
  loadIterate(p.H, step);
  for (int s = 0; s < steps; ++s) {
    for (std::size_t k = phaseOnePanels(step); k-- > 0;) runPhaseOne(step, k);
    unsigned long long count = 0;
    for (std::size_t k = phaseTwoPanels(step); k-- > 0;)
      count += runPhaseTwo(step, k, s + 1 == steps);
    nonzero.push_back(count);
  }
  BigBuffer M;
  exportIterate(step, M);
  const std::size_t n = p.A.n_rows * p.B.n_rows;
  return std::vector<double>(M.as<double>(), M.as<double>() + n);
}

std::vector<DenseKernel> runnableKernels() {
  std::vector<DenseKernel> kernels;
  for (DenseKernel k : {DenseKernel::portable, DenseKernel::avx2, DenseKernel::avx512})
    if (denseKernelRuns(k)) kernels.push_back(k);
  return kernels;
}
}  // namespace

TEST(DenseStep, EveryKernelGivesThePlainSumsByteForByte) {
  struct Case {
    int N1, N2;
    double alpha;
  };
  // Sizes below, at and past the panel width and the lockstep groups, and panels too large for
  // a core's cache (read with look-ahead) in either phase.
  for (const Case& c :
       {Case{1, 1, 0.9}, Case{7, 13, 0.9}, Case{8, 8, 0.5}, Case{40, 33, 0.9}, Case{70, 129, 1.0},
        Case{65, 20, 0.0}, Case{9, 12300, 0.9}, Case{12300, 10, 0.9}}) {
    const Pair p = randomPair(c.N1, c.N2, static_cast<unsigned>(c.N1 * 131 + c.N2));
    std::vector<double> plain(c.N1 * c.N2);
    for (arma::uword col = 0; col < p.H.n_cols; ++col)
      for (arma::uword row = 0; row < p.H.n_rows; ++row)
        plain[col * p.H.n_rows + row] = p.H(row, col);
    std::vector<unsigned long long> plainNonzero;
    for (int s = 0; s < 4; ++s) plainNonzero.push_back(plainStep(plain, p, c.alpha));
    for (DenseKernel kernel : runnableKernels()) {
      SCOPED_TRACE(std::string(denseKernelName(kernel)) + " " + std::to_string(c.N1) + "x" +
                   std::to_string(c.N2) + " alpha " + std::to_string(c.alpha));
      std::vector<unsigned long long> nonzero;
      const std::vector<double> X = panelSteps(p, c.alpha, 4, kernel, nonzero);
      EXPECT_EQ(nonzero, plainNonzero);
      ASSERT_EQ(X.size(), plain.size());
      EXPECT_EQ(std::memcmp(X.data(), plain.data(), X.size() * sizeof(double)), 0);
    }
  }
}

TEST(DenseStep, BuffersOfAnEarlierStepServeWhateverTheyHold) {
  // A step of a larger pair leaves its buffers full of its own values; planted NaNs would show
  // wherever the next step read a cell it had not written first.
  const Pair large = randomPair(70, 129, 5), small = randomPair(33, 40, 6);
  for (DenseKernel kernel : runnableKernels()) {
    SCOPED_TRACE(denseKernelName(kernel));
    std::vector<unsigned long long> freshNonzero, reusedNonzero;
    const std::vector<double> fresh = panelSteps(small, 0.9, 3, kernel, freshNonzero);

    DenseStep step;
    planDenseStep(large.A, large.B, large.H, 0.9, kernel, step);
    loadIterate(large.H, step);
    for (std::size_t k = 0; k < phaseOnePanels(step); ++k) runPhaseOne(step, k);
    for (std::size_t k = 0; k < phaseTwoPanels(step); ++k) runPhaseTwo(step, k, false);
    double* x = step.X.as<double>();
    for (std::size_t k = 0; k < step.X.bytes() / sizeof(double); k += 5) x[k] = std::nan("");
    double* bx = step.BX.as<double>();
    for (std::size_t k = 0; k < step.BX.bytes() / sizeof(double); k += 3) bx[k] = std::nan("");
    const void* xBefore = step.X.as<void>();
    const void* bxBefore = step.BX.as<void>();

    planDenseStep(small.A, small.B, small.H, 0.9, kernel, step);
    EXPECT_EQ(step.X.as<void>(), xBefore);  // no new mapping
    EXPECT_EQ(step.BX.as<void>(), bxBefore);
    loadIterate(small.H, step);
    for (int s = 0; s < 3; ++s) {
      for (std::size_t k = 0; k < phaseOnePanels(step); ++k) runPhaseOne(step, k);
      unsigned long long count = 0;
      for (std::size_t k = 0; k < phaseTwoPanels(step); ++k) count += runPhaseTwo(step, k, s == 2);
      reusedNonzero.push_back(count);
    }
    BigBuffer M;
    exportIterate(step, M);
    EXPECT_EQ(reusedNonzero, freshNonzero);
    EXPECT_EQ(std::memcmp(M.as<double>(), fresh.data(), fresh.size() * sizeof(double)), 0);
    EXPECT_EQ(step.X.as<void>(), xBefore);  // kept for the next step
  }
}

TEST(DenseStep, EqualsTheSparseProductsUpToRounding) {
  const Pair p = randomPair(45, 38, 7);
  const double alpha = 0.8;
  arma::SpMat<double> X = p.H;
  for (int s = 0; s < 5; ++s) X = alpha * ((p.B * X) * p.A.t()) + (1.0 - alpha) * p.H;
  const arma::Mat<double> sparse(X);
  for (DenseKernel kernel : runnableKernels()) {
    SCOPED_TRACE(denseKernelName(kernel));
    std::vector<unsigned long long> nonzero;
    const std::vector<double> dense = panelSteps(p, alpha, 5, kernel, nonzero);
    for (std::size_t k = 0; k < dense.size(); ++k)
      ASSERT_NEAR(dense[k], sparse(k), 1e-12 * std::fabs(sparse(k)) + 1e-300) << k;
    EXPECT_GT(nonzero.back(), dense.size() / 2);  // the networks filled X in
  }
}

TEST(DenseStep, RefusesNetworksThatAreNotColumnNormalized) {
  Pair p = randomPair(9, 9, 3);
  p.B(0, 1) = 0.25;
  p.B(2, 1) = 0.5;
  DenseStep step;
  EXPECT_THROW(planDenseStep(p.A, p.B, p.H, 0.9, DenseKernel::portable, step),
               std::invalid_argument);
}

TEST(DenseStep, ExportInChunksOfColumnsInAnyOrder) {
  // 20,000 rows: a chunk of whole column windows holds fewer than the 200 columns.
  const Pair p = randomPair(200, 20000, 23);
  std::size_t chunkCount = 0;
  const ChunkRunner backwards = [&](std::size_t chunks, const ChunkWork& work) {
    chunkCount = chunks;
    for (std::size_t c = chunks; c-- > 0;) work(c);
  };
  std::vector<BigBuffer> out(2);
  for (int k = 0; k < 2; ++k) {
    DenseStep step;
    planDenseStep(p.A, p.B, p.H, 0.6, fastestDenseKernel(), step);
    loadIterate(p.H, step);
    if (k == 0)
      exportIterate(step, out[0]);
    else
      exportIterate(step, out[1], backwards);
  }
  EXPECT_GE(chunkCount, 2u);
  EXPECT_EQ(std::memcmp(out[0].as<double>(), out[1].as<double>(), 200 * 20000 * sizeof(double)), 0);
}
