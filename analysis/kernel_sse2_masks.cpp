// The SSE2 mask kernel: the mask stage of kernel_masks.h, 16 lanes at a time.
// Every x86-64 has SSE2; the 32-bit Windows build is compiled for it, and the
// browser's build runs it over WebAssembly SIMD. Without POPCNT and BMI2 the
// bits of a mask are counted by adding them in ever wider fields, and the
// bits of given ranks found one set bit after another.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "analysis/kernel.h"
#include "analysis/kernel_masks.h"

namespace {

// The lanes of the SSE2 mask kernel.
struct Sse2Lanes {
  using Vector = __m128i;
  static constexpr int kLanes = 16;

  // Every byte lane set to b.
  static __m128i Bytes(int b) { return _mm_set1_epi8(static_cast<char>(b)); }

  static __m128i Load(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }

  // Adding 0x80 - low moves low..high to the lowest signed bytes, -128 up, which one signed
  // comparison tells apart.
  static __m128i InRange(__m128i b, int low, int high) {
    const __m128i moved = _mm_add_epi8(b, Bytes(0x80 - low));
    return _mm_cmplt_epi8(moved, Bytes(high - low + 1 - 128));
  }

  static __m128i Equal(__m128i b, int value) { return _mm_cmpeq_epi8(b, Bytes(value)); }

  static __m128i AtLeast(__m128i b, int low) {
    return _mm_cmpeq_epi8(_mm_max_epu8(b, Bytes(low)), b);
  }

  static __m128i Or(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
  static __m128i And(__m128i a, __m128i b) { return _mm_and_si128(a, b); }

  static std::uint32_t Bits(__m128i lanes) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes));
  }

  static std::uint32_t LeadBits(__m128i v) {
    return Bits(Or(InRange(v, 0x80, 0x9F), AtLeast(v, 0xE0)));
  }

  // The bits of each pair of bits added, then of each four, each byte, and the bytes summed by
  // one multiplication into the top byte.
  static int Count(Mask mask) {
    mask -= (mask >> 1) & 0x5555555555555555ULL;
    mask = (mask & 0x3333333333333333ULL) + ((mask >> 2) & 0x3333333333333333ULL);
    mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((mask * 0x0101010101010101ULL) >> 56);
  }

  static Mask Deposit(Mask pattern, Mask mask) {
    Mask deposited = 0;
    for (; pattern != 0 && mask != 0; mask &= mask - 1) {
      if ((pattern & 1) != 0) deposited |= mask & (0 - mask);
      pattern >>= 1;
    }
    return deposited;
  }
};

// The look over ASCII is the SSE2 kernel's.
AsciiLook LookOverAscii(const unsigned char* bytes, std::size_t count) {
  return kSse2Kernel.lookOverAscii(bytes, count);
}

}  // namespace

// The reader's map, the papers' masks and the style's and the checks' stretches are the SSE2
// kernel's, which every processor that runs this kernel runs.
extern const AnalysisKernel kSse2MasksKernel = {
    "SSE2Masks",    RunMaskAnalysis<Sse2Lanes>, LookOverAscii,         MapCarriageReturnsSse2,
    PaperMasksSse2, TakeStyleStretchesSse2,     TakeChecksStretchSse2, ChecksQuietPairsSse2,
};
