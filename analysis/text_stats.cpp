#include "analysis/text_stats.h"

#include "analysis/text_reader.h"

const std::array<TextStatsField, 14> kTextStatsFields = {{
    {"total", &TextStats::total},
    {"hiragana", &TextStats::hiragana},
    {"katakana", &TextStats::katakana},
    {"kanji", &TextStats::kanji},
    {"latin", &TextStats::latin},
    {"digits", &TextStats::digits},
    {"commas", &TextStats::commas},
    {"sentences", &TextStats::sentences},
    {"manuscriptLines", &TextStats::manuscriptLines},
    {"lineBreaks", &TextStats::lineBreaks},
    {"bracketDepth", &TextStats::bracketDepth},
    {"bracketedChars", &TextStats::bracketedChars},
    {"bracketRegions", &TextStats::bracketRegions},
    {"bracketedSentences", &TextStats::bracketedSentences},
}};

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

namespace {

constexpr int kIdeographicComma = 0x8141;     // 、
constexpr int kIdeographicFullStop = 0x8142;  // 。

// A plain letter is hiragana, katakana other than ヰ ヱ, or kanji from 0x889F
// up: counted in total and in exactly one of the three letter sets, of class
// None, unable to hang, and no bracket, digit, space or line break. Plain
// letters are the bulk of a Japanese text. The short path below reads them
// as byte pairs straight from the reader's run, so its kanji test also sees
// that the pair begins with a lead byte: a one-byte character and the byte
// after it may look like a kanji (ｱ and any byte read as 0xB1xx).
constexpr bool IsKanjiPair(int c) { return InRange(c, 0x889F, 0x9FFF) | (c >= 0xE000); }
constexpr bool IsPlainKatakana(int c) {  // ァ-ン without ヰ ヱ
  return static_cast<int>(InRange(c, 0x8340, 0x8393)) &
         static_cast<int>(!InRange(c, 0x8390, 0x8391));
}

// Below these tallies a stretch of the short path, at most one block long,
// cannot take a tally past its limit.
constexpr std::int32_t kStretchLimit = kTallyLimit - kReaderBlockSize;

// The state of one analysis: the tallies and what the rules remember between characters.
//
// The tallies are kept here, in an object of AnalyzeFile's own, and handed
// over when the analysis ends: the compiler can then hold them in registers
// for the whole loop instead of in the caller's record.
class Analysis {
 public:
  explicit Analysis(const AnalysisObserver* observer) : observer_(observer) {}

  // The tallies as they stand.
  const TextStats& Tallies() const { return stats_; }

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
    return stats_.total <= kTallyLimit && stats_.manuscriptLines <= kTallyLimit &&
           stats_.lineBreaks <= kTallyLimit;
  }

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
    return stats_.total <= kTallyLimit;
  }

  // The short path: the character steps for the plain letters at the start
  // of the bytes [next, end), as far as the bytes hold whole pairs; returns
  // where they end. Each letter counts in total and in its set and, inside
  // brackets (which cannot change here), in bracketedChars. The letters fill
  // the manuscript line cell by cell and begin a new line whenever they find
  // it full, so the lines they begin and the cells used after them follow
  // from their number. The stretch is taken only while the tallies are far
  // from their limits, so that it cannot take one past them.
  const unsigned char* PlainLetters(const unsigned char* next, const unsigned char* end) {
    if (stats_.total >= kStretchLimit || stats_.manuscriptLines >= kStretchLimit) return next;
    const unsigned char* const start = next;
    std::int32_t kanji = 0;
    std::int32_t hiragana = 0;
    // The three sets do not overlap. All three tests are made and their
    // outcomes added up, so that no branch has to guess which set a letter
    // is in: kana and kanji follow each other in no order a branch could foresee.
    for (; end - next >= 2; next += 2) {
      const int c = next[0] * 256 + next[1];
      const int isKanji = IsKanjiPair(c);
      const int isHiragana = IsHiragana(c);
      if (isKanji + isHiragana + static_cast<int>(IsPlainKatakana(c)) == 0) break;
      kanji += isKanji;
      hiragana += isHiragana;
    }
    const auto letters = static_cast<std::int32_t>((next - start) / 2);
    if (letters == 0) return next;
    stats_.kanji += kanji;
    stats_.hiragana += hiragana;
    stats_.katakana += letters - kanji - hiragana;
    stats_.total += letters;
    if (stats_.bracketDepth > 0) stats_.bracketedChars += letters;
    // Of the cells from the line's first to the last letter's, each 20 after
    // the first began a new line.
    const std::int32_t cells = column_ + letters - 1;
    stats_.manuscriptLines += cells / kCellsPerLine;
    column_ = cells % kCellsPerLine + 1;
    lineChars_ += letters;
    prevCode_ = next[-2] * 256 + next[-1];
    prevClass_ = CharClass::None;
    return next;
  }

 private:
  const AnalysisObserver* observer_;  // told of brackets and characters, when not null
  TextStats stats_{};
  std::int64_t lineChars_ = 0;             // characters before the current one on its line
  int prevCode_ = 0;                       // code of the previous character
  int column_ = 0;                         // cells used on the current manuscript line
  CharClass prevClass_ = CharClass::None;  // class of the previous character
};

}  // namespace

AnalyzeResult AnalyzeFile(const char* path, TextStats& stats) {
  TextReader reader;
  if (!reader.Open(path)) return AnalyzeCannotOpen;
  return AnalyzeText(reader, stats);
}

AnalyzeResult AnalyzeText(TextReader& reader, TextStats& stats, const AnalysisObserver* observer) {
  // The tallies are kept in an object of this function's own, which the
  // compiler may hold in registers, and handed over at the end.
  Analysis analysis(observer);
  // An observer of every character sees each one through the general path.
  const bool shortPaths = observer == nullptr || observer->onCharacter == nullptr;

  AnalyzeResult result = AnalyzeOk;
  TextRun run{};  // the reader's current run, held in registers by the loop
  for (;;) {
    // The bulk of the text, straight from the run; what follows it, and a
    // pair that spans two runs, come through NextByte one byte at a time.
    if (shortPaths) run.next = analysis.PlainLetters(run.next, run.end);
    const int b = reader.NextByte(run);
    if (b == kEndOfText) break;
    // The trail byte is taken as it comes; at the end of the text it is -1.
    const int c = IsLeadByte(b) ? b * 256 + reader.NextByte(run) : b;
    if (c == 0) {  // only a lone 0x00 byte; after a lead byte it is an ordinary trail
      result = AnalyzeContainsNul;
      break;
    }
    const bool mark = shortPaths && (c == kIdeographicComma || c == kIdeographicFullStop);
    if (!(mark ? analysis.Mark(c) : analysis.Character(c))) {
      result = AnalyzeTooLong;
      break;
    }
  }
  // A read that failed part way cut the text short: its figures are not the file's.
  if (result == AnalyzeOk && reader.Failed()) result = AnalyzeCannotOpen;
  reader.Close();
  stats = analysis.Tallies();
  return result;
}
