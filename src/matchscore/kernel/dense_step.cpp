#include "matchscore/kernel/dense_step.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace {
constexpr std::size_t kWindow = 64;  // a multiple of every lockstep width and of 8
// Panels above this size (a core's second-level cache, less what the term lists stream
// through it) are read with look-ahead (see DenseTerms::far).
constexpr std::size_t kFarPanelBytes = std::size_t{768} << 10;

std::size_t roundUp8(std::size_t n) { return (n + 7) / 8 * 8; }

int groupOf(DenseKernel kernel) {
  switch (kernel) {
    case DenseKernel::avx512:
      return dense_kernels::kAvx512Group;
    case DenseKernel::avx2:
      return dense_kernels::kAvx2Group;
    case DenseKernel::portable:
      break;
  }
  return dense_kernels::kPortableGroup;
}

// The rows of a column-compressed matrix: row r's columns in ascending order, which is the
// order in which the plain formulation adds a row's terms.
struct Rows {
  std::vector<std::size_t> start;
  std::vector<int> col;
};

Rows rowsOf(const arma::SpMat<double>& m) {
  Rows rows;
  rows.start.assign(m.n_rows + 1, 0);
  for (arma::uword p = 0; p < m.n_nonzero; ++p) ++rows.start[m.row_indices[p] + 1];
  std::partial_sum(rows.start.begin(), rows.start.end(), rows.start.begin());
  rows.col.resize(m.n_nonzero);
  std::vector<std::size_t> next(rows.start.begin(), rows.start.end() - 1);
  for (arma::uword c = 0; c < m.n_cols; ++c)
    for (arma::uword p = m.col_ptrs[c]; p < m.col_ptrs[c + 1]; ++p)
      rows.col[next[m.row_indices[p]]++] = static_cast<int>(c);
  return rows;
}

// Storage order: inside each window of consecutive nodes, longer term lists first (stable).
std::vector<int> storageOrder(const Rows& rows, std::size_t n) {
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  auto length = [&](int r) { return rows.start[r + 1] - rows.start[r]; };
  for (std::size_t w = 0; w < n; w += kWindow)
    std::stable_sort(order.begin() + w, order.begin() + std::min(n, w + kWindow),
                     [&](int a, int b) { return length(a) > length(b); });
  return order;
}

// The lockstep term lists (see DenseTerms) of the stored rows 0 .. padded - 1; stored row s
// is row order[s] of `rows` (rows past order.size() are empty).
void groupTerms(const Rows& rows, const std::vector<int>& order, std::size_t padded, int G,
                const std::vector<int>& slotOfCol, DenseTermLists& out) {
  const std::size_t groups = padded / static_cast<std::size_t>(G);
  auto length = [&](std::size_t s) {
    return s < order.size() ? rows.start[order[s] + 1] - rows.start[order[s]] : 0;
  };
  out.length.resize(padded);
  out.start.assign(groups + 1, 0);
  for (std::size_t s = 0; s < padded; ++s) out.length[s] = static_cast<unsigned>(length(s));
  for (std::size_t g = 0; g < groups; ++g) {
    std::size_t terms = 0;
    for (int j = 0; j < G; ++j) terms += out.length[g * G + j];
    out.start[g + 1] = out.start[g] + terms;
  }
  // Zero offsets past the last term keep the look-ahead of the last terms inside the list.
  out.idx.assign(out.start[groups] + (dense_kernels::kPrefetchAhead + 1) * G, 0);
  for (std::size_t g = 0; g < groups; ++g) {
    // Term t of the group's row j lands after every term of the earlier steps of the stairs.
    std::size_t at = out.start[g];
    for (std::size_t t = 0;; ++t) {
      int running = 0;
      while (running < G && out.length[g * G + running] > t) ++running;
      if (running == 0) break;
      for (int j = 0; j < running; ++j, ++at)
        out.idx[at] = slotOfCol[rows.col[rows.start[order[g * G + j]] + t]] * 8;
    }
  }
}

DenseTerms viewOf(const DenseTermLists& lists, std::size_t panelRows) {
  DenseTerms v;
  v.groups = lists.start.size() - 1;
  v.far = panelRows * 8 * sizeof(double) > kFarPanelBytes;
  v.length = lists.length.data();
  v.start = lists.start.data();
  v.idx = lists.idx.data();
  return v;
}

