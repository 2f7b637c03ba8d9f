// The SSE2 kernel: the stretches classify 16 bytes, or 8 pairs, at once.
// Every x86-64 has SSE2; the 32-bit Windows build is compiled for it.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "analysis/kernel.h"
#include "analysis/kernel_steps.h"

namespace {

// The stretches of the SSE2 kernel.
struct Sse2Stretches {
  // Every byte lane set to b.
  static __m128i Bytes(int b) { return _mm_set1_epi8(static_cast<char>(b)); }

  // Every 16-bit lane set to code c.
  static __m128i Codes(int c) { return _mm_set1_epi16(static_cast<short>(c)); }

  // Byte lanes: all ones where low <= b <= high. As in InRange, b - low wraps
  // around below low; subtracting high - low with unsigned saturation leaves 0
  // exactly where b - low <= high - low.
  static __m128i BytesInRange(__m128i b, int low, int high) {
    const __m128i offset = _mm_sub_epi8(b, Bytes(low));
    return _mm_cmpeq_epi8(_mm_subs_epu8(offset, Bytes(high - low)), _mm_setzero_si128());
  }

  // Byte lanes: all ones where b == value.
  static __m128i BytesEqual(__m128i b, int value) { return _mm_cmpeq_epi8(b, Bytes(value)); }

  // 16-bit lanes: all ones where low <= c <= high, as BytesInRange.
  static __m128i CodesInRange(__m128i c, int low, int high) {
    const __m128i offset = _mm_sub_epi16(c, Codes(low));
    return _mm_cmpeq_epi16(_mm_subs_epu16(offset, Codes(high - low)), _mm_setzero_si128());
  }

  // 16-bit lanes: all ones where c == value.
  static __m128i CodesEqual(__m128i c, int value) { return _mm_cmpeq_epi16(c, Codes(value)); }

  // The sum of the 16 byte lanes of counts.
  static std::int32_t SumOfBytes(__m128i counts) {
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  }

  // The sum of the 8 lanes of 16 bits of counts.
  static std::int32_t SumOfCodes(__m128i counts) {
    __m128i sums = _mm_madd_epi16(counts, Codes(1));  // four sums of two lanes
    sums = _mm_add_epi32(sums, _mm_srli_si128(sums, 8));
    sums = _mm_add_epi32(sums, _mm_srli_si128(sums, 4));
    return _mm_cvtsi128_si32(sums);
  }

  // Adds 1 to each byte lane of count where mask is all ones (all ones is -1).
  static void CountBytes(__m128i& count, __m128i mask) { count = _mm_sub_epi8(count, mask); }

  // Adds 1 to each 16-bit lane of count where mask is all ones.
  static void CountCodes(__m128i& count, __m128i mask) { count = _mm_sub_epi16(count, mask); }

  // The counts of a batch, lane by lane: byte lanes for the ASCII blocks,
  // 16-bit lanes for the pairs. Each block adds at most 1 to a lane. A call of
  // AsciiStretch stays within one run, of kLongestRun bytes at most, and
  // counts its whole blocks of 16 and the one where it stops; before one would
  // take a byte lane past 255, the byte lanes are summed into ascii and begin
  // again from 0. A batch takes fewer than kBatchBytes + kLongestRun bytes,
  // and each pair block that counts takes a pair at least. The spaces are counted
  // instead of the characters of total.
  struct Counts {
    StretchTallies ascii;  // what the ASCII blocks summed so far gave, total less their spaces
    __m128i asciiSpaces = _mm_setzero_si128();
    __m128i latin = _mm_setzero_si128();
    __m128i digits = _mm_setzero_si128();
    __m128i asciiCommas = _mm_setzero_si128();
    __m128i asciiSentences = _mm_setzero_si128();
    __m128i pairSpaces = _mm_setzero_si128();
    __m128i hiragana = _mm_setzero_si128();
    __m128i katakana = _mm_setzero_si128();
    __m128i kanji = _mm_setzero_si128();
    __m128i pairCommas = _mm_setzero_si128();
    __m128i pairSentences = _mm_setzero_si128();
  };

  static_assert(kRunLoadSize >= 16, "a block of 16 bytes may be loaded from any byte of a run");

