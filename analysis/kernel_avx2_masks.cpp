// The AVX2 mask kernel: each block of 64 bytes of a run is classified once,
// into bit masks of 64 bits (one bit a byte), and the tallies are counted from
// the masks.
//
// Stage 1 finds which bytes begin a character: a byte that could be a lead
// byte and follows no lead begins a two-byte character, and in a row of such
// bytes every other one is a lead, from the first (the row's parity, taken
// with one addition over the mask). Every class of the rules is then a mask
// of the bytes that begin a character of it, each made by range and equality
// tests on the lead byte and the byte after it, 32 lanes at a time.
//
// Stage 2 counts: the sets, the commas and the line breaks are population
// counts; a sentence is a terminator whose previous character is no
// punctuation (the punctuation mask shifted onto the character after); the
// corner brackets, which are few, are walked one set bit at a time, and the
// characters and sentences inside them are counted between them; the 20 x 20
// lines follow from the line breaks and the cells between them, walked only
// where a line may fill.
//
// The mask stage takes whole runs while the tallies are far from their limits
// and no observer asks for every character. It leaves to the character steps
// a 0x00 byte and a lead byte at the end of a run, whose second byte comes in
// the next run or not at all.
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

#include "analysis/kernel_steps.h"

namespace {

using Mask = std::uint64_t;

// Every byte lane set to b.
inline __m256i Bytes(int b) { return _mm256_set1_epi8(static_cast<char>(b)); }

// Byte lanes: all ones where low <= b <= high, for at most 128 values, in two steps: adding
// 0x80 - low moves low..high to the lowest signed bytes, -128 up, which one signed comparison
// tells apart.
inline __m256i InRange(__m256i b, int low, int high) {
  const __m256i moved = _mm256_add_epi8(b, Bytes(0x80 - low));
  return _mm256_cmpgt_epi8(Bytes(high - low + 1 - 128), moved);
}

// Byte lanes: all ones where b == value.
inline __m256i Equal(__m256i b, int value) { return _mm256_cmpeq_epi8(b, Bytes(value)); }

// Byte lanes: all ones where b >= low, unsigned.
inline __m256i AtLeast(__m256i b, int low) {
  return _mm256_cmpeq_epi8(_mm256_max_epu8(b, Bytes(low)), b);
}

inline __m256i Or(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
inline __m256i And(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }

// The classes of the bytes of a block, one bit a byte: a bit tells what the
// character that begins at that byte would be; only the bits of the bytes that
// begin a character are used.
struct BlockMasks {
  Mask lead;   // 0x80-0x9F, 0xE0-0xFF: may begin a two-byte character
  Mask nul;    // 0x00
  Mask lf;     // the line break
  Mask space;  // the space and the ideographic space
  Mask hiragana;
  Mask katakana;
  Mask kanji;
  Mask latin;
  Mask asciiDigit;  // 0-9
  Mask zero;        // ０
  Mask comma;
  Mask terminator;
  Mask opening;  // 「 ｢
  Mask closing;  // 」 ｣
  Mask hangs;    // the punctuation and 』, which may hang beyond a full line
};

inline std::uint32_t Bits(__m256i m) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(m)); }

// Sets the bits of mask, from bit shift on, where the byte lanes of lanes are all ones.
inline void Add(int shift, Mask& mask, __m256i lanes) { mask |= Mask{Bits(lanes)} << shift; }

// The bytes of v that may lead a pair: 0x80-0x9F and 0xE0-0xFF.
inline std::uint32_t LeadBits(__m256i v) {
  return Bits(Or(InRange(v, 0x80, 0x9F), AtLeast(v, 0xE0)));
}

