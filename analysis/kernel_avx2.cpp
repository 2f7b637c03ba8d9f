// The AVX2 kernel: the stretches classify 32 bytes, or 16 pairs, at once.
//
// Only the 64-bit x86 build has it, and it runs only where the processor has
// AVX2 (kernel.cpp asks the processor when the program starts). Its functions
// are compiled for AVX2 by the target attribute, the rest of the program
// without it: every header with functions of external linkage is included
// before the attribute is turned on, so that no copy of them that this file
// makes uses AVX2. What is compiled for AVX2 is this file's own and the
// analysis of kernel_steps.h, whose every function has internal linkage.
//
// The counts of a block go on in vector lanes, as in the SSE2 kernel. The
// sentences, whose rule looks at the character before, are counted from bit
// masks (one bit a byte) and their population counts, since AVX2 shifts
// bytes within each half of a register only.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "analysis/analysis_state.h"
#include "analysis/kernel.h"
#include "analysis/shift_jis_chars.h"
#include "analysis/stats_record.h"
#include "analysis/text_reader.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,popcnt")
#endif

#include "analysis/kernel_steps.h"

namespace {

// The stretches of the AVX2 kernel.
struct Avx2Stretches {
  // Every byte lane set to b.
  static __m256i Bytes(int b) { return _mm256_set1_epi8(static_cast<char>(b)); }

  // Every 16-bit lane set to code c.
  static __m256i Codes(int c) { return _mm256_set1_epi16(static_cast<short>(c)); }

  // Byte lanes: all ones where low <= b <= high, as in the SSE2 kernel: b - low
  // wraps around below low, and subtracting high - low with unsigned saturation
  // leaves 0 exactly where b - low <= high - low.
  static __m256i BytesInRange(__m256i b, int low, int high) {
    const __m256i offset = _mm256_sub_epi8(b, Bytes(low));
    return _mm256_cmpeq_epi8(_mm256_subs_epu8(offset, Bytes(high - low)), _mm256_setzero_si256());
  }

  // Byte lanes: all ones where b == value.
  static __m256i BytesEqual(__m256i b, int value) { return _mm256_cmpeq_epi8(b, Bytes(value)); }

  // 16-bit lanes: all ones where low <= c <= high, as BytesInRange.
  static __m256i CodesInRange(__m256i c, int low, int high) {
    const __m256i offset = _mm256_sub_epi16(c, Codes(low));
    return _mm256_cmpeq_epi16(_mm256_subs_epu16(offset, Codes(high - low)), _mm256_setzero_si256());
  }

  // 16-bit lanes: all ones where c == value.
  static __m256i CodesEqual(__m256i c, int value) { return _mm256_cmpeq_epi16(c, Codes(value)); }

  // One bit a byte lane: bit k set where lane k of mask is all ones.
  static std::uint32_t Bits(__m256i mask) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
  }

  // The low count bits set, 0 <= count <= 32.
  static std::uint32_t LowBits(int count) {
    return static_cast<std::uint32_t>((std::uint64_t{1} << count) - 1);
  }