  // The most blocks that one call of AsciiStretch counts.
  static constexpr int kAsciiBlocksPerCall = kLongestRun / 16 + 1;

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
    n.ascii.sentences += SumOfBytes(n.asciiSentences);
    n.asciiSpaces = n.latin = n.digits = n.asciiCommas = n.asciiSentences = _mm_setzero_si128();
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
      added.sentences += SumOfCodes(n.pairSentences);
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
  static std::int32_t SentencesSoFar(const Counts& n) {
    return n.ascii.sentences + SumOfBytes(n.asciiSentences) + SumOfCodes(n.pairSentences);
  }

  // Counts in total a character that a batch takes between stretches, and its state has taken
  // as a character: the state's characters are counted in total already.
  static void CountInTotal(Counts& /*n*/) {}

  // The bit of the character that finds the line full in the 16 bits of a
  // byte mask, when column cells are used; 0 when none in the block does.
  static unsigned FullLineBit(int column) { return (1U << (kCellsPerLine - column)) & 0xFFFFU; }

  // The same in a mask of 8 characters of 16 bits, two bits each.
  static unsigned FullLinePairBits(int column) {
    return static_cast<unsigned>((std::uint64_t{3} << (2 * (kCellsPerLine - column))) & 0xFFFFU);
  }

  // Counts the ASCII characters of a block that keep marks.
  static void CountAscii(Counts& n, __m128i b, __m128i digit, __m128i comma, __m128i terminator,
                         __m128i markBefore, __m128i keep) {
    CountBytes(n.asciiSpaces, _mm_and_si128(BytesEqual(b, ' '), keep));
    const __m128i letter = _mm_or_si128(BytesInRange(b, 'A', 'Z'), BytesInRange(b, 'a', 'z'));
    CountBytes(n.latin, _mm_and_si128(letter, keep));
    CountBytes(n.digits, _mm_and_si128(digit, keep));
    CountBytes(n.asciiCommas, _mm_and_si128(comma, keep));
    // A terminator ends a sentence unless punctuation directly precedes it.
    CountBytes(n.asciiSentences, _mm_and_si128(_mm_andnot_si128(markBefore, terminator), keep));
  }

