#include "analysis/kernel.h"

#include <atomic>
#include <cstring>
#include <iterator>

namespace {

// The kernels that the build compiled (it defines VELTOMA_KERNEL_SSE2 when it compiles that
// one), the fastest first.
constexpr const AnalysisKernel* kKernels[] = {
#if VELTOMA_KERNEL_SSE2
    &kSse2Kernel,
#endif
    &kPortableKernel,
};

std::atomic<const AnalysisKernel*> gCurrentKernel{kKernels[0]};

}  // namespace

std::size_t KernelCount() { return std::size(kKernels); }

const AnalysisKernel& KernelAt(std::size_t i) { return *kKernels[i]; }

const AnalysisKernel* FindKernel(const char* name) {
  for (const AnalysisKernel* kernel : kKernels) {
    if (std::strcmp(kernel->name, name) == 0) return kernel;
  }
  return nullptr;
}

const AnalysisKernel& CurrentKernel() { return *gCurrentKernel.load(std::memory_order_relaxed); }

void UseKernel(const AnalysisKernel& kernel) {
  gCurrentKernel.store(&kernel, std::memory_order_relaxed);
}