  // The sum of the 32 byte lanes of counts.
  static std::int32_t SumOfBytes(__m256i counts) {
    const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());  // four sums
    const __m128i half =
        _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return _mm_cvtsi128_si32(half) + _mm_cvtsi128_si32(_mm_srli_si128(half, 8));
  }

  // The sum of the 16 lanes of 16 bits of counts.
  static std::int32_t SumOfCodes(__m256i counts) {
    const __m256i pairs = _mm256_madd_epi16(counts, Codes(1));  // eight sums of two lanes
    __m128i sums = _mm_add_epi32(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1));
    sums = _mm_add_epi32(sums, _mm_srli_si128(sums, 8));
    sums = _mm_add_epi32(sums, _mm_srli_si128(sums, 4));
    return _mm_cvtsi128_si32(sums);
  }

  // Adds 1 to each byte lane of count where mask is all ones (all ones is -1).
  static void CountBytes(__m256i& count, __m256i mask) { count = _mm256_sub_epi8(count, mask); }

  // Adds 1 to each 16-bit lane of count where mask is all ones.
  static void CountCodes(__m256i& count, __m256i mask) { count = _mm256_sub_epi16(count, mask); }

  // The counts of a batch, as in the SSE2 kernel: byte lanes for the ASCII
  // blocks, 16-bit lanes for the pairs, each block adding at most 1 to a lane.
  // A call of AsciiStretch stays within one run, of kLongestRun bytes at most,
  // and counts its whole blocks of 32 and the one where it stops; before one
  // would take a byte lane past 255, the byte lanes are summed into ascii and
  // begin again from 0. A batch takes fewer than kBatchBytes + kLongestRun
  // bytes, and each pair block that counts takes a pair at least. The spaces
  // are counted instead of the characters of total; the sentences in
  // ascii.sentences at once.
  // The constructor is written out, so that it is compiled for AVX2 as the rest.
  struct Counts {
    Counts()
        : asciiSpaces(_mm256_setzero_si256()),
          latin(_mm256_setzero_si256()),
          digits(_mm256_setzero_si256()),
          asciiCommas(_mm256_setzero_si256()),
          pairSpaces(_mm256_setzero_si256()),
          hiragana(_mm256_setzero_si256()),
          katakana(_mm256_setzero_si256()),
          kanji(_mm256_setzero_si256()),
          pairCommas(_mm256_setzero_si256()) {}
    StretchTallies ascii;  // what the ASCII blocks summed so far gave, total less their spaces
    __m256i asciiSpaces;
    __m256i latin;
    __m256i digits;
    __m256i asciiCommas;
    __m256i pairSpaces;
    __m256i hiragana;
    __m256i katakana;
    __m256i kanji;
    __m256i pairCommas;
  };

  static_assert(kRunLoadSize >= 32, "a block of 32 bytes may be loaded from any byte of a run");

  // The most blocks that one call of AsciiStretch counts.
  static constexpr int kAsciiBlocksPerCall = kLongestRun / 32 + 1;

  // The most blocks that a byte lane may hold before a call of AsciiStretch.
  static constexpr int kAsciiBlocksBeforeSum = 255 - kAsciiBlocksPerCall;
  static_assert(kAsciiBlocksBeforeSum > 0, "a call of AsciiStretch fits in the byte lanes");

  // The most pair blocks that a batch counts, each taking a pair at least.
  static constexpr std::ptrdiff_t kPairBlocksPerBatch = (kBatchBytes + kLongestRun) / 2;
  static_assert(kPairBlocksPerBatch <= 0xFFFF, "a batch's pair blocks fit in the 16-bit lanes");

  // Adds the byte lanes of the ASCII blocks to n.ascii, and empties them.
  static void SumAsciiBlocks(Counts& n) {
    n.ascii.total -= SumOfBytes(n.asciiSpaces);
    n.ascii.latin += SumOfBytes(n.latin);
    n.ascii.digits += SumOfBytes(n.digits);
    n.ascii.commas += SumOfBytes(n.asciiCommas);
    n.asciiSpaces = n.latin = n.digits = n.asciiCommas = _mm256_setzero_si256();
  }

  // What the characters of the stretches of a batch, which ended in state s, add to the tallies.
  static StretchTallies Sums(Counts& n, const StretchState& s) {
    if (s.asciiBlocks > 0) SumAsciiBlocks(n);
    StretchTallies added = n.ascii;
    added.total += s.chars;
    if (s.pairs > 0) {
      added.total -= SumOfCodes(n.pairSpaces);
      added.hiragana = SumOfCodes(n.hiragana);
      added.katakana = SumOfCodes(n.katakana);
      added.kanji = SumOfCodes(n.kanji);
      added.commas += SumOfCodes(n.pairCommas);
    }
    return added;
  }

  // What the characters that a batch in state s has taken so far add to total, digits after a
  // digit included.
  static std::int32_t CountedSoFar(const Counts& n, const StretchState& s) {
    return n.ascii.total - SumOfBytes(n.asciiSpaces) + s.chars - SumOfCodes(n.pairSpaces) +
           s.laterDigits;
  }

  // What the stretches of a batch have added to sentences so far.
  static std::int32_t SentencesSoFar(const Counts& n) { return n.ascii.sentences; }

  // Counts in total a character that a batch takes between stretches, and its state has taken
  // as a character: the state's characters are counted in total already.
  static void CountInTotal(Counts& /*n*/) {}

  // Advance for the taken characters (at most 32) of a block: a block of 32
  // may begin two new lines. Starting with column cells used (0 to 20), the
  // character in position k finds the line full where column + k is 20, and
  // after the new line it begins, where column + k is 40.
  static void AdvanceBlock(StretchState& s, int taken) {
    s.chars += taken;
    s.column += taken;
    const int newLines =
        static_cast<int>(s.column > kCellsPerLine) + static_cast<int>(s.column > 2 * kCellsPerLine);
    s.column -= newLines * kCellsPerLine;
    s.lines += newLines;
  }

  // The bits of the characters that find the line full in the 32 bits of a byte mask, when
  // column cells are used.
  static std::uint32_t FullLineBits(int column) {
    return static_cast<std::uint32_t>(((std::uint64_t{1} << (kCellsPerLine - column)) |
                                       (std::uint64_t{1} << (2 * kCellsPerLine - column))) &
                                      0xFFFFFFFFU);
  }

  // The same in a mask of 16 characters of 16 bits, two bits each: the second full line lies
  // beyond the block.
  static std::uint32_t FullLinePairBits(int column) {
    return static_cast<std::uint32_t>((std::uint64_t{3} << (2 * (kCellsPerLine - column))) &
                                      0xFFFFFFFFU);
  }

  // Counts the ASCII characters of a block that keep marks, but for the sentences.
  static void CountAscii(Counts& n, __m256i b, __m256i digit, __m256i comma, __m256i keep) {
    CountBytes(n.asciiSpaces, _mm256_and_si256(BytesEqual(b, ' '), keep));
    const __m256i letter = _mm256_or_si256(BytesInRange(b, 'A', 'Z'), BytesInRange(b, 'a', 'z'));
    CountBytes(n.latin, _mm256_and_si256(letter, keep));
    CountBytes(n.digits, _mm256_and_si256(digit, keep));
    CountBytes(n.asciiCommas, _mm256_and_si256(comma, keep));
  }

  // An ASCII stretch from next on, up to end, 32 bytes at a time: the bytes
  // 0x01-0x7F but for the line break, a digit after a digit, and , ! ? where
  // they find the line full. Returns where it ends.
  static const unsigned char* AsciiStretch(const unsigned char* next, const unsigned char* end,
                                           StretchState& s, Counts& n) {
    const unsigned char* const start = next;
    if (s.asciiBlocks > kAsciiBlocksBeforeSum) {
      SumAsciiBlocks(n);
      s.asciiBlocks = 0;
    }
    const __m256i lanes =
        _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    // Whether the character before lane 0 is an ASCII digit, and whether it is punctuation.
    std::uint32_t digitBefore = s.digitBefore ? 1U : 0U;
    std::uint32_t markBefore = s.markBefore ? 1U : 0U;
    for (std::ptrdiff_t left = end - next; left > 0; left = end - next) {
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(next));
      ++s.asciiBlocks;
      const __m256i digit = BytesInRange(b, '0', '9');
      const __m256i comma = BytesEqual(b, ',');
      const __m256i terminator = _mm256_or_si256(BytesEqual(b, '!'), BytesEqual(b, '?'));
      const std::uint32_t digitBits = Bits(digit);
      const std::uint32_t terminatorBits = Bits(terminator);
      const std::uint32_t markBits = Bits(comma) | terminatorBits;
      // Left to the character steps: 0x00 and 0x80-0xFF (below 1 as signed
      // bytes), the line break, a digit after a digit, punctuation on a full
      // line, and what lies past the end.
      std::uint32_t stopBits =
          Bits(_mm256_or_si256(_mm256_cmpgt_epi8(Bytes(1), b), BytesEqual(b, kLineBreak)));
      stopBits |= digitBits & ((digitBits << 1) | digitBefore);
      stopBits |= markBits & FullLineBits(s.column);
      if (left < 32) stopBits |= ~std::uint32_t{0} << left;
      // A terminator ends a sentence unless punctuation directly precedes it.
      const std::uint32_t sentenceBits = terminatorBits & ~((markBits << 1) | markBefore);
      if (stopBits == 0) {
        CountAscii(n, b, digit, comma, _mm256_set1_epi8(-1));
        n.ascii.sentences += __builtin_popcount(sentenceBits);
        AdvanceBlock(s, 32);
        next += 32;
        digitBefore = digitBits >> 31;
        markBefore = markBits >> 31;
        continue;
      }
      const int taken = __builtin_ctz(stopBits);
      CountAscii(n, b, digit, comma, _mm256_cmpgt_epi8(Bytes(taken), lanes));
      n.ascii.sentences += __builtin_popcount(sentenceBits & LowBits(taken));
      AdvanceBlock(s, taken);
      next += taken;
      if (taken > 0) {
        digitBefore = digitBits >> (taken - 1);
        markBefore = markBits >> (taken - 1);
      }
      break;
    }
    s.digitBefore = (digitBefore & 1U) != 0;
    s.markBefore = (markBefore & 1U) != 0;
    if (next != start) s.lastIsPair = false;
    return next;
  }

  // Counts the pairs of a block that keep marks, but for the sentences.
  static void CountPairs(Counts& n, __m256i c, __m256i comma, __m256i keep) {
    CountCodes(n.pairSpaces, _mm256_and_si256(CodesEqual(c, kIdeographicSpace), keep));
    CountCodes(n.hiragana, _mm256_and_si256(CodesInRange(c, 0x829F, 0x82F1), keep));  // ぁ-ん
    CountCodes(n.katakana, _mm256_and_si256(CodesInRange(c, 0x8340, 0x8393), keep));  // ァ-ン
    CountCodes(n.kanji, _mm256_and_si256(CodesInRange(c, 0x889F, 0xFFFF), keep));     // 亜 and up
    CountCodes(n.pairCommas, _mm256_and_si256(comma, keep));
  }

  // A stretch of two-byte characters from next on, up to end, 16 pairs at a
  // time, as far as the bytes hold whole pairs: any pair but for those named at
  // kBracketsLow, and punctuation and 』 where they find the line full. Returns
  // where it ends.
  static const unsigned char* PairStretch(const unsigned char* next, const unsigned char* end,
                                          StretchState& s, Counts& n) {
    const unsigned char* const start = next;
    const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // The two bits of the character before lane 0, set when it is punctuation.
    std::uint32_t markBefore = s.markBefore ? 3U : 0U;
    for (std::ptrdiff_t left = (end - next) / 2; left > 0; left = (end - next) / 2) {
      // Sixteen byte pairs as codes, lead x 256 + trail: the bytes of each 16-bit lane swapped.
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(next));
      const __m256i c = _mm256_or_si256(_mm256_slli_epi16(b, 8), _mm256_srli_epi16(b, 8));
      // A pair begins with a lead byte, 0x80-0x9F or 0xE0-0xFF: the codes
      // 0x8000-0x9FFF and 0xE000-0xFFFF, which are below 0 as signed 16-bit lanes.
      const __m256i noPair =
          _mm256_or_si256(_mm256_cmpgt_epi16(c, Codes(-1)), CodesInRange(c, 0xA000, 0xDFFF));
      const __m256i comma =
          _mm256_or_si256(CodesEqual(c, kIdeographicComma), CodesEqual(c, kFullWidthComma));
      const __m256i mark = _mm256_or_si256(CodesInRange(c, kMarksLow, kMarksHigh),
                                           CodesInRange(c, kMoreMarksLow, kMoreMarksHigh));
      const __m256i hangs = _mm256_or_si256(mark, CodesEqual(c, kClosingDoubleBracket));
      __m256i stop = _mm256_or_si256(noPair, CodesInRange(c, kBracketsLow, kBracketsHigh));
      stop = _mm256_or_si256(stop, CodesInRange(c, kWiWeLow, kWiWeHigh));
      stop = _mm256_or_si256(stop, CodesInRange(c, kDigitsLatinLow, kDigitsLatinHigh));
      std::uint32_t stopBits = Bits(stop) | (Bits(hangs) & FullLinePairBits(s.column));
      if (left < 16) stopBits |= ~std::uint32_t{0} << (2 * left);
      const std::uint32_t markBits = Bits(mark);
      // A terminator ends a sentence unless punctuation directly precedes it: two bits each.
      const std::uint32_t sentenceBits = markBits & ~Bits(comma) & ~((markBits << 2) | markBefore);
      if (stopBits == 0) {
        CountPairs(n, c, comma, _mm256_set1_epi8(-1));
        n.ascii.sentences += __builtin_popcount(sentenceBits) / 2;
        AdvanceBlock(s, 16);
        s.pairs += 16;
        next += 32;
        markBefore = markBits >> 30;
        s.lastIsPair = true;
        continue;
      }
      const int taken = __builtin_ctz(stopBits) / 2;
      CountPairs(n, c, comma, _mm256_cmpgt_epi16(Codes(taken), lanes));
      n.ascii.sentences += __builtin_popcount(sentenceBits & LowBits(2 * taken)) / 2;
      AdvanceBlock(s, taken);
      s.pairs += taken;
      next += std::ptrdiff_t{2} * taken;
      if (taken > 0) {
        markBefore = (markBits >> (2 * taken - 2)) & 3U;
        s.lastIsPair = true;
      }
      break;
    }
    s.markBefore = (markBefore & 1U) != 0;
    if (next != start) s.digitBefore = false;
    return next;
  }
};

