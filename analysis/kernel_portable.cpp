// The portable kernel: the stretches take one character at a time, with the
// same range tests as the character steps. Every processor runs it.
#include <cstddef>
#include <cstdint>

#include "analysis/kernel.h"
#include "analysis/kernel_steps.h"

namespace {

// The stretches of the portable kernel.
struct PortableStretches {
  using Counts = StretchTallies;

  static StretchTallies Sums(const Counts& n, const StretchState& /*s*/) { return n; }

  // What the characters that a batch in state s has taken so far add to total, digits after a
  // digit included.
  static std::int32_t CountedSoFar(const Counts& n, const StretchState& s) {
    return n.total + s.laterDigits;
  }

  // What the stretches of a batch have added to sentences so far.
  static std::int32_t SentencesSoFar(const Counts& n) { return n.sentences; }

  // Counts in total a character that a batch takes between stretches.
  static void CountInTotal(Counts& n) { ++n.total; }

  // An ASCII stretch from next on, up to end: the bytes 0x01-0x7F but for the
  // line break, a digit after a digit, and , ! ? where they find the line full.
  // Returns where it ends.
  static const unsigned char* AsciiStretch(const unsigned char* next, const unsigned char* end,
                                           StretchState& s, Counts& n) {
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
  static const unsigned char* PairStretch(const unsigned char* next, const unsigned char* end,
                                          StretchState& s, Counts& n) {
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
};

// The bytes before the first that is not ASCII, one at a time, and the 0x1A and line ends among
// them.
AsciiLook LookOverAscii(const unsigned char* bytes, std::size_t count) {
  return FinishAsciiLook(bytes, count, 0, AsciiLook{0, false, 0});
}

// The papers' masks of 64 bytes, byte by byte.
PaperByteMasks ClassifyPaperBytes(const unsigned char* p) {
  PaperByteMasks m;
  for (int i = 0; i < 64; ++i) {
    const int b = p[i];
    m.lead |= std::uint64_t{IsLeadByte(b)} << i;
    m.lineBreak |= std::uint64_t{b == kLineBreak} << i;
    m.digit |= std::uint64_t{IsAsciiDigit(b)} << i;
  }
  return m;
}

}  // namespace

// The reader finds each carriage return with memchr, and the style and the checks take every
// character by their rules.
extern const AnalysisKernel kPortableKernel = {
    "Portable",
    RunAnalysis<PortableStretches>,
    LookOverAscii,
    nullptr,
    PaperMasksOf<ClassifyPaperBytes>,
    nullptr,
    nullptr,
    nullptr,
};
