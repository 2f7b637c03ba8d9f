// The AVX2 mask kernel: the mask stage of kernel_masks.h, 32 lanes at a time,
// with BMI2's pdep and the POPCNT instruction.
//
// Only the 64-bit x86 build has it, and it runs where the processor has AVX2,
// BMI2 and POPCNT; its functions are compiled for them by the target
// attribute, as in the AVX2 kernel.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "analysis/analysis_state.h"
#include "analysis/kernel.h"
#include "analysis/shift_jis_chars.h"
#include "analysis/text_reader.h"
#include "analysis/text_stats.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt")
#endif

#include "analysis/kernel_masks.h"

namespace {

// The lanes of the AVX2 mask kernel.
struct Avx2Lanes {
  using Vector = __m256i;
  static constexpr int kLanes = 32;

  // Every byte lane set to b.
  static __m256i Bytes(int b) { return _mm256_set1_epi8(static_cast<char>(b)); }

  static __m256i Load(const unsigned char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }

  // Adding 0x80 - low moves low..high to the lowest signed bytes, -128 up, which one signed
  // comparison tells apart.
  static __m256i InRange(__m256i b, int low, int high) {
    const __m256i moved = _mm256_add_epi8(b, Bytes(0x80 - low));
    return _mm256_cmpgt_epi8(Bytes(high - low + 1 - 128), moved);
  }

  static __m256i Equal(__m256i b, int value) { return _mm256_cmpeq_epi8(b, Bytes(value)); }

  static __m256i AtLeast(__m256i b, int low) {
    return _mm256_cmpeq_epi8(_mm256_max_epu8(b, Bytes(low)), b);
  }

  static __m256i Or(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
  static __m256i And(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }

  static std::uint32_t Bits(__m256i lanes) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
  }

  static std::uint32_t LeadBits(__m256i v) {
    return Bits(Or(InRange(v, 0x80, 0x9F), AtLeast(v, 0xE0)));
  }

  static int Count(Mask mask) { return static_cast<int>(_mm_popcnt_u64(mask)); }

  static Mask Deposit(Mask pattern, Mask mask) { return _pdep_u64(pattern, mask); }
};

// The look over ASCII is the AVX2 kernel's.
AsciiLook LookOverAscii(const unsigned char* bytes, std::size_t count) {
  return kAvx2Kernel.lookOverAscii(bytes, count);
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

bool ProcessorHasAvx2Masks() {
  __builtin_cpu_init();
  return ProcessorHasAvx2() && __builtin_cpu_supports("bmi2");
}

// The reader's map, the papers' masks and the style's and the checks' stretches are the SSE2
// kernel's, which every processor that runs this kernel runs.
extern const AnalysisKernel kAvx2MasksKernel = {
    "AVX2Masks",    RunMaskAnalysis<Avx2Lanes>, LookOverAscii,         MapCarriageReturnsSse2,
    PaperMasksSse2, TakeStyleStretchesSse2,     TakeChecksStretchSse2, ChecksQuietPairsSse2,
};
