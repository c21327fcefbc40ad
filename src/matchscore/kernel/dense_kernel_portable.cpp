// The dense step's kernels compiled for the baseline x86-64 target (see dense_kernel.h).
#include "matchscore/kernel/dense_kernel_body.h"

void dense_kernels::phaseOnePortable(const DenseLayout& layout, std::size_t p) {
  phaseOne<dense_kernels::kPortableGroup>(layout, p);
}

unsigned long long dense_kernels::phaseTwoPortable(const DenseLayout& layout, std::size_t q,
                                                   bool weighNext) {
  return phaseTwo<dense_kernels::kPortableGroup>(layout, q, weighNext);
}
