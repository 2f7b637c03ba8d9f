// What every kernel of the analysis shares: the stretches' state and its
// steps, and the analysis itself, written once over the kernel that takes the
// stretches (kernel.h tells what a kernel is).
//
// Each kernel's file includes this header and instantiates RunAnalysis with
// its own stretches, so that the whole loop is compiled for that kernel and
// the stretches are inlined into it. Everything here has internal linkage:
// a kernel compiled for other instructions shares no code with another.
//
// A kernel's stretches are a class with static members:
//   Counts                         what a batch counts as it goes
//   AsciiStretch(next, end, s, n)  an ASCII stretch; returns where it ends
//   PairStretch(next, end, s, n)   a stretch of two-byte characters; likewise
//   Sums(n, s)                     what the stretches of a batch add to the tallies
//   CountedSoFar(n, s)             what a batch has added to total so far
//   SentencesSoFar(n)              what a batch has added to sentences so far
//   CountInTotal(n)                counts in total a character taken between stretches
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "analysis/analysis_state.h"
#include "analysis/kernel.h"
#include "analysis/shift_jis_chars.h"
#include "analysis/stats_record.h"
#include "analysis/text_reader.h"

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
// then at most one more run, of kLongestRun bytes at most, cannot take a
// tally past its limit: each byte adds at most 1 to each.
constexpr std::int32_t kStretchLimit = kTallyLimit - (kBatchBytes + kLongestRun);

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

// The state of one analysis: the tallies and what the rules remember between characters.
//
// The tallies are kept here, in an object of AnalyzeText's own, and handed
// over when the analysis ends: the compiler can then hold them in registers
// for the whole loop instead of in the caller's record.
template <class Kernel>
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
    typename Kernel::Counts counts;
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
      if (next < run.end && *next < 0x80) next = Kernel::AsciiStretch(next, run.end, s, counts);
      if (run.end - next >= 2 && IsLeadByte(*next)) {
        next = Kernel::PairStretch(next, run.end, s, counts);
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
      EndStretches(s, Kernel::Sums(counts, s), lastCode);
    }
    return full;
  }

  // Takes corner bracket c (「, or 」 on a line that is not full) into a
  // batch in state s with counts n, as the character steps would take it:
  // the depth, the regions and the sentences that 」 ends are counted at
  // once; the characters and sentences inside the brackets as the
  // difference of the batch's counts where the inside ends and where it
  // began. An observer is told the bracket's place, as the steps tell it.
  void TakeBracket(int c, StretchState& s, typename Kernel::Counts& n) {
    if (observer_ != nullptr && observer_->onBracket != nullptr) {
      observer_->onBracket(observer_->context, c,
                           std::int64_t{stats_.lineBreaks} + s.lineBreaks + 1, LineChars(s) + 1);
    }
    if (c == kBracketsLow) {  // 「, counted, of class None
      Advance(s, 1);
      Kernel::CountInTotal(n);
      // Inside from here on when the depth was 0; an opening bracket inside is counted inside.
      if (stats_.bracketDepth++ == 0) {
        s.countedBeforeInside = Kernel::CountedSoFar(n, s);
        s.sentencesBeforeInside = Kernel::SentencesSoFar(n);
      }
      s.markBefore = false;
    } else {  // 」, a terminator, counted but never inside
      const bool endsSentence = !s.markBefore;
      stats_.sentences += endsSentence;
      if (stats_.bracketDepth > 0) stats_.bracketedSentences += endsSentence;
      if (stats_.bracketDepth == 1) {  // the outermost region closes
        ++stats_.bracketRegions;
        stats_.bracketedChars += Kernel::CountedSoFar(n, s) - s.countedBeforeInside;
        stats_.bracketedSentences += Kernel::SentencesSoFar(n) - s.sentencesBeforeInside;
      }
      Advance(s, 1);
      Kernel::CountInTotal(n);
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

template <class Kernel>
AnalyzeResult RunAnalysis(TextReader& reader, AnalysisState& state,
                          const AnalysisObserver* observer) {
  // The state is kept in an object of this function's own, which the
  // compiler may hold in registers, and handed back at the end.
  Analysis<Kernel> analysis(state, observer);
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

// Goes on from byte i one byte at a time to the first that is not ASCII, counting the line ends
// and looking for a 0x1A on the way; look.ascii receives where it stopped. The end of every
// kernel's LookOverAscii, after its wide steps.
inline AsciiLook FinishAsciiLook(const unsigned char* bytes, std::size_t count, std::size_t i,
                                 AsciiLook look) {
  for (; i < count && bytes[i] < 0x80; ++i) {
    look.lineEnds += bytes[i] == '\n';
    look.endOfText = look.endOfText || bytes[i] == kEndOfTextByte;
  }
  look.ascii = i;
  return look;
}

// What 64 bytes of a text hold for the papers' count, one bit a byte (bit i for byte i).
struct PaperByteMasks {
  std::uint64_t lead = 0;       // bytes 0x80-0x9F and 0xE0-0xFF
  std::uint64_t lineBreak = 0;  // 0x0A
  std::uint64_t digit = 0;      // 0-9
};

// The bits of the odd bytes of 64.
constexpr std::uint64_t kOddBits = 0xAAAAAAAAAAAAAAAAULL;

// The bytes that lead a pair among 64 bytes (bit i for byte i), from candidates: the bytes in the
// lead range, less byte 0 when it is the second byte of a pair begun before them.
//
// A byte outside the lead range always ends a character, alone or as a second
// byte, so a row of candidates begins a character, and in it the bytes at an
// even distance from its first lead pairs. Adding the first bit of each row
// that begins at an odd byte carries through that row and clears it, which
// tells the rows of the two parities apart.
inline std::uint64_t PairLeads(std::uint64_t candidates) {
  const std::uint64_t rowStarts = candidates & ~(candidates << 1);
  const std::uint64_t oddRows = candidates & ~(candidates + (rowStarts & kOddBits));
  return candidates & ~(kOddBits ^ oddRows);
}

// AnalysisKernel::paperMasks, with the masks of each 64 bytes from Classify(bytes).
template <PaperByteMasks (*Classify)(const unsigned char*)>
void PaperMasksOf(const unsigned char* chunk, int bytes, bool& digitBefore, std::uint64_t* starts,
                  std::uint64_t* cellTaking, std::uint64_t* lineBreaks) {
  const int words = (bytes + 63) / 64;
  bool trailIn = false;
  for (int w = 0; w < words; ++w) {
    const PaperByteMasks m = Classify(chunk + std::ptrdiff_t{64} * w);
    const std::uint64_t valid =
        bytes - 64 * w >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (bytes - 64 * w)) - 1;
    const std::uint64_t in = trailIn ? 1 : 0;  // byte 0 is the second byte of a pair
    const std::uint64_t leads = PairLeads(m.lead & ~in);
    trailIn = (leads >> 63) != 0;
    const std::uint64_t s = ~((leads << 1) | in) & valid;
    const std::uint64_t digits = m.digit & s;
    const std::uint64_t laterDigits = digits & ((digits << 1) | (digitBefore ? 1 : 0));
    digitBefore = (digits >> 63) != 0;
    starts[w] = s;
    lineBreaks[w] = m.lineBreak & s;
    cellTaking[w] = s & ~lineBreaks[w] & ~laterDigits;
  }
}

}  // namespace
