// The dense step's kernels compiled for AVX-512 (see dense_kernel.h).
#include "matchscore/kernel/dense_kernel_body.h"

void dense_kernels::phaseOneAvx512(const DenseLayout& layout, std::size_t p) {
  phaseOne<dense_kernels::kAvx512Group>(layout, p);
}

unsigned long long dense_kernels::phaseTwoAvx512(const DenseLayout& layout, std::size_t q,
                                                 bool weighNext) {
  return phaseTwo<dense_kernels::kAvx512Group>(layout, q, weighNext);
}
