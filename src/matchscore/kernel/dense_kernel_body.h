// The loops of the dense step, included once by each kernel unit and compiled there for that
// unit's instruction set. Everything here has internal linkage and calls no library code, so
// no function compiled for a wide instruction set can stand in for another unit's copy.
//
// Each output entry starts from +0.0 and adds its terms one at a time in the order of the
// term list (each term a product formed once, see dense_kernel.h); with contraction off this is
// the same sequence of roundings whatever the vector width.
//
// A row of a panel (8 doubles) is a Pack of the unit's native vectors: one 8-wide vector with
// AVX-512, two 4-wide with AVX2, four 2-wide on the baseline target. A vector type wider than
// the unit's registers would be split by the compiler through memory.
#pragma once

#include <cstddef>

#include "matchscore/kernel/dense_kernel.h"

namespace {
#if defined(__AVX512F__)
typedef double Native __attribute__((vector_size(64)));
typedef long long NativeMask __attribute__((vector_size(64)));
#elif defined(__AVX__)
typedef double Native __attribute__((vector_size(32)));
typedef long long NativeMask __attribute__((vector_size(32)));
#else
typedef double Native __attribute__((vector_size(16)));
typedef long long NativeMask __attribute__((vector_size(16)));
#endif
constexpr int kLanes = sizeof(Native) / sizeof(double);
constexpr int kParts = 8 / kLanes;

#define TANDREL_INLINE __attribute__((always_inline)) inline

// Lanes 0 .. 7 in order: part m holds lanes m * kLanes .. m * kLanes + kLanes - 1.
struct Pack {
  Native part[kParts];
};

TANDREL_INLINE Pack load8(const double* p) {
  Pack v;
#pragma GCC unroll 4
  for (int m = 0; m < kParts; ++m) __builtin_memcpy(&v.part[m], p + m * kLanes, sizeof(Native));
  return v;
}

TANDREL_INLINE Pack splat(double x) {
  Pack v;
#pragma GCC unroll 4
  for (int m = 0; m < kParts; ++m)
    for (int l = 0; l < kLanes; ++l) v.part[m][l] = x;
  return v;
}

TANDREL_INLINE Pack operator+(const Pack& a, const Pack& b) {
  Pack v;
#pragma GCC unroll 4
  for (int m = 0; m < kParts; ++m) v.part[m] = a.part[m] + b.part[m];
  return v;
}

TANDREL_INLINE Pack operator*(const Pack& a, const Pack& b) {
  Pack v;
#pragma GCC unroll 4
  for (int m = 0; m < kParts; ++m) v.part[m] = a.part[m] * b.part[m];
  return v;
}

// Per-lane counts of non-zero values (a comparison lane is -1 when true).
struct LaneCount {
  NativeMask part[kParts] = {};
};

TANDREL_INLINE void countNonzero(LaneCount& count, const Pack& v) {
#pragma GCC unroll 4
  for (int m = 0; m < kParts; ++m) count.part[m] -= (NativeMask)(v.part[m] != 0.0);
}

TANDREL_INLINE unsigned long long total(const LaneCount& count) {
  unsigned long long sum = 0;
  for (int m = 0; m < kParts; ++m)
    for (int l = 0; l < kLanes; ++l) sum += static_cast<unsigned long long>(count.part[m][l]);
  return sum;
}

// Stores lane l of the G packs as G consecutive doubles at dst + 8 * l (l = 0 .. 7): the G x 8
// block of a group becomes 8 columns of G in the other panel layout.
template <int G>
TANDREL_INLINE void transposeStore(const Pack* a, double* dst);

#if defined(__AVX512F__)
template <>
TANDREL_INLINE void transposeStore<8>(const Pack* a, double* dst) {
  Native t[8], u[8];
  for (int j = 0; j < 8; j += 2) {
    t[j] = __builtin_shufflevector(a[j].part[0], a[j + 1].part[0], 0, 8, 2, 10, 4, 12, 6, 14);
    t[j + 1] = __builtin_shufflevector(a[j].part[0], a[j + 1].part[0], 1, 9, 3, 11, 5, 13, 7, 15);
  }
  for (int j = 0; j < 8; j += 4) {
    u[j] = __builtin_shufflevector(t[j], t[j + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[j + 1] = __builtin_shufflevector(t[j + 1], t[j + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[j + 2] = __builtin_shufflevector(t[j], t[j + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[j + 3] = __builtin_shufflevector(t[j + 1], t[j + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  // u[l] holds lanes l and l + 4 of rows 0-3, u[l + 4] the same lanes of rows 4-7.
  for (int l = 0; l < 4; ++l) {
    const Native lo = __builtin_shufflevector(u[l], u[l + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    const Native hi = __builtin_shufflevector(u[l], u[l + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    __builtin_memcpy(dst + 8 * l, &lo, sizeof lo);
    __builtin_memcpy(dst + 8 * (l + 4), &hi, sizeof hi);
  }
}
#elif defined(__AVX__)
template <>
TANDREL_INLINE void transposeStore<4>(const Pack* a, double* dst) {
  for (int m = 0; m < 2; ++m) {  // lanes 0-3, then 4-7
    const Native t0 = __builtin_shufflevector(a[0].part[m], a[1].part[m], 0, 4, 2, 6);
    const Native t1 = __builtin_shufflevector(a[0].part[m], a[1].part[m], 1, 5, 3, 7);
    const Native t2 = __builtin_shufflevector(a[2].part[m], a[3].part[m], 0, 4, 2, 6);
    const Native t3 = __builtin_shufflevector(a[2].part[m], a[3].part[m], 1, 5, 3, 7);
    const Native out[4] = {
        __builtin_shufflevector(t0, t2, 0, 1, 4, 5), __builtin_shufflevector(t1, t3, 0, 1, 4, 5),
        __builtin_shufflevector(t0, t2, 2, 3, 6, 7), __builtin_shufflevector(t1, t3, 2, 3, 6, 7)};
    for (int l = 0; l < 4; ++l) __builtin_memcpy(dst + 8 * (4 * m + l), &out[l], sizeof out[l]);
  }
}
#else
template <>
TANDREL_INLINE void transposeStore<2>(const Pack* a, double* dst) {
  for (int m = 0; m < 4; ++m) {  // lanes 2m and 2m + 1
    const Native even = __builtin_shufflevector(a[0].part[m], a[1].part[m], 0, 2);
    const Native odd = __builtin_shufflevector(a[0].part[m], a[1].part[m], 1, 3);
    __builtin_memcpy(dst + 8 * (2 * m), &even, sizeof even);
    __builtin_memcpy(dst + 8 * (2 * m + 1), &odd, sizeof odd);
  }
}
#endif

// Adds `count` lockstep terms to the first M accumulators (term s of row j at idx[s * M + j]).
// With Far, each term also asks for the panel row a few terms ahead: a panel larger than the
// core's second-level cache is read from further away, and these reads follow no pattern the
// processor could guess.
template <int M, bool Far>
TANDREL_INLINE void addTerms(Pack* acc, const int*& idx, std::size_t count, const double* panel) {
  for (std::size_t s = 0; s < count; ++s, idx += M) {
#pragma GCC unroll 8
    for (int j = 0; j < M; ++j) {
      if (Far) __builtin_prefetch(panel + idx[j + dense_kernels::kPrefetchAhead * M]);
      acc[j] = acc[j] + load8(panel + idx[j]);
    }
  }
}

// The sums of one group: its rows come longest first, so rows 0 .. M - 1 are the ones still
// running while the term index is below the length of row M - 1.
template <int M, bool Far>
struct Staircase {
  TANDREL_INLINE static void run(Pack* acc, const unsigned* length, const int*& idx,
                                 std::size_t& done, const double* panel) {
    const std::size_t upto = length[M - 1];
    addTerms<M, Far>(acc, idx, upto - done, panel);
    done = upto;
    Staircase<M - 1, Far>::run(acc, length, idx, done, panel);
  }
};
template <bool Far>
struct Staircase<0, Far> {
  static void run(Pack*, const unsigned*, const int*&, std::size_t&, const double*) {}
};

template <int G, bool Far>
TANDREL_INLINE void groupSums(Pack* acc, const DenseTerms& terms, std::size_t group,
                              const double* panel) {
#pragma GCC unroll 8
  for (int j = 0; j < G; ++j) acc[j] = splat(0.0);
  const int* idx = terms.idx + terms.start[group];
  std::size_t done = 0;
  Staircase<G, Far>::run(acc, terms.length + group * G, idx, done, panel);
}

template <int G, bool Far>
void phaseOneIn(const DenseLayout& L, std::size_t p) {
  const double* panel = L.X + p * L.xPanelStride;
  const double* next = p + 1 < L.xPanels ? panel + L.xPanelStride : nullptr;
  const Pack weight = load8(L.aWeight + p * 8);  // a of the panel's 8 columns
  for (std::size_t g = 0; g < L.b.groups; ++g) {
    Pack acc[G];
    groupSums<G, Far>(acc, L.b, g, panel);
#pragma GCC unroll 8
    for (int j = 0; j < G; ++j) acc[j] = acc[j] * weight;
    const std::size_t row = g * G;
    // The next panel's rows of this group go to the cache while this panel is worked on.
    if (next)
      for (int j = 0; j < G; ++j) __builtin_prefetch(next + (row + j) * 8);
    transposeStore<G>(acc, L.BX + (row / 8) * L.bxPanelStride + p * 64 + row % 8);
  }
}

template <int G, bool Far>
unsigned long long phaseTwoIn(const DenseLayout& L, std::size_t q, bool weighNext) {
  const double* panel = L.BX + q * L.bxPanelStride;
  const double* next = q + 1 < L.bxPanels ? panel + L.bxPanelStride : nullptr;
  const Pack alpha = splat(L.alpha);
  const Pack weight = load8(L.bWeight + q * 8);  // b of the panel's 8 rows
  const int* hKey = L.hKey + L.hStart[q];
  const int* hEnd = L.hKey + L.hStart[q + 1];
  const double* hVal = L.hVal + L.hStart[q];
  LaneCount nonzero;
  for (std::size_t h = 0; h < L.a.groups; ++h) {
    Pack acc[G];
    groupSums<G, Far>(acc, L.a, h, panel);
#pragma GCC unroll 8
    for (int j = 0; j < G; ++j) acc[j] = alpha * acc[j];
    const std::size_t col = h * G;
    // The prior enters after the scaling, as a rounding of its own.
    const int keyEnd = static_cast<int>((col + G) * 8);
    if (hKey != hEnd && *hKey < keyEnd) {
      double sums[G * 8];
      __builtin_memcpy(sums, acc, sizeof sums);
      for (; hKey != hEnd && *hKey < keyEnd; ++hKey, ++hVal) {
        double& v = sums[*hKey - static_cast<int>(col * 8)];
        v = v + *hVal;
      }
      __builtin_memcpy(acc, sums, sizeof sums);
    }
#pragma GCC unroll 8
    for (int j = 0; j < G; ++j) {
      countNonzero(nonzero, acc[j]);
      if (weighNext) acc[j] = weight * acc[j];
    }
    if (next)
      for (int j = 0; j < G; ++j) __builtin_prefetch(next + (col + j) * 8);
    transposeStore<G>(acc, L.X + (col / 8) * L.xPanelStride + q * 64 + col % 8);
  }
  return total(nonzero);
}

template <int G>
void phaseOne(const DenseLayout& L, std::size_t p) {
  if (L.b.far)
    phaseOneIn<G, true>(L, p);
  else
    phaseOneIn<G, false>(L, p);
}

template <int G>
unsigned long long phaseTwo(const DenseLayout& L, std::size_t q, bool weighNext) {
  return L.a.far ? phaseTwoIn<G, true>(L, q, weighNext) : phaseTwoIn<G, false>(L, q, weighNext);
}
}  // namespace
