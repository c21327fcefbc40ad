// The data layout of the dense iteration step and the kernels that run it, one set per
// instruction-set level. The kernels are compiled in their own units (for the baseline
// x86-64 target, for AVX2 with FMA and for AVX-512) and chosen at run time; every unit is
// built with floating-point contraction off and sums every entry's terms in the same order,
// so all of them give the same bytes.
//
// Weighted operands. Both networks are column-normalized: every entry of column k of B is the
// same weight b(k), and of column i of A the same a(i). A term of B * X, B(r, k) * X(k, c), is
// therefore the same product b(k) * X(k, c) for every row r, and a term of (B * X) * A^T,
// (B * X)(r, i) * A(c, i), the same product (B * X)(r, i) * a(i) for every column c. Each such
// product is formed once, when its operand is stored, and the sums only add: the panels hold
// Y = b(k) * X(k, c) while more steps follow (X itself after the last step) and
// Z = (B * X)(r, i) * a(i).
//
// Layout. Y (N2 x N1) is held in column panels: panel p holds the 8 columns 8p .. 8p + 7 as
// rows of 8 doubles, so one 64-byte load brings Y(k, 8p .. 8p + 7). Z is held in row panels:
// panel q holds the 8 rows 8q .. 8q + 7 as columns of 8 doubles. Rows and columns are stored in
// a permuted order (nodes of similar degree side by side, see dense_step.h); node indices in
// the term lists are storage positions. Padded rows and columns (up to a multiple of 8) have
// no terms and stay zero.
//
// Phase one computes Z one Y panel at a time: the rows of B are taken in lockstep groups of
// G (see DenseTerms), each term adds one row of the panel to its row's 8-wide accumulator, and
// the G x 8 block, weighted by a, is transposed into Z. Phase two computes the new X one Z
// panel at a time the same way over the rows of A, scales the sums by alpha, adds
// (1 - alpha) * H, counts the non-zero entries, weights them by b unless this is the last step
// and transposes them into the Y panels.
#pragma once

#include <cstddef>

// The term lists of one matrix's rows in lockstep groups of G stored rows. The rows of a group
// come longest first; length[g * G + j] is the term count of its row j. Terms are interleaved
// while several rows run: with M rows still running (term index below the length of row
// M - 1), term s of each of them follows term s of the row before, one slot a term.
struct DenseTerms {
  std::size_t groups = 0;
  bool far = false;  // the panels read are larger than a core's cache
  const unsigned* length = nullptr;
  const std::size_t* start = nullptr;  // group g's first slot
  const int* idx = nullptr;            // storage position of the row to add, times 8
                                       // (kPrefetchAhead * G more, zero, after the last)
};

struct DenseLayout {
  int group = 1;                  // rows of a lockstep group (the kernel's G)
  std::size_t xPanels = 0;        // column panels of Y
  std::size_t xPanelStride = 0;   // doubles per Y panel: padded N2 * 8
  std::size_t bxPanels = 0;       // row panels of Z
  std::size_t bxPanelStride = 0;  // doubles per Z panel: padded N1 * 8

  DenseTerms b;  // phase one: the rows of B, over the storage rows of Y
  DenseTerms a;  // phase two: the rows of A (the columns of X), over the storage columns of Z
  const double* bWeight = nullptr;  // b by storage row (padded with zeros)
  const double* aWeight = nullptr;  // a by storage column (padded with zeros)

  // The prior by row panel, in ascending storage column: entries [hStart[q], hStart[q + 1])
  // add hVal to the entry of storage column hKey / 8, row 8q + hKey % 8.
  const std::size_t* hStart = nullptr;
  const int* hKey = nullptr;
  const double* hVal = nullptr;  // (1 - alpha) * H(r, c), formed once

  double alpha = 0.0;
  double* X = nullptr;   // the Y (or final X) panels
  double* BX = nullptr;  // the Z panels
};

namespace dense_kernels {
// Phase one for Y panel p; phase two for Z panel q, returning the non-zero entries of the new
// X in that panel's rows; `weighNext` stores b(k) * X(k, c) for a following step, otherwise X.
void phaseOnePortable(const DenseLayout& layout, std::size_t p);
unsigned long long phaseTwoPortable(const DenseLayout& layout, std::size_t q, bool weighNext);
void phaseOneAvx2(const DenseLayout& layout, std::size_t p);
unsigned long long phaseTwoAvx2(const DenseLayout& layout, std::size_t q, bool weighNext);
void phaseOneAvx512(const DenseLayout& layout, std::size_t p);
unsigned long long phaseTwoAvx512(const DenseLayout& layout, std::size_t q, bool weighNext);

// Term slots a far panel's rows are asked for ahead of their use.
constexpr int kPrefetchAhead = 4;

// Lockstep widths: the accumulators of a group fill half of the vector registers.
constexpr int kPortableGroup = 2;
constexpr int kAvx2Group = 4;
constexpr int kAvx512Group = 8;
}  // namespace dense_kernels
