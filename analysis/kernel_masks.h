// What the mask kernels share: each block of 64 bytes of a run is classified
// once, into bit masks of 64 bits (one bit a byte), and the tallies are counted
// from the masks. A mask kernel's file includes this header, after it has
// turned on the instructions it is compiled for, and instantiates
// RunMaskAnalysis with its lanes (a class with static members):
//   Vector                  a register of kLanes bytes, 16 or 32
//   Load(at)                the kLanes bytes from at on
//   Equal, InRange, AtLeast byte lanes: all ones where a byte equals one value, lies in a range
//                           of at most 128 values, or is at least one value (unsigned)
//   Or, And                 of two registers
//   Bits(lanes)             one bit a lane: bit k set where lane k is all ones
//   LeadBits(v)             Bits of the lanes that may lead a pair, 0x80-0x9F and 0xE0-0xFF
//   Count(mask)             the bits set in a mask of 64 bits
//   Deposit(pattern, mask)  the bits of mask whose ranks among its set bits are those of
//                           pattern's set bits (what BMI2's pdep gives)
//
// Stage 1 finds which bytes begin a character: a byte that could be a lead
// byte and follows no lead begins a two-byte character, and in a row of such
// bytes every other one is a lead, from the first (the row's parity, taken
// with one addition over the mask). Every class of the rules is then a mask
// of the bytes that begin a character of it, each made by range and equality
// tests on the lead byte and the byte after it, a register at a time; a part
// of the block whose bytes are all ASCII is classified by the ASCII classes
// alone, and one in which every character is a pair by the classes of pairs.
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
// the next run or not at all. Everything here has internal linkage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/analysis_state.h"
#include "analysis/kernel.h"
#include "analysis/kernel_steps.h"
#include "analysis/shift_jis_chars.h"
#include "analysis/text_reader.h"
#include "analysis/text_stats.h"

