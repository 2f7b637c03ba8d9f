#include "analysis/kernel.h"

#include <atomic>
#include <cstring>
#include <iterator>

namespace {

// The kernels that the build compiled (it defines VELTOMA_KERNEL_AVX2 and VELTOMA_KERNEL_SSE2
// when it compiles those), the fastest first: each mask kernel after the stretch kernel of the
// same instructions, which is faster on most texts.
constexpr const AnalysisKernel* kCompiled[] = {
#if VELTOMA_KERNEL_AVX2
    &kAvx2Kernel,       // stretches of 32 bytes or 16 pairs
    &kAvx2MasksKernel,  // bit masks of 64 bytes, 32 at a time
#endif
#if VELTOMA_KERNEL_SSE2
    &kSse2Kernel,       // stretches of 16 bytes or 8 pairs
    &kSse2MasksKernel,  // bit masks of 64 bytes, 16 at a time
#endif
    &kPortableKernel,
};

// Of the kernels compiled, those that this processor runs, in the same order.
struct Runnable {
  const AnalysisKernel* kernels[std::size(kCompiled)] = {};
  std::size_t count = 0;
};

// The kernels that this processor runs, found once, when first asked for.
const Runnable& RunnableKernels() {
  static const Runnable runnable = [] {
    Runnable r;
    for (const AnalysisKernel* kernel : kCompiled) {
#if VELTOMA_KERNEL_AVX2
      if (kernel == &kAvx2Kernel && !ProcessorHasAvx2()) continue;
      if (kernel == &kAvx2MasksKernel && !ProcessorHasAvx2Masks()) continue;
#endif
      r.kernels[r.count++] = kernel;
    }
    return r;
  }();
  return runnable;
}

// The kernel that UseKernel chose; null until it is called, for the first that the processor runs.
std::atomic<const AnalysisKernel*> gCurrentKernel{nullptr};

}  // namespace

std::size_t KernelCount() { return RunnableKernels().count; }

const AnalysisKernel& KernelAt(std::size_t i) { return *RunnableKernels().kernels[i]; }

const AnalysisKernel* FindKernel(const char* name) {
  const Runnable& runnable = RunnableKernels();
  for (std::size_t i = 0; i < runnable.count; ++i) {
    if (std::strcmp(runnable.kernels[i]->name, name) == 0) return runnable.kernels[i];
  }
  return nullptr;
}

const AnalysisKernel& CurrentKernel() {
  const AnalysisKernel* chosen = gCurrentKernel.load(std::memory_order_relaxed);
  return chosen != nullptr ? *chosen : KernelAt(0);
}

void UseKernel(const AnalysisKernel& kernel) {
  gCurrentKernel.store(&kernel, std::memory_order_relaxed);
}