// The bytes before the first that is not ASCII, 32 at a time, and the 0x1A and line ends among
// them.
AsciiLook LookOverAscii(const unsigned char* bytes, std::size_t count) {
  AsciiLook look{0, false, 0};
  std::size_t i = 0;
  // Each byte lane counts its line ends (a match is -1, subtracted) for at most 255 rounds
  // before the lanes are summed, so that no lane overflows.
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i eof = _mm256_set1_epi8(kEndOfTextByte);
  const __m256i zero = _mm256_setzero_si256();
  bool nonAscii = false;
  while (!nonAscii && i + 32 <= count) {
    __m256i lanes = zero;
    __m256i ends = zero;
    for (int round = 0; round < 255 && i + 32 <= count; ++round, i += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
      if (_mm256_movemask_epi8(v) != 0) {  // this stretch of 32 is finished one byte at a time
        nonAscii = true;
        break;
      }
      lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(v, lf));
      ends = _mm256_or_si256(ends, _mm256_cmpeq_epi8(v, eof));
    }
    look.lineEnds += Avx2Stretches::SumOfBytes(lanes);
    look.endOfText = look.endOfText || _mm256_movemask_epi8(ends) != 0;
  }
  return FinishAsciiLook(bytes, count, i, look);
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Whether the processor runs the AVX2 kernel: AVX2 and the bit instructions it is compiled for.
bool ProcessorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
}

// The reader's map, the page formats' masks and the style's stretches are the SSE2 kernel's,
// which every processor with AVX2 runs.
extern const AnalysisKernel kAvx2Kernel = {
    "AVX2",         RunAnalysis<Avx2Stretches>, LookOverAscii,         MapCarriageReturnsSse2,
    PaperMasksSse2, TakeStyleStretchesSse2,     TakeChecksStretchSse2, ChecksQuietPairsSse2,
};