namespace {

using Mask = std::uint64_t;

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

// Sets the bits of mask, from bit shift on, where the lanes of lanes are all ones.
template <class Lanes>
inline void AddBits(int shift, Mask& mask, typename Lanes::Vector lanes) {
  mask |= Mask{Lanes::Bits(lanes)} << shift;
}

// Adds the classes of the lanes of v, with n the bytes one further, to the masks of a block,
// from bit shift on, but for the leads; singles tells whether a character of one byte begins
// among them.
template <class Lanes>
inline void ClassifyPart(typename Lanes::Vector v, typename Lanes::Vector n, int shift,
                         bool singles, BlockMasks& m) {
  using V = typename Lanes::Vector;
  using L = Lanes;
  // Where the bytes are ASCII, as in English text, only the ASCII classes can be set.
  if (Lanes::Bits(v) == 0) {
    AddBits<L>(shift, m.nul, L::Equal(v, 0x00));
    AddBits<L>(shift, m.lf, L::Equal(v, kLineBreak));
    AddBits<L>(shift, m.space, L::Equal(v, 0x20));
    AddBits<L>(shift, m.latin, L::Or(L::InRange(v, 'A', 'Z'), L::InRange(v, 'a', 'z')));
    AddBits<L>(shift, m.asciiDigit, L::InRange(v, '0', '9'));
    const V comma = L::Equal(v, 0x2C);
    const V terminator = L::Or(L::Equal(v, 0x21), L::Equal(v, 0x3F));
    AddBits<L>(shift, m.comma, comma);
    AddBits<L>(shift, m.terminator, terminator);
    AddBits<L>(shift, m.hangs, L::Or(comma, terminator));
    return;
  }
  const V l81 = L::Equal(v, 0x81);
  const V l82 = L::Equal(v, 0x82);
  const V l83 = L::Equal(v, 0x83);
  const V high = L::AtLeast(v, 0xE0);
  // 亜 and up: the leads 0x89-0x9F and 0xE0-0xFF, 0x88 from 0x9F; and ヰ ヱ.
  AddBits<L>(shift, m.kanji,
             L::Or(L::Or(L::Or(L::InRange(v, 0x89, 0x9F), high),
                         L::And(L::Equal(v, 0x88), L::AtLeast(n, 0x9F))),
                   L::And(l83, L::InRange(n, kWiWeLow & 0xFF, kWiWeHigh & 0xFF))));
  AddBits<L>(shift, m.hiragana, L::And(l82, L::InRange(n, 0x9F, 0xF1)));
  AddBits<L>(shift, m.zero, L::And(l82, L::Equal(n, 0x4F)));
  const V pairOpening = L::And(l81, L::Equal(n, kBracketsLow & 0xFF));
  const V pairClosing = L::And(l81, L::Equal(n, kBracketsHigh & 0xFF));
  const V pairSpace = L::And(l81, L::Equal(n, 0x40));
  const V pairKatakana = L::And(l83, L::InRange(n, 0x40, 0x93));
  const V pairLatin = L::And(l82, L::InRange(n, 0x60, 0x8F));
  const V doubleBracket = L::And(l81, L::Equal(n, kClosingDoubleBracket & 0xFF));
  // 0x81 xx: the ideographic space, the commas, the terminators, the corner brackets and 』.
  const V pairComma = L::And(l81, L::Or(L::Equal(n, 0x41), L::Equal(n, 0x43)));
  const V pairTerminator =
      L::And(l81, L::Or(L::Or(L::Equal(n, 0x42), L::Equal(n, 0x44)),
                        L::Or(L::InRange(n, 0x48, 0x49), L::Equal(n, kBracketsHigh & 0xFF))));
  // Where every character of the bytes is a pair, only the classes of pairs can be set.
  if (!singles) {
    AddBits<L>(shift, m.space, pairSpace);
    AddBits<L>(shift, m.katakana, pairKatakana);
    AddBits<L>(shift, m.latin, pairLatin);
    AddBits<L>(shift, m.comma, pairComma);
    AddBits<L>(shift, m.terminator, pairTerminator);
    AddBits<L>(shift, m.opening, pairOpening);
    AddBits<L>(shift, m.closing, pairClosing);
    AddBits<L>(shift, m.hangs, L::Or(L::Or(pairComma, pairTerminator), doubleBracket));
    return;
  }
  const V comma = L::Or(pairComma, L::Or(L::Equal(v, 0x2C), L::Equal(v, 0xA4)));
  const V terminator = L::Or(pairTerminator, L::Or(L::Or(L::Equal(v, 0x21), L::Equal(v, 0x3F)),
                                                   L::Or(L::Equal(v, 0xA1), L::Equal(v, 0xA3))));
  AddBits<L>(shift, m.nul, L::Equal(v, 0x00));
  AddBits<L>(shift, m.lf, L::Equal(v, kLineBreak));
  AddBits<L>(shift, m.space, L::Or(L::Equal(v, 0x20), pairSpace));
  AddBits<L>(shift, m.katakana, L::Or(pairKatakana, L::InRange(v, 0xA6, 0xDD)));
  AddBits<L>(shift, m.latin,
             L::Or(pairLatin, L::Or(L::InRange(v, 'A', 'Z'), L::InRange(v, 'a', 'z'))));
  AddBits<L>(shift, m.asciiDigit, L::InRange(v, '0', '9'));
  AddBits<L>(shift, m.comma, comma);
  AddBits<L>(shift, m.terminator, terminator);
  AddBits<L>(shift, m.opening, L::Or(pairOpening, L::Equal(v, 0xA2)));
  AddBits<L>(shift, m.closing, L::Or(pairClosing, L::Equal(v, 0xA3)));
  AddBits<L>(shift, m.hangs, L::Or(L::Or(comma, terminator), doubleBracket));
}

// The bits below the lowest set bit of m, all of them when m is 0.
inline Mask Below(Mask m) { return (m & (0 - m)) - 1; }

// The bits above the lowest set bit of m, none when m is 0.
inline Mask Above(Mask m) { return m == 0 ? 0 : ~((m & (0 - m)) | ((m & (0 - m)) - 1)); }

// The analysis of the mask stage: the state of an analysis, with what the
// masks carry from one block to the next; Lanes classifies the bytes.
template <class Lanes>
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
      // The parts of the block that hold bytes of the run; every load begins at a byte of the
      // run, so that the reader allows it, and what lies past the run's end is left unused.
      constexpr int kLanes = Lanes::kLanes;
      constexpr int kParts = 64 / kLanes;
      typename Lanes::Vector parts[kParts];
      BlockMasks m{};
      for (int i = 0; i < kParts; ++i) {
        const int from = i * kLanes;
        if (i > 0 && left <= from) {
          parts[i] = parts[0];
          continue;
        }
        parts[i] = Lanes::Load(p + from);
        m.lead |= Mask{Lanes::LeadBits(parts[i])} << from;
      }
      Mask valid = left >= 64 ? ~Mask{0} : (Mask{1} << left) - 1;

