#include "analysis/text_stats.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "analysis/analysis_state.h"
#include "analysis/text_reader.h"

const char* AnalyzeResultMessage(int result) {
  switch (result) {
#define VELTOMA_ANALYZE_ERROR_MESSAGE(name, value, message) \
  case (value):                                             \
    return (message);
    VELTOMA_ANALYZE_ERRORS(VELTOMA_ANALYZE_ERROR_MESSAGE)
#undef VELTOMA_ANALYZE_ERROR_MESSAGE
    default:
      return "";
  }
}

// The stretches below classify 16 bytes at once with SSE2 where the processor
// has it (every x86-64, and the i686 Windows build, which is compiled for
// it), and one character at a time elsewhere, or when the build asks for the
// portable path (VELTOMA_SCALAR). Both take the same characters and end in
// the same tallies.
#if defined(__SSE2__) && !defined(VELTOMA_SCALAR)
#define VELTOMA_SSE2 1
#include <emmintrin.h>
#endif

namespace {

#if !defined(NDEBUG) || defined(VELTOMA_CHECK_INVARIANTS)
constexpr bool kCheckInvariants = true;
#else
constexpr bool kCheckInvariants = false;
#endif

[[noreturn]] void InvariantBroken(const char* what) {
  std::fprintf(stderr, "veltoma: an invariant of the analysis does not hold: %s\n", what);
  std::abort();
}

constexpr int kIdeographicSpace = 0x8140;     // the ideographic space
constexpr int kIdeographicComma = 0x8141;     // 、
constexpr int kIdeographicFullStop = 0x8142;  // 。
constexpr int kFullWidthComma = 0x8143;       // ，

// The punctuation of the two-byte stretches: 、 。 ， ． and ？ ！, the commas
// and the terminators other than 」 (which is left to the character steps as
// a bracket). Each of them, and 』, may hang beyond a full line.
constexpr int kMarksLow = 0x8141;  // 、 。 ， ． from here
constexpr int kMarksHigh = 0x8144;
constexpr int kMoreMarksLow = 0x8148;  // ？ ！ from here
constexpr int kMoreMarksHigh = 0x8149;

// The two-byte characters that a stretch leaves to the character steps,
// besides punctuation that finds the line full: the corner brackets, which
// move the depth (a batch takes them itself, between stretches); ヰ ヱ,
// which are katakana and kanji at once; and ０ to ｏ, among which are the
// full-width zero (a digit) and the Latin letters (the digits １-９ between
// them come along, to keep it one range).
constexpr int kBracketsLow = 0x8175;  // 「 」 from here
constexpr int kBracketsHigh = 0x8176;
constexpr int kBracketsLead = 0x81;  // the lead byte of 「 and 」
constexpr int kWiWeLow = 0x8390;     // ヰ ヱ from here
constexpr int kWiWeHigh = 0x8391;
constexpr int kDigitsLatinLow = 0x824F;  // ０ to ｏ from here
constexpr int kDigitsLatinHigh = 0x828F;

// A batch of stretches, whose tallies are added together at its end, goes on
// from run to run until it has taken this many bytes; then the next begins.
constexpr std::ptrdiff_t kBatchBytes = 8192;

// Below these tallies a batch, which takes fewer than kBatchBytes bytes and
// then at most one more run of at most one block, cannot take a tally past
// its limit: each byte adds at most 1 to each.
constexpr std::int32_t kStretchLimit = kTallyLimit - (kBatchBytes + kReaderBlockSize);

// What the characters of a call of Stretches add to the tallies.
struct StretchTallies {
  std::int32_t total = 0;
  std::int32_t hiragana = 0;
  std::int32_t katakana = 0;
  std::int32_t kanji = 0;
  std::int32_t latin = 0;
  std::int32_t digits = 0;
  std::int32_t commas = 0;
  std::int32_t sentences = 0;
};

// Where a batch of stretches stands after the characters taken so far.
struct StretchState {
  int column = 0;                    // cells used on the manuscript line
  std::int32_t lines = 0;            // new lines begun, by line breaks too
  std::int32_t chars = 0;            // characters of the stretches, and corner brackets
  std::int32_t pairs = 0;            // of them, two-byte characters
  std::int32_t laterDigits = 0;      // ASCII digits after an ASCII digit
  std::int32_t lineBreaks = 0;       // line breaks
  std::int32_t charsBeforeLine = 0;  // chars and laterDigits before the last line break
  // While the bracket depth is above 0: the counted characters and the
  // sentences of the stretches that came before the characters inside the
  // corner brackets, closing brackets within included.
  std::int32_t countedBeforeInside = 0;
  std::int32_t sentencesBeforeInside = 0;
  int asciiBlocks = 0;       // ASCII blocks counted in byte lanes (SSE2)
  bool digitBefore = false;  // the last character is an ASCII digit
  bool markBefore = false;   // the last character is punctuation (Comma or Terminator)
  bool lastIsPair = false;   // the last character is two bytes long
};

// Where the characters of a stretch go on manuscript paper: each takes the
// next cell, or begins a new line in its first cell when the line is full.
// Starting with column cells used, the character in position k of a block
// (counting from 0) therefore finds the line full exactly when column + k is
// 20: the cells before it are column + k, or column + k - 20 after a new
// line, and a block has at most 16 characters. That is where punctuation
// and 』 would hang instead, and where a stretch stops before them.
//
// Advances the state over taken characters (at most 16) of a block.
inline void Advance(StretchState& s, int taken) {
  s.chars += taken;
  s.column += taken;
  // Without a branch: whether a line begins follows the text in no way a branch could foresee.
  const int newLine = static_cast<int>(s.column > kCellsPerLine);
  s.column -= newLine * kCellsPerLine;
  s.lines += newLine;
}

// Takes a line break into the state: it begins a new line, whose first cell is left blank.
inline void TakeLineBreak(StretchState& s) {
  ++s.lineBreaks;
  ++s.lines;
  s.column = 1;
  s.charsBeforeLine = s.chars + s.laterDigits;
  s.digitBefore = false;
  s.markBefore = false;
  s.lastIsPair = false;
}

// Takes an ASCII digit after an ASCII digit into the state: it shares the
// cell of the digits before it, or begins a new line when the line is full.
inline void TakeLaterDigit(StretchState& s) {
  ++s.laterDigits;
  const int newLine = static_cast<int>(s.column >= kCellsPerLine);
  s.column -= newLine * (kCellsPerLine - 1);
  s.lines += newLine;
  s.markBefore = false;
  s.lastIsPair = false;
}

#if VELTOMA_SSE2
// Every byte lane set to b.
inline __m128i Bytes(int b) { return _mm_set1_epi8(static_cast<char>(b)); }

// Every 16-bit lane set to code c.
inline __m128i Codes(int c) { return _mm_set1_epi16(static_cast<short>(c)); }

// Byte lanes: all ones where low <= b <= high. As in InRange, b - low wraps
// around below low; subtracting high - low with unsigned saturation leaves 0
// exactly where b - low <= high - low.
inline __m128i BytesInRange(__m128i b, int low, int high) {
  const __m128i offset = _mm_sub_epi8(b, Bytes(low));
  return _mm_cmpeq_epi8(_mm_subs_epu8(offset, Bytes(high - low)), _mm_setzero_si128());
}

// Byte lanes: all ones where b == value.
inline __m128i BytesEqual(__m128i b, int value) { return _mm_cmpeq_epi8(b, Bytes(value)); }

// 16-bit lanes: all ones where low <= c <= high, as BytesInRange.
inline __m128i CodesInRange(__m128i c, int low, int high) {
  const __m128i offset = _mm_sub_epi16(c, Codes(low));
  return _mm_cmpeq_epi16(_mm_subs_epu16(offset, Codes(high - low)), _mm_setzero_si128());
}

// 16-bit lanes: all ones where c == value.
inline __m128i CodesEqual(__m128i c, int value) { return _mm_cmpeq_epi16(c, Codes(value)); }

// The sum of the 16 byte lanes of counts.
inline std::int32_t SumOfBytes(__m128i counts) {
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
}

// The sum of the 8 lanes of 16 bits of counts.
inline std::int32_t SumOfCodes(__m128i counts) {
  __m128i sums = _mm_madd_epi16(counts, Codes(1));  // four sums of two lanes
  sums = _mm_add_epi32(sums, _mm_srli_si128(sums, 8));
  sums = _mm_add_epi32(sums, _mm_srli_si128(sums, 4));
  return _mm_cvtsi128_si32(sums);
}

// Adds 1 to each byte lane of count where mask is all ones (all ones is -1).
inline void CountBytes(__m128i& count, __m128i mask) { count = _mm_sub_epi8(count, mask); }

// Adds 1 to each 16-bit lane of count where mask is all ones.
inline void CountCodes(__m128i& count, __m128i mask) { count = _mm_sub_epi16(count, mask); }

// The counts of a batch, lane by lane: byte lanes for the ASCII blocks,
// 16-bit lanes for the pairs. Each block adds at most 1 to a lane. A call of
// AsciiStretch, within one run of at most 512 bytes, counts at most 33
// blocks (32 whole ones and the one where it stops); before one would take a
// byte lane past 255, the byte lanes are summed into ascii and begin again
// from 0. A batch of fewer than 8,704 bytes has fewer than 4,352 pair blocks
// that count, each taking a pair at least. The spaces are counted instead of
// the characters of total.
struct StretchCounts {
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

// The most blocks that a byte lane may hold before a call of AsciiStretch.
constexpr int kAsciiBlocksBeforeSum = 255 - 33;

// Adds the byte lanes of the ASCII blocks to n.ascii, and empties them.
inline void SumAsciiBlocks(StretchCounts& n) {
  n.ascii.total -= SumOfBytes(n.asciiSpaces);
  n.ascii.latin += SumOfBytes(n.latin);
  n.ascii.digits += SumOfBytes(n.digits);
  n.ascii.commas += SumOfBytes(n.asciiCommas);
  n.ascii.sentences += SumOfBytes(n.asciiSentences);
  n.asciiSpaces = n.latin = n.digits = n.asciiCommas = n.asciiSentences = _mm_setzero_si128();
}

// What the characters of the stretches of a batch, which ended in state s, add to the tallies.
StretchTallies Sums(StretchCounts& n, const StretchState& s) {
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
inline std::int32_t CountedSoFar(const StretchCounts& n, const StretchState& s) {
  return n.ascii.total - SumOfBytes(n.asciiSpaces) + s.chars - SumOfCodes(n.pairSpaces) +
         s.laterDigits;
}

// What the stretches of a batch have added to sentences so far.
inline std::int32_t SentencesSoFar(const StretchCounts& n) {
  return n.ascii.sentences + SumOfBytes(n.asciiSentences) + SumOfCodes(n.pairSentences);
}

// Counts in total a character that a batch takes between stretches, and its state has taken
// as a character: the state's characters are counted in total already.
inline void CountInTotal(StretchCounts& /*n*/) {}

// The bit of the character that finds the line full in the 16 bits of a
// byte mask, when column cells are used; 0 when none in the block does.
inline unsigned FullLineBit(int column) { return (1U << (kCellsPerLine - column)) & 0xFFFFU; }

// The same in a mask of 8 characters of 16 bits, two bits each.
inline unsigned FullLinePairBits(int column) {
  return static_cast<unsigned>((std::uint64_t{3} << (2 * (kCellsPerLine - column))) & 0xFFFFU);
}

// Counts the ASCII characters of a block that keep marks.
inline void CountAscii(StretchCounts& n, __m128i b, __m128i digit, __m128i comma,
                       __m128i terminator, __m128i markBefore, __m128i keep) {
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
inline const unsigned char* AsciiStretch(const unsigned char* next, const unsigned char* end,
                                         StretchState& s, StretchCounts& n) {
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
inline void CountPairs(StretchCounts& n, __m128i c, __m128i comma, __m128i mark, __m128i markBefore,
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
inline const unsigned char* PairStretch(const unsigned char* next, const unsigned char* end,
                                        StretchState& s, StretchCounts& n) {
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

#else  // the portable stretches, one character at a time

using StretchCounts = StretchTallies;

StretchTallies Sums(const StretchCounts& n, const StretchState& /*s*/) { return n; }

// What the characters that a batch in state s has taken so far add to total, digits after a
// digit included.
inline std::int32_t CountedSoFar(const StretchCounts& n, const StretchState& s) {
  return n.total + s.laterDigits;
}

// What the stretches of a batch have added to sentences so far.
inline std::int32_t SentencesSoFar(const StretchCounts& n) { return n.sentences; }

// Counts in total a character that a batch takes between stretches.
inline void CountInTotal(StretchCounts& n) { ++n.total; }

// An ASCII stretch from next on, up to end: the bytes 0x01-0x7F but for the
// line break, a digit after a digit, and , ! ? where they find the line full.
// Returns where it ends.
inline const unsigned char* AsciiStretch(const unsigned char* next, const unsigned char* end,
                                         StretchState& s, StretchCounts& n) {
  for (; next < end; ++next) {
    const int c = *next;
    const bool digit = IsAsciiDigit(c);
    const bool comma = c == ',';
    const bool mark = comma || c == '!' || c == '?';
    if (!InRange(c, 0x01, 0x7F) || c == kLineBreak || (digit && s.digitBefore) ||
        (mark && s.column >= kCellsPerLine)) {
      break;
    }
    n.total += c != ' ';
    n.latin += IsLatin(c);
    n.digits += digit;
    n.commas += comma;
    n.sentences += mark && !comma && !s.markBefore;
    Advance(s, 1);
    s.digitBefore = digit;
    s.markBefore = mark;
    s.lastIsPair = false;
  }
  return next;
}

// A stretch of two-byte characters from next on, up to end, as far as the
// bytes hold whole pairs: any pair but for those named at kBracketsLow, and
// punctuation and 』 where they find the line full. Returns where it ends.
inline const unsigned char* PairStretch(const unsigned char* next, const unsigned char* end,
                                        StretchState& s, StretchCounts& n) {
  for (; end - next >= 2; next += 2) {
    const int c = next[0] * 256 + next[1];
    const bool comma = c == kIdeographicComma || c == kFullWidthComma;
    const bool mark =
        InRange(c, kMarksLow, kMarksHigh) || InRange(c, kMoreMarksLow, kMoreMarksHigh);
    const bool hangs = mark || c == kClosingDoubleBracket;
    if (!IsLeadByte(next[0]) || InRange(c, kBracketsLow, kBracketsHigh) ||
        InRange(c, kWiWeLow, kWiWeHigh) || InRange(c, kDigitsLatinLow, kDigitsLatinHigh) ||
        (hangs && s.column >= kCellsPerLine)) {
      break;
    }
    // Without ヰ ヱ, each set of a pair is the range of the rules.
    n.total += c != kIdeographicSpace;
    n.hiragana += IsHiragana(c);
    n.katakana += IsKatakana(c);
    n.kanji += IsKanji(c);
    n.commas += comma;
    n.sentences += mark && !comma && !s.markBefore;
    Advance(s, 1);
    ++s.pairs;
    s.digitBefore = false;
    s.markBefore = mark;
    s.lastIsPair = true;
  }
  return next;
}

#endif

// The state of one analysis: the tallies and what the rules remember between characters.
//
// The tallies are kept here, in an object of AnalyzeText's own, and handed
// over when the analysis ends: the compiler can then hold them in registers
// for the whole loop instead of in the caller's record.
class Analysis {
 public:
  Analysis(const AnalysisState& start, const AnalysisObserver* observer)
      : observer_(observer),
        stats_(start.stats),
        lineChars_(start.lineChars),
        prevCode_(start.prevCode),
        column_(start.column),
        prevClass_(start.prevClass) {}

  // The state as it stands.
  AnalysisState State() const { return {stats_, column_, prevCode_, prevClass_, lineChars_}; }

  // Applies the character steps to code c; false when a tally has passed its limit.
  bool Character(int c) {
    // 1. The character sets; a code may be in two of them.
    if (IsHiragana(c)) ++stats_.hiragana;
    if (IsKatakana(c)) ++stats_.katakana;
    if (IsKanji(c)) ++stats_.kanji;
    if (IsLatin(c)) ++stats_.latin;
    if (IsDigit(c)) ++stats_.digits;

    // 2. The punctuation class.
    const CharClass cls = ClassOf(c);
    if (cls == CharClass::Comma) ++stats_.commas;

    // 3. Intentional line breaks.
    if (c == kLineBreak) ++stats_.lineBreaks;

    // 4. A terminator ends a sentence unless punctuation directly precedes it.
    if (cls == CharClass::Terminator && prevClass_ == CharClass::None) {
      ++stats_.sentences;
      if (stats_.bracketDepth > 0) ++stats_.bracketedSentences;
    }

    // 5. Counted characters; a closing bracket is never inside the brackets.
    if (!IsSpaceOrBreak(c)) {
      ++stats_.total;
      if (stats_.bracketDepth > 0 && !IsClosingBracket(c)) ++stats_.bracketedChars;
    }

    // 6. The manuscript paper.
    const CellPlacement placement = PlaceOnManuscript(column_, prevCode_, c, cls);
    if (placement == CellPlacement::LineBreak || placement == CellPlacement::NewLine) {
      ++stats_.manuscriptLines;
    }

    // The place of a corner bracket, for an observer that asks for it.
    if ((IsOpeningBracket(c) || IsClosingBracket(c)) && observer_ != nullptr &&
        observer_->onBracket != nullptr) {
      observer_->onBracket(observer_->context, c, std::int64_t{stats_.lineBreaks} + 1,
                           lineChars_ + 1);
    }
    lineChars_ = c == kLineBreak ? 0 : lineChars_ + 1;

    // 7. A closing bracket at depth 1 closes an outermost region.
    if (IsClosingBracket(c) && stats_.bracketDepth == 1) ++stats_.bracketRegions;

    // 8. The bracket depth.
    if (IsOpeningBracket(c)) ++stats_.bracketDepth;
    if (IsClosingBracket(c)) --stats_.bracketDepth;

    // 9. Remember this character for the next.
    prevCode_ = c;
    prevClass_ = cls;
    if (observer_ != nullptr && observer_->onCharacter != nullptr) {
      observer_->onCharacter(observer_->context, c, placement);
    }
    CheckColumn();
    return stats_.total <= kTallyLimit && stats_.manuscriptLines <= kTallyLimit &&
           stats_.lineBreaks <= kTallyLimit;
  }

  // The character steps on the short paths, for any code c; false when a tally has passed its
  // limit. 、 and 。 and the digits of a run of ASCII digits after its first take paths of their
  // own, every other character the full steps.
  bool Step(int c) {
    if (c == kIdeographicComma || c == kIdeographicFullStop) return Mark(c);
    if (IsAsciiDigit(c) && IsAsciiDigit(prevCode_)) return LaterDigit(c);
    return Character(c);
  }

  // The character steps for a line break: it begins a new line, in no set, of class None.
  bool LineBreak() {
    ++stats_.lineBreaks;
    ++stats_.manuscriptLines;
    column_ = 1;
    lineChars_ = 0;
    prevCode_ = kLineBreak;
    prevClass_ = CharClass::None;
    return stats_.lineBreaks <= kTallyLimit && stats_.manuscriptLines <= kTallyLimit;
  }

  // As many characters from run.next on as the stretches take, in batches,
  // from run to run; run then holds what they left.
  //
  // A stretch takes ASCII characters, or two-byte characters, that each take
  // the next cell of the manuscript line, or begin a new line when it is
  // full, as a letter does, and that change no bracket depth: for these the
  // tallies follow from counts, added once at the end of the batch, and the
  // cells from their number. Between stretches a batch takes line breaks,
  // digits after an ASCII digit (which share its cell) and the corner
  // brackets 「 」 (which move the depth) itself. It leaves to the character
  // steps punctuation, 』 and 」 that find the line full (which hang beyond
  // it), the rare characters named at kBracketsLow, and a pair split between
  // two runs. Each character is decided by the range and equality tests of
  // the rules on its code.
  //
  // The batches are taken only while the tallies are far from their limits,
  // so that none can take one past them.
  void Stretches(TextReader& reader, TextRun& run) {
    while (stats_.total < kStretchLimit && stats_.manuscriptLines < kStretchLimit &&
           stats_.lineBreaks < kStretchLimit) {
      if (!Batch(reader, run)) return;
    }
  }

 private:
  // The character steps for 、 and 。, the commonest characters after the
  // letters: a comma or a terminator, counted, free to hang, in no set; false
  // when the count has passed its limit.
  bool Mark(int c) {
    const bool fullStop = c == kIdeographicFullStop;
    const bool endsSentence = fullStop & (prevClass_ == CharClass::None);
    stats_.commas += !fullStop;
    stats_.sentences += endsSentence;
    ++stats_.total;
    if (stats_.bracketDepth > 0) {
      ++stats_.bracketedChars;
      stats_.bracketedSentences += endsSentence;
    }
    column_ += column_ < kCellsPerLine;
    ++lineChars_;
    prevCode_ = c;
    prevClass_ = fullStop ? CharClass::Terminator : CharClass::Comma;
    CheckColumn();
    return stats_.total <= kTallyLimit;
  }

  // The character steps for an ASCII digit after an ASCII digit: it shares
  // the cell of the digits before it, unless the line is full.
  bool LaterDigit(int c) {
    ++stats_.digits;
    ++stats_.total;
    if (stats_.bracketDepth > 0) ++stats_.bracketedChars;
    if (column_ >= kCellsPerLine) {
      column_ = 1;
      ++stats_.manuscriptLines;
    }
    ++lineChars_;
    prevCode_ = c;
    prevClass_ = CharClass::None;
    return stats_.total <= kTallyLimit && stats_.manuscriptLines <= kTallyLimit;
  }

  // One batch of stretches from run.next on: across runs, until a character
  // is left to the character steps, the text ends, or the runs before the
  // current one hold kBatchBytes bytes. True when it ended for that size and
  // the next batch may go on.
  bool Batch(TextReader& reader, TextRun& run) {
    StretchState s;
    s.column = column_;
    s.digitBefore = IsAsciiDigit(prevCode_);
    s.markBefore = prevClass_ != CharClass::None;
    StretchCounts counts;
    int lastCode = prevCode_;   // the last character taken before the current run
    std::ptrdiff_t before = 0;  // bytes of the runs before the current one
    const unsigned char* next = run.next;
    bool full = false;
    for (;;) {
      // Line breaks and digits after a digit, which end a stretch, one at a time.
      for (; next < run.end; ++next) {
        if (*next == kLineBreak) {
          TakeLineBreak(s);
        } else if (s.digitBefore && IsAsciiDigit(*next)) {
          TakeLaterDigit(s);
        } else {
          break;
        }
      }
      const unsigned char* const from = next;
      if (next < run.end && *next < 0x80) next = AsciiStretch(next, run.end, s, counts);
      if (run.end - next >= 2 && IsLeadByte(*next)) {
        next = PairStretch(next, run.end, s, counts);
        // Where a two-byte stretch stops at 「, or at 」 on a line that is not
        // full (where it does not hang), the batch takes the bracket itself.
        if (run.end - next >= 2 && *next == kBracketsLead &&
            InRange(next[1], kBracketsLow & 0xFF, kBracketsHigh & 0xFF) &&
            (next[1] == (kBracketsLow & 0xFF) || s.column < kCellsPerLine)) {
          TakeBracket(*next * 256 + next[1], s, counts);
          next += 2;
          continue;
        }
      }
      if (next < run.end) {
        if (next == from) break;  // a character for the character steps
        continue;
      }
      // The run is used up: the batch goes on in the next one.
      if (next > run.next) lastCode = LastCode(s, next);
      before += next - run.next;
      const bool more = reader.NextRun(run);
      next = run.next;
      if (!more) break;  // the end of the text
      if (before >= kBatchBytes) {
        full = true;
        break;
      }
    }
    if (next > run.next) lastCode = LastCode(s, next);
    run.next = next;
    if (s.chars > 0 || s.laterDigits > 0 || s.lineBreaks > 0) {
      EndStretches(s, Sums(counts, s), lastCode);
    }
    return full;
  }

  // Takes corner bracket c (「, or 」 on a line that is not full) into a
  // batch in state s with counts n, as the character steps would take it:
  // the depth, the regions and the sentences that 」 ends are counted at
  // once; the characters and sentences inside the brackets as the
  // difference of the batch's counts where the inside ends and where it
  // began. An observer is told the bracket's place, as the steps tell it.
  void TakeBracket(int c, StretchState& s, StretchCounts& n) {
    if (observer_ != nullptr && observer_->onBracket != nullptr) {
      observer_->onBracket(observer_->context, c,
                           std::int64_t{stats_.lineBreaks} + s.lineBreaks + 1, LineChars(s) + 1);
    }
    if (c == kBracketsLow) {  // 「, counted, of class None
      Advance(s, 1);
      CountInTotal(n);
      // Inside from here on when the depth was 0; an opening bracket inside is counted inside.
      if (stats_.bracketDepth++ == 0) {
        s.countedBeforeInside = CountedSoFar(n, s);
        s.sentencesBeforeInside = SentencesSoFar(n);
      }
      s.markBefore = false;
    } else {  // 」, a terminator, counted but never inside
      const bool endsSentence = !s.markBefore;
      stats_.sentences += endsSentence;
      if (stats_.bracketDepth > 0) stats_.bracketedSentences += endsSentence;
      if (stats_.bracketDepth == 1) {  // the outermost region closes
        ++stats_.bracketRegions;
        stats_.bracketedChars += CountedSoFar(n, s) - s.countedBeforeInside;
        stats_.bracketedSentences += SentencesSoFar(n) - s.sentencesBeforeInside;
      }
      Advance(s, 1);
      CountInTotal(n);
      if (stats_.bracketDepth > 1) ++s.countedBeforeInside;  // a closing bracket inside
      --stats_.bracketDepth;
      s.markBefore = true;
    }
    ++s.pairs;
    s.digitBefore = false;
    s.lastIsPair = true;
  }

  // The characters on the current line before the next one, after a batch in state s.
  std::int64_t LineChars(const StretchState& s) const {
    const std::int32_t chars = s.chars + s.laterDigits;
    return s.lineBreaks > 0 ? chars - s.charsBeforeLine : lineChars_ + chars;
  }

  // The code of the last character that a batch in state s took, which ends before next in the
  // same run.
  static int LastCode(const StretchState& s, const unsigned char* next) {
    return s.lastIsPair ? next[-2] * 256 + next[-1] : next[-1];
  }

  // Adds what a batch gave, ending in state s with a character of code lastCode.
  void EndStretches(const StretchState& s, const StretchTallies& added, int lastCode) {
    stats_.total += added.total + s.laterDigits;
    stats_.hiragana += added.hiragana;
    stats_.katakana += added.katakana;
    stats_.kanji += added.kanji;
    stats_.latin += added.latin;
    stats_.digits += added.digits + s.laterDigits;
    stats_.commas += added.commas;
    stats_.sentences += added.sentences;
    stats_.manuscriptLines += s.lines;
    stats_.lineBreaks += s.lineBreaks;
    if (stats_.bracketDepth > 0) {  // what came since the characters inside began
      stats_.bracketedChars += added.total + s.laterDigits - s.countedBeforeInside;
      stats_.bracketedSentences += added.sentences - s.sentencesBeforeInside;
    }
    column_ = s.column;
    lineChars_ = LineChars(s);
    prevCode_ = lastCode;
    prevClass_ = ClassOf(lastCode);
    CheckColumn();
  }

  // column counts the cells used on the current manuscript line: 0 before
  // the first character, then 1 to 20. Punctuation that hangs beyond a full
  // line takes no cell of it, so column never exceeds 20; the stretches rely
  // on that to find the character that meets a full line.
  void CheckColumn() const {
    if (kCheckInvariants && !InRange(column_, 0, kCellsPerLine)) {
      InvariantBroken("column is outside 0-20");
    }
  }

  const AnalysisObserver* observer_;  // told of brackets and characters, when not null
  TextStats stats_;
  std::int64_t lineChars_;  // characters before the current one on its line
  int prevCode_;            // code of the previous character
  int column_;              // cells used on the current manuscript line
  CharClass prevClass_;     // class of the previous character
};

}  // namespace

AnalyzeResult AnalyzeFile(const char* path, TextStats& stats) {
  TextReader reader;
  if (!reader.Open(path)) return AnalyzeCannotOpen;
  return AnalyzeText(reader, stats);
}

AnalyzeResult AnalyzeText(TextReader& reader, TextStats& stats, const AnalysisObserver* observer) {
  AnalysisState state;
  const AnalyzeResult result = ContinueAnalysis(reader, state, observer);
  stats = state.stats;
  return result;
}

AnalyzeResult ContinueAnalysis(TextReader& reader, AnalysisState& state,
                               const AnalysisObserver* observer) {
  // The state is kept in an object of this function's own, which the
  // compiler may hold in registers, and handed back at the end.
  Analysis analysis(state, observer);
  // An observer of every character sees each one through the full steps.
  const bool shortPaths = observer == nullptr || observer->onCharacter == nullptr;

  AnalyzeResult result = AnalyzeOk;
  TextRun run{};  // the reader's current run, held in registers by the loop
  for (;;) {
    // The bulk of the text, straight from the run; what the stretches leave,
    // and a pair that spans two runs, come through NextByte one byte at a time.
    if (shortPaths) analysis.Stretches(reader, run);
    const int b = reader.NextByte(run);
    if (b == kEndOfText) break;
    if (shortPaths && b == kLineBreak) {
      if (!analysis.LineBreak()) {
        result = AnalyzeTooLong;
        break;
      }
      continue;
    }
    // The trail byte is taken as it comes: kEndOfText when the text ends after the lead byte.
    const int c = IsLeadByte(b) ? b * 256 + reader.NextByte(run) : b;
    if (c == 0) {  // only a lone 0x00 byte; after a lead byte it is an ordinary trail
      result = AnalyzeContainsNul;
      break;
    }
    if (!(shortPaths ? analysis.Step(c) : analysis.Character(c))) {
      result = AnalyzeTooLong;
      break;
    }
  }
  // A read that failed part way cut the text short: its figures are not the file's.
  if (result == AnalyzeOk && reader.Failed()) result = AnalyzeCannotOpen;
  reader.Close();
  state = analysis.State();
  return result;
}
