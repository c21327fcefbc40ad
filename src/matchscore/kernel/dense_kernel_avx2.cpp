// The dense step's kernels compiled for AVX2 with FMA (see dense_kernel.h).
#include "matchscore/kernel/dense_kernel_body.h"

void dense_kernels::phaseOneAvx2(const DenseLayout& layout, std::size_t p) {
  phaseOne<dense_kernels::kAvx2Group>(layout, p);
}

unsigned long long dense_kernels::phaseTwoAvx2(const DenseLayout& layout, std::size_t q,
                                               bool weighNext) {
  return phaseTwo<dense_kernels::kAvx2Group>(layout, q, weighNext);
}