// Adds the classes of the 32 bytes of v, with n the 32 bytes one further, to the masks of a
// block, from bit shift on, but for the leads; singles tells whether a character of one byte
// begins among them.
__attribute__((always_inline)) inline void ClassifyHalf(__m256i v, __m256i n, int shift,
                                                        bool singles, BlockMasks& m) {
  // Where the 32 bytes are ASCII, as in English text, only the ASCII classes can be set.
  if (_mm256_movemask_epi8(v) == 0) {
    Add(shift, m.nul, Equal(v, 0x00));
    Add(shift, m.lf, Equal(v, kLineBreak));
    Add(shift, m.space, Equal(v, 0x20));
    Add(shift, m.latin, Or(InRange(v, 'A', 'Z'), InRange(v, 'a', 'z')));
    Add(shift, m.asciiDigit, InRange(v, '0', '9'));
    const __m256i comma = Equal(v, 0x2C);
    const __m256i terminator = Or(Equal(v, 0x21), Equal(v, 0x3F));
    Add(shift, m.comma, comma);
    Add(shift, m.terminator, terminator);
    Add(shift, m.hangs, Or(comma, terminator));
    return;
  }
  const __m256i l81 = Equal(v, 0x81);
  const __m256i l82 = Equal(v, 0x82);
  const __m256i l83 = Equal(v, 0x83);
  const __m256i high = AtLeast(v, 0xE0);
  // 亜 and up: the leads 0x89-0x9F and 0xE0-0xFF, 0x88 from 0x9F; and ヰ ヱ.
  Add(shift, m.kanji,
      Or(Or(Or(InRange(v, 0x89, 0x9F), high), And(Equal(v, 0x88), AtLeast(n, 0x9F))),
         And(l83, InRange(n, kWiWeLow & 0xFF, kWiWeHigh & 0xFF))));
  Add(shift, m.hiragana, And(l82, InRange(n, 0x9F, 0xF1)));
  Add(shift, m.zero, And(l82, Equal(n, 0x4F)));
  const __m256i pairOpening = And(l81, Equal(n, kBracketsLow & 0xFF));
  const __m256i pairClosing = And(l81, Equal(n, kBracketsHigh & 0xFF));
  const __m256i pairSpace = And(l81, Equal(n, 0x40));
  const __m256i pairKatakana = And(l83, InRange(n, 0x40, 0x93));
  const __m256i pairLatin = And(l82, InRange(n, 0x60, 0x8F));
  const __m256i doubleBracket = And(l81, Equal(n, kClosingDoubleBracket & 0xFF));
  // 0x81 xx: the ideographic space, the commas, the terminators, the corner brackets and 』.
  const __m256i pairComma = And(l81, Or(Equal(n, 0x41), Equal(n, 0x43)));
  const __m256i pairTerminator =
      And(l81, Or(Or(Equal(n, 0x42), Equal(n, 0x44)),
                  Or(InRange(n, 0x48, 0x49), Equal(n, kBracketsHigh & 0xFF))));
  // Where every character of the 32 bytes is a pair, only the classes of pairs can be set.
  if (!singles) {
    Add(shift, m.space, pairSpace);
    Add(shift, m.katakana, pairKatakana);
    Add(shift, m.latin, pairLatin);
    Add(shift, m.comma, pairComma);
    Add(shift, m.terminator, pairTerminator);
    Add(shift, m.opening, pairOpening);
    Add(shift, m.closing, pairClosing);
    Add(shift, m.hangs, Or(Or(pairComma, pairTerminator), doubleBracket));
    return;
  }
  const __m256i comma = Or(pairComma, Or(Equal(v, 0x2C), Equal(v, 0xA4)));
  const __m256i terminator = Or(
      pairTerminator, Or(Or(Equal(v, 0x21), Equal(v, 0x3F)), Or(Equal(v, 0xA1), Equal(v, 0xA3))));
  Add(shift, m.nul, Equal(v, 0x00));
  Add(shift, m.lf, Equal(v, kLineBreak));
  Add(shift, m.space, Or(Equal(v, 0x20), pairSpace));
  Add(shift, m.katakana, Or(pairKatakana, InRange(v, 0xA6, 0xDD)));
  Add(shift, m.latin, Or(pairLatin, Or(InRange(v, 'A', 'Z'), InRange(v, 'a', 'z'))));
  Add(shift, m.asciiDigit, InRange(v, '0', '9'));
  Add(shift, m.comma, comma);
  Add(shift, m.terminator, terminator);
  Add(shift, m.opening, Or(pairOpening, Equal(v, 0xA2)));
  Add(shift, m.closing, Or(pairClosing, Equal(v, 0xA3)));
  Add(shift, m.hangs, Or(Or(comma, terminator), doubleBracket));
}