  // An ASCII stretch from next on, up to end, 16 bytes at a time: the bytes
  // 0x01-0x7F but for the line break, a digit after a digit, and , ! ? where
  // they find the line full. Returns where it ends.
  static const unsigned char* AsciiStretch(const unsigned char* next, const unsigned char* end,
                                           StretchState& s, Counts& n) {
    const unsigned char* const start = next;
    if (s.asciiBlocks > kAsciiBlocksBeforeSum) {
      SumAsciiBlocks(n);
      s.asciiBlocks = 0;
    }
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // Whether the character before lane 0 is an ASCII digit, and whether it is punctuation.
    unsigned digitBefore = s.digitBefore ? 1U : 0U;
    __m128i markBefore = _mm_cvtsi32_si128(s.markBefore ? 0xFF : 0);
    for (std::ptrdiff_t left = end - next; left > 0; left = end - next) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
      ++s.asciiBlocks;
      const __m128i digit = BytesInRange(b, '0', '9');
      const __m128i comma = BytesEqual(b, ',');
      const __m128i terminator = _mm_or_si128(BytesEqual(b, '!'), BytesEqual(b, '?'));
      const __m128i mark = _mm_or_si128(comma, terminator);
      const auto digitBits = static_cast<unsigned>(_mm_movemask_epi8(digit));
      const auto markBits = static_cast<unsigned>(_mm_movemask_epi8(mark));
      // Left to the character steps: 0x00 and 0x80-0xFF (below 1 as signed
      // bytes), the line break, a digit after a digit, punctuation on a full
      // line, and what lies past the end.
      auto stopBits = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(b, Bytes(1)), BytesEqual(b, kLineBreak))));
      stopBits |= digitBits & ((digitBits << 1) | digitBefore);
      stopBits |= markBits & FullLineBit(s.column);
      if (left < 16) stopBits |= 0xFFFFU << left;
      const __m128i before = _mm_or_si128(_mm_slli_si128(mark, 1), markBefore);
      if (stopBits == 0) {
        CountAscii(n, b, digit, comma, terminator, before, _mm_set1_epi8(-1));
        Advance(s, 16);
        next += 16;
        digitBefore = digitBits >> 15;
        markBefore = _mm_srli_si128(mark, 15);
        continue;
      }
      const int taken = __builtin_ctz(stopBits);
      CountAscii(n, b, digit, comma, terminator, before, _mm_cmpgt_epi8(Bytes(taken), lanes));
      Advance(s, taken);
      next += taken;
      if (taken > 0) {
        digitBefore = digitBits >> (taken - 1);
        markBefore = _mm_cvtsi32_si128(static_cast<int>(markBits >> (taken - 1)));
      }
      break;
    }
    s.digitBefore = (digitBefore & 1U) != 0;
    s.markBefore = (_mm_cvtsi128_si32(markBefore) & 1) != 0;
    if (next != start) s.lastIsPair = false;
    return next;
  }

  // Counts the pairs of a block that keep marks.
  static void CountPairs(Counts& n, __m128i c, __m128i comma, __m128i mark, __m128i markBefore,
                         __m128i keep) {
    CountCodes(n.pairSpaces, _mm_and_si128(CodesEqual(c, kIdeographicSpace), keep));
    CountCodes(n.hiragana, _mm_and_si128(CodesInRange(c, 0x829F, 0x82F1), keep));  // ぁ-ん
    CountCodes(n.katakana, _mm_and_si128(CodesInRange(c, 0x8340, 0x8393), keep));  // ァ-ン
    CountCodes(n.kanji, _mm_and_si128(CodesInRange(c, 0x889F, 0xFFFF), keep));     // 亜 and up
    CountCodes(n.pairCommas, _mm_and_si128(comma, keep));
    // A terminator ends a sentence unless punctuation directly precedes it.
    const __m128i endsSentence = _mm_andnot_si128(markBefore, _mm_andnot_si128(comma, mark));
    CountCodes(n.pairSentences, _mm_and_si128(endsSentence, keep));
  }

  // A stretch of two-byte characters from next on, up to end, 8 pairs at a
  // time, as far as the bytes hold whole pairs: any pair but for those named at
  // kBracketsLow, and punctuation and 』 where they find the line full. Returns
  // where it ends.
  static const unsigned char* PairStretch(const unsigned char* next, const unsigned char* end,
                                          StretchState& s, Counts& n) {
    const unsigned char* const start = next;
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    // Whether the character before lane 0 is punctuation.
    __m128i markBefore = _mm_cvtsi32_si128(s.markBefore ? 0xFFFF : 0);
    for (std::ptrdiff_t left = (end - next) / 2; left > 0; left = (end - next) / 2) {
      // Eight byte pairs as codes, lead x 256 + trail: the bytes of each 16-bit lane swapped.
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
      const __m128i c = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));
      // A pair begins with a lead byte, 0x80-0x9F or 0xE0-0xFF: the codes
      // 0x8000-0x9FFF and 0xE000-0xFFFF, which are below 0 as signed 16-bit lanes.
      const __m128i noPair =
          _mm_or_si128(_mm_cmpgt_epi16(c, Codes(-1)), CodesInRange(c, 0xA000, 0xDFFF));
      const __m128i comma =
          _mm_or_si128(CodesEqual(c, kIdeographicComma), CodesEqual(c, kFullWidthComma));
      const __m128i mark = _mm_or_si128(CodesInRange(c, kMarksLow, kMarksHigh),
                                        CodesInRange(c, kMoreMarksLow, kMoreMarksHigh));
      const __m128i hangs = _mm_or_si128(mark, CodesEqual(c, kClosingDoubleBracket));
      __m128i stop = _mm_or_si128(noPair, CodesInRange(c, kBracketsLow, kBracketsHigh));
      stop = _mm_or_si128(stop, CodesInRange(c, kWiWeLow, kWiWeHigh));
      stop = _mm_or_si128(stop, CodesInRange(c, kDigitsLatinLow, kDigitsLatinHigh));
      auto stopBits = static_cast<unsigned>(_mm_movemask_epi8(stop));
      stopBits |= static_cast<unsigned>(_mm_movemask_epi8(hangs)) & FullLinePairBits(s.column);
      if (left < 8) stopBits |= 0xFFFFU << (2 * left);
      const __m128i before = _mm_or_si128(_mm_slli_si128(mark, 2), markBefore);
      if (stopBits == 0) {
        CountPairs(n, c, comma, mark, before, _mm_set1_epi8(-1));
        Advance(s, 8);
        s.pairs += 8;
        next += 16;
        markBefore = _mm_srli_si128(mark, 14);
        s.lastIsPair = true;
        continue;
      }
      const int taken = __builtin_ctz(stopBits) / 2;
      CountPairs(n, c, comma, mark, before, _mm_cmpgt_epi16(Codes(taken), lanes));
      Advance(s, taken);
      s.pairs += taken;
      next += std::ptrdiff_t{2} * taken;
      if (taken > 0) {
        markBefore = _mm_cvtsi32_si128(_mm_movemask_epi8(mark) >> (2 * taken - 1));
        s.lastIsPair = true;
      }
      break;
    }
    s.markBefore = (_mm_cvtsi128_si32(markBefore) & 1) != 0;
    if (next != start) s.digitBefore = false;
    return next;
  }
};