// The weight of every column of a column-normalized matrix by storage position (0 for empty
// and padded columns). Every entry of a column must hold the same value.
std::vector<double> columnWeights(const arma::SpMat<double>& m, const std::vector<int>& slot,
                                  std::size_t padded) {
  std::vector<double> weight(padded, 0.0);
  for (arma::uword c = 0; c < m.n_cols; ++c) {
    const arma::uword first = m.col_ptrs[c], end = m.col_ptrs[c + 1];
    if (first == end) continue;
    for (arma::uword p = first + 1; p < end; ++p)
      if (m.values[p] != m.values[first])
        throw std::invalid_argument("dense step: a network column holds different weights");
    weight[static_cast<std::size_t>(slot[c])] = m.values[first];
  }
  return weight;
}

std::vector<int> inverse(const std::vector<int>& order) {
  std::vector<int> slot(order.size());
  for (std::size_t s = 0; s < order.size(); ++s) slot[order[s]] = static_cast<int>(s);
  return slot;
}

// Offset of entry (row slot, column slot) in the Y panels.
std::size_t xOffset(const DenseLayout& L, int rowSlot, int colSlot) {
  return static_cast<std::size_t>(colSlot / 8) * L.xPanelStride +
         static_cast<std::size_t>(rowSlot) * 8 + static_cast<std::size_t>(colSlot % 8);
}
}  // namespace

DenseKernel fastestDenseKernel() {
  if (denseKernelRuns(DenseKernel::avx512)) return DenseKernel::avx512;
  if (denseKernelRuns(DenseKernel::avx2)) return DenseKernel::avx2;
  return DenseKernel::portable;
}

bool denseKernelRuns(DenseKernel kernel) {
  __builtin_cpu_init();
  switch (kernel) {
    case DenseKernel::avx512:
      return __builtin_cpu_supports("avx512f");
    case DenseKernel::avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case DenseKernel::portable:
      break;
  }
  return true;
}

const char* denseKernelName(DenseKernel kernel) {
  switch (kernel) {
    case DenseKernel::avx512:
      return "avx512";
    case DenseKernel::avx2:
      return "avx2";
    case DenseKernel::portable:
      break;
  }
  return "portable";
}

std::size_t denseBufferBytes(std::size_t N1, std::size_t N2) { return 2 * densePanelBytes(N1, N2); }

std::size_t densePanelBytes(std::size_t N1, std::size_t N2) {
  return roundUp8(N1) * roundUp8(N2) * sizeof(double);
}

namespace {
// The prior by row panel in ascending storage column, each entry already multiplied by
// `keep` (1 - alpha), into step.hStart, hKey and hVal.
void placePrior(const arma::SpMat<double>& H, double keep, DenseStep& step) {
  struct Prior {
    int key;
    double value;
  };
  const std::size_t panels = step.layout.bxPanels;
  std::vector<std::vector<Prior>> byPanel(panels);
  for (arma::uword c = 0; c < H.n_cols; ++c)
    for (arma::uword p = H.col_ptrs[c]; p < H.col_ptrs[c + 1]; ++p) {
      const int r = step.rowSlot[H.row_indices[p]];
      byPanel[static_cast<std::size_t>(r) / 8].push_back(
          Prior{step.colSlot[c] * 8 + r % 8, keep * H.values[p]});
    }
  step.hStart.assign(panels + 1, 0);
  step.hKey.clear();
  step.hVal.clear();
  for (std::size_t q = 0; q < panels; ++q) {
    std::sort(byPanel[q].begin(), byPanel[q].end(),
              [](const Prior& x, const Prior& y) { return x.key < y.key; });
    for (const Prior& e : byPanel[q]) {
      step.hKey.push_back(e.key);
      step.hVal.push_back(e.value);
    }
    step.hStart[q + 1] = step.hKey.size();
  }
}

// X cleared and BX of at least `bytes` each. A buffer kept from an earlier step is already
// backed by memory: clearing it costs a fraction of a first touch of new pages.
void readyBuffers(std::size_t bytes, DenseStep& step) {
  if (step.X.bytes() >= bytes) {
    std::memset(step.X.as<char>(), 0, bytes);
  } else {
    step.X.release();
    step.X = BigBuffer(bytes);
  }
  if (step.BX.bytes() < bytes) {
    step.BX.release();
    step.BX = BigBuffer(bytes);
  }
}
}  // namespace