      // Stage 1: the bytes that begin a character, from the leads of the pairs.
      Mask leads = PairLeads(m.lead & valid & ~trailFirst);
      const Mask trails = (leads << 1) | trailFirst;
      Mask starts = valid & ~trails;
      // The classes of each part: that of the bytes of one character only where there is one.
      const Mask singles = starts & ~leads;
      for (int i = 0; i < kParts; ++i) {
        const int from = i * kLanes;
        if (i > 0 && left <= from) break;
        const typename Lanes::Vector after = left > from + 1 ? Lanes::Load(p + from + 1) : parts[i];
        const Mask partBits = kLanes == 64 ? ~Mask{0} : ((Mask{1} << kLanes) - 1) << from;
        ClassifyPart<Lanes>(parts[i], after, from, (singles & partBits) != 0, m);
      }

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
        p += Lanes::Count(valid);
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
        stats.bracketedChars += Lanes::Count(counted);
        stats.bracketedSentences += Lanes::Count(sentences);
      }
    } else {
      Brackets(m, starts, lf, counted, sentences, brackets);
    }

    stats.total += Lanes::Count(counted);
    stats.hiragana += Lanes::Count(m.hiragana & starts);
    stats.katakana += Lanes::Count(m.katakana & starts);
    stats.kanji += Lanes::Count(m.kanji & starts);
    stats.latin += Lanes::Count(m.latin & starts);
    stats.digits += Lanes::Count((m.asciiDigit | m.zero) & starts);
    stats.commas += Lanes::Count(m.comma & starts);
    stats.sentences += Lanes::Count(sentences);
    stats.lineBreaks += Lanes::Count(lf);
    Manuscript(starts, lf, starts & ~(lf | laterDigits), m.hangs & starts, laterDigits);

    state_.lineChars = lf == 0 ? state_.lineChars + Lanes::Count(starts)
                               : Lanes::Count(starts >> (63 - __builtin_clzll(lf))) - 1;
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
        stats.bracketedChars += Lanes::Count(counted & before);
        stats.bracketedSentences += Lanes::Count(sentences & before);
      }
      const bool opening = (m.opening & bracket) != 0;
      if (observer_ != nullptr) {
        const bool pair = (m.lead & bracket) != 0;
        const int code = opening ? (pair ? kBracketsLow : 0xA2) : (pair ? kBracketsHigh : 0xA3);
        const Mask breaks = lf & (bracket - 1);
        std::int64_t lineChars = 0;
        if (breaks == 0) {
          lineChars = state_.lineChars + Lanes::Count(starts & (bracket - 1));
        } else {
          const Mask lastBreak = Mask{1} << (63 - __builtin_clzll(breaks));
          lineChars = Lanes::Count(starts & (bracket - 1) & ~(lastBreak | (lastBreak - 1)));
        }
        observer_->onBracket(observer_->context, code,
                             std::int64_t{stats.lineBreaks} + Lanes::Count(breaks) + 1,
                             lineChars + 1);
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
      stats.bracketedChars += Lanes::Count(counted & ~done);
      stats.bracketedSentences += Lanes::Count(sentences & ~done);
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
      const int n = Lanes::Count(taking);
      if (column + n < kCellsPerLine) {
        column += n;
      } else {
        const Mask full = Lanes::Deposit(kEvery20th << (kCellsPerLine - column), taking);
        if ((full & hangs) == 0 && (laterDigits & line) == 0) {
          lines += Lanes::Count(full);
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
      const int n = Lanes::Count(taking);
      if (column + n < kCellsPerLine) {
        column += n;
        return;
      }
      // The character that fills the line, then the first after it that may not hang.
      const int need = kCellsPerLine - column;
      if (need > 0) {
        const Mask fills = Lanes::Deposit(Mask{1} << (need - 1), taking);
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

// ContinueAnalysis with the mask stage, whose bytes Lanes classifies.
template <class Lanes>
AnalyzeResult RunMaskAnalysis(TextReader& reader, AnalysisState& state,
                              const AnalysisObserver* observer) {
  // An observer of every character sees each one through the full steps.
  const bool shortPaths = observer == nullptr || observer->onCharacter == nullptr;
  AnalysisState current = state;
  AnalyzeResult result = AnalyzeOk;
  TextRun run{};
  for (;;) {
    if (shortPaths) {
      MaskAnalysis<Lanes> masks(current, observer);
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

}  // namespace