// The bytes before the first that is not ASCII, 16 at a time, and the 0x1A and line ends among
// them.
AsciiLook LookOverAscii(const unsigned char* bytes, std::size_t count) {
  AsciiLook look{0, false, 0};
  std::size_t i = 0;
  // Each byte lane counts its line ends (a match is -1, subtracted) for at most 255 rounds
  // before the lanes are summed, so that no lane overflows.
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i eof = _mm_set1_epi8(kEndOfTextByte);
  const __m128i zero = _mm_setzero_si128();
  bool nonAscii = false;
  while (!nonAscii && i + 16 <= count) {
    __m128i lanes = zero;
    __m128i ends = zero;
    for (int round = 0; round < 255 && i + 16 <= count; ++round, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      if (_mm_movemask_epi8(v) != 0) {  // this stretch of 16 is finished one byte at a time
        nonAscii = true;
        break;
      }
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, lf));
      ends = _mm_or_si128(ends, _mm_cmpeq_epi8(v, eof));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    look.lineEnds += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    look.endOfText = look.endOfText || _mm_movemask_epi8(ends) != 0;
  }
  return FinishAsciiLook(bytes, count, i, look);
}

// Every byte lane set to b.
inline __m128i Set(int b) { return _mm_set1_epi8(static_cast<char>(b)); }

// All ones where low <= b <= high (b - low wraps around below low).
inline __m128i InRangeMask(__m128i b, int low, int high) {
  return _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(b, Set(low)), Set(high - low)),
                        _mm_setzero_si128());
}

// The bits of mask's lanes, placed for the 16-byte block `block` of 64.
inline std::uint64_t Bits(__m128i mask, int block) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(mask))) << (16 * block);
}

// The papers' masks of 64 bytes, 16 at a time.
PaperByteMasks ClassifyPaperBytes(const unsigned char* p) {
  PaperByteMasks m;
  for (int k = 0; k < 4; ++k) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + std::ptrdiff_t{16} * k));
    // 0x80-0x9F and 0xE0-0xFF: with 0x20 set, 0xA0-0xBF and 0xE0-0xFF; less 0xA0-0xBF.
    const __m128i high = _mm_cmplt_epi8(b, _mm_setzero_si128());
    const __m128i kana = InRangeMask(b, 0xA0, 0xDF);
    m.lead |= Bits(_mm_andnot_si128(kana, high), k);
    m.lineBreak |= Bits(_mm_cmpeq_epi8(b, Set(kLineBreak)), k);
    m.digit |= Bits(InRangeMask(b, '0', '9'), k);
  }
  return m;
}

}  // namespace

// Maps the carriage returns of the first words x 32 bytes of the buffer: bit k
// of map[w] for byte 32 w + k. The search ignores what lies past the block's
// text.
void MapCarriageReturnsSse2(const unsigned char* buffer, std::uint32_t* map, int words) {
  const __m128i cr = _mm_set1_epi8(kLeftOutByte);
  for (std::size_t word = 0; word < static_cast<std::size_t>(words); ++word) {
    const unsigned char* const at = buffer + 32 * word;
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
    const auto lowBits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, cr)));
    const auto highBits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, cr)));
    map[word] = lowBits | highBits << 16;
  }
}

void PaperMasksSse2(const unsigned char* chunk, int bytes, bool& digitBefore, std::uint64_t* starts,
                    std::uint64_t* cellTaking, std::uint64_t* lineBreaks) {
  PaperMasksOf<ClassifyPaperBytes>(chunk, bytes, digitBefore, starts, cellTaking, lineBreaks);
}

extern const AnalysisKernel kSse2Kernel = {
    "SSE2",         RunAnalysis<Sse2Stretches>, LookOverAscii,         MapCarriageReturnsSse2,
    PaperMasksSse2, TakeStyleStretchesSse2,     TakeChecksStretchSse2, ChecksQuietPairsSse2,
};