// The 32 bytes from at on.
inline __m256i Load(const unsigned char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Classifies the bytes from p on of a run with left bytes from p, 64 of them or fewer at the
// end of the run, but for the leads: low and high are the 32 bytes from p and, when left is
// above 32, from p + 32; singles the bytes that begin a character of one byte. Every load
// begins at a byte of the run, so that the reader allows it; what lies past the run's end is
// classified too, and left unused.
__attribute__((always_inline)) inline void Classify(const unsigned char* p, std::ptrdiff_t left,
                                                    __m256i low, __m256i high, Mask singles,
                                                    BlockMasks& m) {
  ClassifyHalf(low, left >= 2 ? Load(p + 1) : low, 0, (singles & 0xFFFFFFFFU) != 0, m);
  if (left > 32) {
    ClassifyHalf(high, left > 33 ? Load(p + 33) : high, 32, (singles >> 32) != 0, m);
  }
}

inline int Count(Mask m) { return static_cast<int>(_mm_popcnt_u64(m)); }

// The bits below the lowest set bit of m, all of them when m is 0.
inline Mask Below(Mask m) { return (m & (0 - m)) - 1; }

// The bits above the lowest set bit of m, none when m is 0.
inline Mask Above(Mask m) { return m == 0 ? 0 : ~((m & (0 - m)) | ((m & (0 - m)) - 1)); }

constexpr Mask kOddBits = 0xAAAAAAAAAAAAAAAAULL;

// The analysis of the mask stage: the state of an analysis, with what the
// masks carry from one block to the next.
class MaskAnalysis {
 public:
  MaskAnalysis(const AnalysisState& start, const AnalysisObserver* observer)
      : observer_(observer != nullptr && observer->onBracket != nullptr ? observer : nullptr),
        state_(start) {}

  // The state as it stands.
  const AnalysisState& State() const { return state_; }

  // Takes the runs from run.next on, while the tallies are far from their
  // limits; returns with run.next at a character for the character steps, or
  // at the end of the text (run empty).
  void Runs(TextReader& reader, TextRun& run) {
    while (state_.stats.total < kStretchLimit && state_.stats.manuscriptLines < kStretchLimit &&
           state_.stats.lineBreaks < kStretchLimit) {
      if (run.next < run.end) {
        run.next = TakeRun(run.next, run.end);
        if (run.next < run.end) return;
      }
      if (!reader.NextRun(run)) return;
    }
  }

 private:
  // Takes the bytes from p to end, of one run, in blocks of 64: returns where it stopped, end
  // or a byte left to the character steps.
  const unsigned char* TakeRun(const unsigned char* p, const unsigned char* end) {
    lastPunct_ = state_.prevClass != CharClass::None;
    lastDigit_ = IsAsciiDigit(state_.prevCode);
    const unsigned char* last = nullptr;  // the last character begun
    Mask trailFirst = 0;                  // byte 0 of the block is a trail byte
    while (p < end) {
      const std::ptrdiff_t left = end - p;
      const __m256i low = Load(p);
      const __m256i high = left > 32 ? Load(p + 32) : low;
      BlockMasks m{};
      m.lead = LeadBits(low) | (left > 32 ? Mask{LeadBits(high)} << 32 : 0);
      Mask valid = left >= 64 ? ~Mask{0} : (Mask{1} << left) - 1;

      // Stage 1: the bytes that begin a character. In a row of possible leads
      // that begins a character, the bytes at an even distance from its first
      // are leads; adding the first bit of each row that begins at an odd
      // place clears those rows, which tells them apart.
      const Mask candidates = m.lead & valid & ~trailFirst;
      const Mask rowStarts = candidates & ~(candidates << 1);
      const Mask oddRows = candidates & ~(candidates + (rowStarts & kOddBits));
      Mask leads = candidates & ~(kOddBits ^ oddRows);
      const Mask trails = (leads << 1) | trailFirst;
      Mask starts = valid & ~trails;
      Classify(p, left, low, high, starts & ~leads, m);

      // Left to the character steps: a lead whose second byte lies past the run, and a 0x00.
      bool stop = false;
      if (left <= 64 && ((leads >> (left - 1)) & 1) != 0) {
        valid &= ~(Mask{1} << (left - 1));
        stop = true;
      }
      const Mask nul = m.nul & starts & ~leads & valid;
      if (nul != 0) {
        valid &= Below(nul);
        stop = true;
      }
      starts &= valid;
      leads &= valid;

      if (starts != 0) {
        TakeBlock(m, starts, trails);
        last = p + (63 - __builtin_clzll(starts));
      }
      if (stop) {
        p += Count(valid);
        break;
      }
      trailFirst = leads >> 63;
      p += left >= 64 ? 64 : left;
    }
    if (last != nullptr) {
      state_.prevCode = IsLeadByte(*last) ? last[0] * 256 + last[1] : last[0];
      state_.prevClass = ClassOf(state_.prevCode);
    }
    return p;
  }

  // Stage 2: counts the characters that begin at starts in a block of masks m; trails are the
  // block's second bytes of pairs.
  void TakeBlock(const BlockMasks& m, Mask starts, Mask trails) {
    TextStats& stats = state_.stats;
    const Mask first = starts & (0 - starts);
    const Mask lf = m.lf & starts;
    const Mask punct = (m.comma | m.terminator) & starts;
    const Mask digit = m.asciiDigit & starts;
    // The previous character of each but the first begins one byte before it, or two when the
    // byte before is a second byte.
    const Mask punctBefore =
        (punct << 1) | ((punct << 2) & (trails << 1)) | (lastPunct_ ? first : 0);
    const Mask sentences = m.terminator & starts & ~punctBefore;
    const Mask laterDigits = digit & ((digit << 1) | (lastDigit_ ? first : 0));
    const Mask counted = starts & ~(lf | m.space);

    // The corner brackets, before the line breaks of the block are added: an observer is told
    // the line and the place of each.
    const Mask brackets = (m.opening | m.closing) & starts;
    if (brackets == 0) {
      if (stats.bracketDepth > 0) {
        stats.bracketedChars += Count(counted);
        stats.bracketedSentences += Count(sentences);
      }
    } else {
      Brackets(m, starts, lf, counted, sentences, brackets);
    }

    stats.total += Count(counted);
    stats.hiragana += Count(m.hiragana & starts);
    stats.katakana += Count(m.katakana & starts);
    stats.kanji += Count(m.kanji & starts);
    stats.latin += Count(m.latin & starts);
    stats.digits += Count((m.asciiDigit | m.zero) & starts);
    stats.commas += Count(m.comma & starts);
    stats.sentences += Count(sentences);
    stats.lineBreaks += Count(lf);
    Manuscript(starts, lf, starts & ~(lf | laterDigits), m.hangs & starts, laterDigits);

    state_.lineChars = lf == 0 ? state_.lineChars + Count(starts)
                               : Count(starts >> (63 - __builtin_clzll(lf))) - 1;
    const Mask lastBit = Mask{1} << (63 - __builtin_clzll(starts));
    lastPunct_ = (punct & lastBit) != 0;
    lastDigit_ = (digit & lastBit) != 0;
  }

  // The corner brackets of a block, one at a time, and the characters and sentences between
  // them that are inside.
  void Brackets(const BlockMasks& m, Mask starts, Mask lf, Mask counted, Mask sentences,
                Mask brackets) {
    TextStats& stats = state_.stats;
    Mask done = 0;  // the bits up to the last bracket taken
    for (; brackets != 0; brackets &= brackets - 1) {
      const Mask bracket = brackets & (0 - brackets);
      const Mask before = (bracket - 1) & ~done;
      if (stats.bracketDepth > 0) {
        stats.bracketedChars += Count(counted & before);
        stats.bracketedSentences += Count(sentences & before);
      }
      const bool opening = (m.opening & bracket) != 0;
      if (observer_ != nullptr) {
        const bool pair = (m.lead & bracket) != 0;
        const int code = opening ? (pair ? kBracketsLow : 0xA2) : (pair ? kBracketsHigh : 0xA3);
        const Mask breaks = lf & (bracket - 1);
        std::int64_t lineChars = 0;
        if (breaks == 0) {
          lineChars = state_.lineChars + Count(starts & (bracket - 1));
        } else {
          const Mask lastBreak = Mask{1} << (63 - __builtin_clzll(breaks));
          lineChars = Count(starts & (bracket - 1) & ~(lastBreak | (lastBreak - 1)));
        }
        observer_->onBracket(observer_->context, code,
                             std::int64_t{stats.lineBreaks} + Count(breaks) + 1, lineChars + 1);
      }
      if (opening) {
        stats.bracketedChars += stats.bracketDepth > 0;
        ++stats.bracketDepth;
      } else {
        stats.bracketedSentences += stats.bracketDepth > 0 && (sentences & bracket) != 0;
        stats.bracketRegions += stats.bracketDepth == 1;
        --stats.bracketDepth;
      }
      done |= bracket | (bracket - 1);
    }
    if (stats.bracketDepth > 0) {
      stats.bracketedChars += Count(counted & ~done);
      stats.bracketedSentences += Count(sentences & ~done);
    }
  }

  // The 20 x 20 lines of a block: the characters that begin at starts, of
  // which those of lf are line breaks, those of cells take a cell of the line
  // (all but the line breaks and the digits after a digit, laterDigits), and
  // those of hangs may hang beyond a full line. Between two line breaks, where
  // every character that finds the line full begins a new line, the lines and
  // the cells follow from the count of cells: those characters are every 20th
  // cell, found at once by depositing every 20th bit over the cells. Only
  // where punctuation finds the line full, or a digit after a digit comes, are
  // the characters walked, from one full line to the next.
  void Manuscript(Mask starts, Mask lf, Mask cells, Mask hangs, Mask laterDigits) {
    constexpr Mask kEvery20th =
        (Mask{1} << 0) | (Mask{1} << 20) | (Mask{1} << 40) | (Mask{1} << 60);
    const Mask others = starts & ~(lf | hangs);  // what begins a new line on a full one
    int column = state_.column;
    std::int32_t lines = 0;
    Mask rest = starts;
    for (;;) {
      Mask line = rest & Below(lf);  // up to the next line break
      const Mask taking = cells & line;
      const int n = Count(taking);
      if (column + n < kCellsPerLine) {
        column += n;
      } else {
        const Mask full = _pdep_u64(kEvery20th << (kCellsPerLine - column), taking);
        if ((full & hangs) == 0 && (laterDigits & line) == 0) {
          lines += Count(full);
          column = (column + n - 1) % kCellsPerLine + 1;
        } else {
          Walk(line, cells, others, column, lines);
        }
      }
      if (lf == 0) break;
      ++lines;
      column = 1;
      rest &= Above(lf);
      lf &= lf - 1;
    }
    state_.column = column;
    state_.stats.manuscriptLines += lines;
  }

  // The characters of line, between two line breaks, from one full line to the next: cells and
  // others as for Manuscript; column and lines go on.
  static void Walk(Mask line, Mask cells, Mask others, int& column, std::int32_t& lines) {
    for (;;) {
      const Mask taking = cells & line;
      const int n = Count(taking);
      if (column + n < kCellsPerLine) {
        column += n;
        return;
      }
      // The character that fills the line, then the first after it that may not hang.
      const int need = kCellsPerLine - column;
      if (need > 0) {
        const Mask fills = _pdep_u64(Mask{1} << (need - 1), taking);
        line &= ~(fills | (fills - 1));
        column = kCellsPerLine;
      }
      const Mask newLine = others & line;
      if (newLine == 0) return;
      ++lines;
      column = 1;
      line &= Above(newLine);
    }
  }

  const AnalysisObserver* observer_;  // told of the corner brackets, when not null
  AnalysisState state_;
  bool lastPunct_ = false;  // the last character taken is punctuation
  bool lastDigit_ = false;  // the last character taken is an ASCII digit
};

// The character steps need no stretches of their own here.
struct NoStretches {
  using Counts = StretchTallies;
};

AnalyzeResult RunMaskAnalysis(TextReader& reader, AnalysisState& state,
                              const AnalysisObserver* observer) {
  // An observer of every character sees each one through the full steps.
  const bool shortPaths = observer == nullptr || observer->onCharacter == nullptr;
  AnalysisState current = state;
  AnalyzeResult result = AnalyzeOk;
  TextRun run{};
  for (;;) {
    if (shortPaths) {
      MaskAnalysis masks(current, observer);
      masks.Runs(reader, run);
      current = masks.State();
    }
    // What the masks leave: one character through the character steps.
    Analysis<NoStretches> analysis(current, observer);
    const int b = reader.NextByte(run);
    if (b == kEndOfText) break;
    bool ok = true;
    if (shortPaths && b == kLineBreak) {
      ok = analysis.LineBreak();
    } else {
      const int c = IsLeadByte(b) ? b * 256 + reader.NextByte(run) : b;
      if (c == 0) {
        result = AnalyzeContainsNul;
        break;
      }
      ok = shortPaths ? analysis.Step(c) : analysis.Character(c);
    }
    current = analysis.State();
    if (!ok) {
      result = AnalyzeTooLong;
      break;
    }
  }
  if (result == AnalyzeOk && reader.Failed()) result = AnalyzeCannotOpen;
  reader.Close();
  state = current;
  return result;
}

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

extern const AnalysisKernel kAvx2MasksKernel = {"AVX2Masks", RunMaskAnalysis, LookOverAscii};
