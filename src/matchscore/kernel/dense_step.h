// The dense form of one iteration step, X <- alpha * (B * X * A^T) + (1 - alpha) * H, once the
// iterate of a task is too full for sparse products: the term lists and panel buffers the
// kernels of dense_kernel.h read and write, the choice of kernel, and the conversions between
// the panels and a sparse or column-major matrix.
//
// Every entry sums its terms in the order of the plain formulation: entry (r, c) of B * X
// adds B(r, k) * X(k, c) for k ascending, entry (r, c) of (B * X) * A^T adds
// (B * X)(r, i) * A(c, i) for i ascending, the sum is scaled by alpha and the prior then added
// as (1 - alpha) * H(r, c) where H holds an entry. Any kernel, thread count or panel order
// gives the same bytes.
//
// Rows (and columns) are stored in a permuted order: inside each window of 64 consecutive
// nodes, by descending degree, so the rows of a lockstep group have term lists of nearly the
// same length. Windows keep the permutation local, so the conversions stay cache-friendly.
#pragma once

#include <cstddef>
#include <vector>

#include <armadillo>

#include "common/big_buffer.h"
#include "common/chunk_work.h"
#include "matchscore/kernel/dense_kernel.h"

enum class DenseKernel { portable, avx2, avx512 };

// The widest kernel this processor runs (a CPU feature check).
DenseKernel fastestDenseKernel();
// Whether this processor can run `kernel`.
bool denseKernelRuns(DenseKernel kernel);
const char* denseKernelName(DenseKernel kernel);

// The storage behind one DenseTerms view.
struct DenseTermLists {
  std::vector<unsigned> length;
  std::vector<std::size_t> start;
  std::vector<int> idx;
};

// One task's dense iterate and everything its steps read. Filled by planDenseStep; the
// layout points into the vectors and buffers, so the record is not copied.
struct DenseStep {
  DenseKernel kernel = DenseKernel::portable;
  std::size_t N1 = 0, N2 = 0;
  std::vector<int> rowSlot;  // node of the second species -> storage row
  std::vector<int> colSlot;  // node of the first species -> storage column
  DenseTermLists bTerms, aTerms;
  std::vector<double> bWeight, aWeight;
  std::vector<std::size_t> hStart;
  std::vector<int> hKey;
  std::vector<double> hVal;
  BigBuffer X, BX;
  DenseLayout layout;

  DenseStep() = default;
  DenseStep(const DenseStep&) = delete;
  DenseStep& operator=(const DenseStep&) = delete;
};

// Bytes of the two panel buffers of an N2 x N1 iterate (what planDenseStep maps).
std::size_t denseBufferBytes(std::size_t N1, std::size_t N2);
// Bytes of one of them.
std::size_t densePanelBytes(std::size_t N1, std::size_t N2);

// Prepares `step` for the networks A (N1 x N1) and B (N2 x N2), column-normalized (every
// entry of a column holds the same value), and the prior H (N2 x N1), the sparse matrices of
// the task. The panel buffers already in step.X and step.BX serve when they hold at least
// densePanelBytes(N1, N2), whatever they hold (the part of X in use is zeroed, BX is written
// before it is read); a buffer too small is replaced by a new one, mapped zeroed. Throws
// std::bad_alloc when a buffer cannot be mapped.
void planDenseStep(const arma::SpMat<double>& A, const arma::SpMat<double>& B,
                   const arma::SpMat<double>& H, double alpha, DenseKernel kernel, DenseStep& step);

// Puts the iterate X (N2 x N1), sparse or column-major, into the panels of a freshly planned
// step, ready for a step.
void loadIterate(const arma::SpMat<double>& X, DenseStep& step);
void loadIterate(const double* X, DenseStep& step);

// Phase one of a step has phaseOnePanels(step) independent panels, phase two
// phaseTwoPanels(step); every panel of phase one must be done before any of phase two, and
// the reverse between steps. Different panels of one phase may run on different threads.
inline std::size_t phaseOnePanels(const DenseStep& step) { return step.layout.xPanels; }
inline std::size_t phaseTwoPanels(const DenseStep& step) { return step.layout.bxPanels; }
void runPhaseOne(const DenseStep& step, std::size_t panel);
// Returns the number of non-zero entries of the new X in the panel's rows. `lastStep` leaves
// the panels ready for exportIterate instead of for another step.
unsigned long long runPhaseTwo(const DenseStep& step, std::size_t panel, bool lastStep);

// After a last step: writes the iterate column-major (entry (r, c) at c * N2 + r) into the B * X
// buffer and moves that buffer to `out`, in chunks of columns given to `run`. The Y panel
// buffer stays in step.X, free for another step to reuse (it goes with the step otherwise).
void exportIterate(DenseStep& step, BigBuffer& out, const ChunkRunner& run = runChunksHere);