void planDenseStep(const arma::SpMat<double>& A, const arma::SpMat<double>& B,
                   const arma::SpMat<double>& H, double alpha, DenseKernel kernel,
                   DenseStep& step) {
  // Element writes may still sit in a matrix's cache; the compressed arrays are read below.
  A.sync();
  B.sync();
  H.sync();
  const std::size_t N1 = A.n_cols, N2 = B.n_cols;
  const std::size_t C8 = roundUp8(N1), R8 = roundUp8(N2);
  const int G = groupOf(kernel);
  step.kernel = kernel;
  step.N1 = N1;
  step.N2 = N2;

  const Rows bRows = rowsOf(B), aRows = rowsOf(A);
  const std::vector<int> rowOrder = storageOrder(bRows, N2);
  const std::vector<int> colOrder = storageOrder(aRows, N1);
  step.rowSlot = inverse(rowOrder);
  step.colSlot = inverse(colOrder);
  groupTerms(bRows, rowOrder, R8, G, step.rowSlot, step.bTerms);
  groupTerms(aRows, colOrder, C8, G, step.colSlot, step.aTerms);

  DenseLayout& L = step.layout;
  L = DenseLayout();
  L.group = G;
  L.xPanels = C8 / 8;
  L.xPanelStride = R8 * 8;
  L.bxPanels = R8 / 8;
  L.bxPanelStride = C8 * 8;
  L.alpha = alpha;

  step.bWeight = columnWeights(B, step.rowSlot, R8);
  step.aWeight = columnWeights(A, step.colSlot, C8);

  placePrior(H, 1.0 - alpha, step);
  readyBuffers(densePanelBytes(N1, N2), step);
  L.b = viewOf(step.bTerms, R8);
  L.a = viewOf(step.aTerms, C8);
  L.bWeight = step.bWeight.data();
  L.aWeight = step.aWeight.data();
  L.hStart = step.hStart.data();
  L.hKey = step.hKey.data();
  L.hVal = step.hVal.data();
  L.X = step.X.as<double>();
  L.BX = step.BX.as<double>();
}

void loadIterate(const arma::SpMat<double>& X, DenseStep& step) {
  X.sync();
  for (arma::uword c = 0; c < X.n_cols; ++c)
    for (arma::uword p = X.col_ptrs[c]; p < X.col_ptrs[c + 1]; ++p) {
      const int r = step.rowSlot[X.row_indices[p]];
      step.layout.X[xOffset(step.layout, r, step.colSlot[c])] =
          step.bWeight[static_cast<std::size_t>(r)] * X.values[p];
    }
}

void loadIterate(const double* X, DenseStep& step) {
  for (std::size_t c = 0; c < step.N1; ++c) {
    double* column = step.layout.X + xOffset(step.layout, 0, step.colSlot[c]);
    for (std::size_t r = 0; r < step.N2; ++r) {
      const std::size_t slot = static_cast<std::size_t>(step.rowSlot[r]);
      column[slot * 8] = step.bWeight[slot] * X[c * step.N2 + r];
    }
  }
}

void runPhaseOne(const DenseStep& step, std::size_t panel) {
  switch (step.kernel) {
    case DenseKernel::avx512:
      return dense_kernels::phaseOneAvx512(step.layout, panel);
    case DenseKernel::avx2:
      return dense_kernels::phaseOneAvx2(step.layout, panel);
    case DenseKernel::portable:
      break;
  }
  dense_kernels::phaseOnePortable(step.layout, panel);
}

unsigned long long runPhaseTwo(const DenseStep& step, std::size_t panel, bool lastStep) {
  switch (step.kernel) {
    case DenseKernel::avx512:
      return dense_kernels::phaseTwoAvx512(step.layout, panel, !lastStep);
    case DenseKernel::avx2:
      return dense_kernels::phaseTwoAvx2(step.layout, panel, !lastStep);
    case DenseKernel::portable:
      break;
  }
  return dense_kernels::phaseTwoPortable(step.layout, panel, !lastStep);
}

void exportIterate(DenseStep& step, BigBuffer& out, const ChunkRunner& run) {
  const DenseLayout& L = step.layout;
  const std::size_t N1 = step.N1, N2 = step.N2;
  // Whole windows of columns to a chunk (about 4 M entries): the columns of a window read the
  // same few Y panels while they are cached.
  const std::size_t per =
      std::max<std::size_t>(1, (std::size_t{1} << 22) / std::max<std::size_t>(N2, 1) / kWindow) *
      kWindow;
  run(chunksOf(N1, per), [&](std::size_t chunk) {
    for (std::size_t u = chunk * per; u < std::min(N1, (chunk + 1) * per); ++u) {
      const double* column = L.X + xOffset(L, 0, step.colSlot[u]);
      double* to = L.BX + u * N2;
      for (std::size_t j = 0; j < N2; ++j)
        to[j] = column[static_cast<std::size_t>(step.rowSlot[j]) * 8];
    }
  });
  out = std::move(step.BX);
  step.layout.X = step.layout.BX = nullptr;
}
