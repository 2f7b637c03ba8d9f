#include "analysis/text_stats.h"

#include <cstddef>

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

// Shift_JIS: a byte 0x80-0x9F or 0xE0-0xFF begins a two-byte character.
constexpr bool IsLeadByte(int b) { return b >= 0x80 && (b <= 0x9F || b >= 0xE0); }

// The character sets. Every test is a range or an equality test on the code.
constexpr bool IsHiragana(int c) { return c >= 0x829F && c <= 0x82F1; }  // ぁ-ん
constexpr bool IsKatakana(int c) {
  return (c >= 0x8340 && c <= 0x8393)  // ァ-ン, without ヴ ヵ ヶ
         || (c >= 0xA6 && c <= 0xDD);  // ｦ-ﾝ, with the small kana and ｰ
}
constexpr bool IsKanji(int c) {
  return c >= 0x889F                    // 亜 and every code above it, assigned or not
         || c == 0x8390 || c == 0x8391;  // ヰ ヱ, which are katakana as well
}
constexpr bool IsLatin(int c) {
  return (c >= 0x8260 && c <= 0x828F)  // Ａ-Ｚ, the gap after it, ａ-ｏ
         || (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A);
}
constexpr bool IsAsciiDigit(int c) { return c >= 0x30 && c <= 0x39; }
constexpr bool IsDigit(int c) { return c == 0x824F || IsAsciiDigit(c); }  // ０ and 0-9
constexpr bool IsComma(int c) {
  return c == 0x8141 || c == 0x8143 || c == 0xA4 || c == 0x2C;  // 、 ， ､ ,
}
constexpr bool IsTerminator(int c) {
  return c == 0x8142 || c == 0x8144 || c == 0x8148 || c == 0x8149  // 。 ． ？ ！
         || c == 0x8176 || c == 0xA1 || c == 0xA3                  // 」 ｡ ｣
         || c == 0x21 || c == 0x3F;                                // ! ?
}
constexpr int kLineBreak = 0x0A;
constexpr bool IsSpaceOrBreak(int c) { return c == kLineBreak || c == 0x20 || c == 0x8140; }
constexpr bool IsOpeningBracket(int c) { return c == 0x8175 || c == 0xA2; }  // 「 ｢
constexpr bool IsClosingBracket(int c) { return c == 0x8176 || c == 0xA3; }  // 」 ｣
constexpr int kClosingDoubleBracket = 0x8178;                               // 』

constexpr CharClass ClassOf(int c) {
  if (IsComma(c)) return CharClass::Comma;
  if (IsTerminator(c)) return CharClass::Terminator;
  return CharClass::None;
}

// Punctuation and 』 may hang beyond the 20th cell of a full manuscript line.
constexpr bool MayHang(int c, CharClass cls) {
  return cls != CharClass::None || c == kClosingDoubleBracket;
}

// What the character steps ask of a code, as one bit per question.
enum Trait : unsigned {
  kAsciiDigitTrait = 1U << 0,
  kCommaTrait = 1U << 1,
  kTerminatorTrait = 1U << 2,
  kLineBreakTrait = 1U << 3,
  kCountedTrait = 1U << 4,  // neither a space nor a line break
  kOpeningTrait = 1U << 5,  // an opening corner bracket
  kClosingTrait = 1U << 6,  // a closing corner bracket
  kMayHangTrait = 1U << 7,  // may hang beyond the 20th cell
};

constexpr std::uint16_t TraitsOf(int c) {
  const CharClass cls = ClassOf(c);
  unsigned traits = 0;
  if (IsAsciiDigit(c)) traits |= kAsciiDigitTrait;
  if (cls == CharClass::Comma) traits |= kCommaTrait;
  if (cls == CharClass::Terminator) traits |= kTerminatorTrait;
  if (c == kLineBreak) traits |= kLineBreakTrait;
  if (!IsSpaceOrBreak(c)) traits |= kCountedTrait;
  if (IsOpeningBracket(c)) traits |= kOpeningTrait;
  if (IsClosingBracket(c)) traits |= kClosingTrait;
  if (MayHang(c, cls)) traits |= kMayHangTrait;
  return static_cast<std::uint16_t>(traits);
}

// The tallies that grow by one for each character of a set, and for each
// comma, kept as the bytes of one word: a character adds its word of ones
// and zeros, looked up beside its traits, in one addition instead of six.
// The analysis hands the bytes over to the tallies before any can overflow.
enum SetLane : int {
  kHiraganaLane,
  kKatakanaLane,
  kKanjiLane,
  kLatinLane,
  kDigitLane,
  kCommaLane,
};
constexpr int kLaneBits = 8;
constexpr int kLaneLimit = 255;  // the largest count a lane holds

constexpr std::uint64_t OneIn(SetLane lane) { return std::uint64_t{1} << (kLaneBits * lane); }

constexpr std::uint64_t SetCountsOf(int c) {
  std::uint64_t counts = 0;
  if (IsHiragana(c)) counts += OneIn(kHiraganaLane);
  if (IsKatakana(c)) counts += OneIn(kKatakanaLane);
  if (IsKanji(c)) counts += OneIn(kKanjiLane);
  if (IsLatin(c)) counts += OneIn(kLatinLane);
  if (IsDigit(c)) counts += OneIn(kDigitLane);
  if (IsComma(c)) counts += OneIn(kCommaLane);
  return counts;
}

constexpr std::int32_t InLane(std::uint64_t counts, SetLane lane) {
  return static_cast<std::int32_t>((counts >> (kLaneBits * lane)) & kLaneLimit);
}

// The traits and set counts of every code, looked up in two steps: its high
// byte picks one of seven pages, and its low byte the entry. The pages are
// those of the one-byte codes and of rows 0x81, 0x82, 0x83 and 0x88, where
// the sets and marks begin and end; every row from 0x89 up is kanji
// throughout, and every other row holds nothing the rules single out. All
// are worked out from the tests above as the program is compiled.
constexpr int kTraitPages = 7;
constexpr int kPageRows[kTraitPages] = {0x00, 0x81, 0x82, 0x83, 0x88, 0x89, 0x84};

constexpr int PageOfRow(int row) {
  if (row >= 0x89) return 5;
  for (int page = 0; page < 5; ++page) {
    if (kPageRows[page] == row) return page;
  }
  return 6;
}

struct TraitTable {
  std::uint8_t pageOfRow[256];
  std::uint16_t traits[kTraitPages][256];
  std::uint64_t setCounts[kTraitPages][256];
};

constexpr TraitTable MakeTraitTable() {
  TraitTable table{};
  for (int row = 0; row < 256; ++row) {
    table.pageOfRow[row] = static_cast<std::uint8_t>(PageOfRow(row));
  }
  for (int page = 0; page < kTraitPages; ++page) {
    for (int low = 0; low < 256; ++low) {
      table.traits[page][low] = TraitsOf(kPageRows[page] * 256 + low);
      table.setCounts[page][low] = SetCountsOf(kPageRows[page] * 256 + low);
    }
  }
  return table;
}

constexpr TraitTable kTraitTable = MakeTraitTable();

// Whether traits holds trait: 1 or 0, to be added to a tally.
constexpr int Has(unsigned traits, Trait trait) { return (traits & trait) != 0 ? 1 : 0; }

// A plain letter is hiragana, katakana other than ヰ ヱ, or kanji from 0x889F
// up. It is counted in total and in exactly one of the three letter tallies,
// is of class None, cannot hang, and is no bracket, digit or line break: the
// bulk of a Japanese text, which takes the short path below.
constexpr bool IsPlainLetter(int c) {
  return c >= 0x889F || IsHiragana(c) || (c >= 0x8340 && c <= 0x8393 && c != 0x8390 && c != 0x8391);
}

// The two marks that take the short path with the letters, side by side in
// row 0x81: 、 a comma and 。 a terminator, both counted, both free to hang,
// in no set and no bracket. Between the letters they are the commonest of
// the other characters.
constexpr int kMarksLead = 0x81;
constexpr int kCommaMark = 0x8141;     // 、
constexpr int kFullStopMark = 0x8142;  // 。
static_assert(kFullStopMark == kCommaMark + 1 && kCommaMark >> 8 == kMarksLead,
              "the short path finds 、 and 。 as the first and second trail of one row");
static_assert(ClassOf(kCommaMark) == CharClass::Comma && MayHang(kCommaMark, CharClass::Comma) &&
                  !IsSpaceOrBreak(kCommaMark) && !IsOpeningBracket(kCommaMark) &&
                  !IsClosingBracket(kCommaMark) && !IsHiragana(kCommaMark) &&
                  !IsKatakana(kCommaMark) && !IsKanji(kCommaMark) && !IsLatin(kCommaMark) &&
                  !IsDigit(kCommaMark),
              "、 is a comma that hangs and nothing else");
static_assert(ClassOf(kFullStopMark) == CharClass::Terminator &&
                  MayHang(kFullStopMark, CharClass::Terminator) && !IsSpaceOrBreak(kFullStopMark) &&
                  !IsOpeningBracket(kFullStopMark) && !IsClosingBracket(kFullStopMark) &&
                  !IsHiragana(kFullStopMark) && !IsKatakana(kFullStopMark) &&
                  !IsKanji(kFullStopMark) && !IsLatin(kFullStopMark) && !IsDigit(kFullStopMark),
              "。 is a terminator that hangs and nothing else");

// The characters of the short path that begin with one lead byte: trails
// trail bytes from firstTrail on. In a row of letters they are all of one
// set, and the row holds the first unbroken stretch of plain letters after
// its lead byte (all 256 trails for a kanji row); a plain letter outside it,
// such as ヲ and ン after ヰ ヱ, takes the long way. Row 0x81 holds 、 and 。.
struct ShortPathRow {
  std::uint16_t trails;  // 0 when the byte begins nothing of the short path
  std::uint8_t firstTrail;
  std::uint8_t marks;  // 1 for the row of 、 and 。, 0 for letters
  // What one letter of the row adds to a stretch's count of kanji and
  // katakana, kept in one word: kanji in the low 16 bits, katakana in the
  // high ones. A stretch holds at most 256 letters, so neither overflows.
  std::uint32_t setCount;
};

constexpr std::uint32_t kOneKanji = 1;
constexpr std::uint32_t kOneKatakana = std::uint32_t{1} << 16;

constexpr ShortPathRow RowOf(int lead) {
  ShortPathRow row{0, 0, 0, 0};
  if (lead == kMarksLead) return ShortPathRow{2, kCommaMark & 0xFF, 1, 0};
  if (!IsLeadByte(lead)) return row;
  int trail = 0;
  while (trail < 256 && !IsPlainLetter(lead * 256 + trail)) ++trail;
  if (trail == 256) return row;
  const int first = lead * 256 + trail;
  row.firstTrail = static_cast<std::uint8_t>(trail);
  row.setCount = IsKanji(first) ? kOneKanji : IsKatakana(first) ? kOneKatakana : 0;
  while (trail < 256 && IsPlainLetter(lead * 256 + trail)) ++trail;
  row.trails = static_cast<std::uint16_t>(trail - row.firstTrail);
  return row;
}

// Whether every letter of a row of letters is in the row's set and in no other.
constexpr bool RowIsOneSet(int lead, ShortPathRow row) {
  if (row.marks != 0) return true;
  for (int trail = row.firstTrail; trail < row.firstTrail + row.trails; ++trail) {
    const int c = lead * 256 + trail;
    if (IsKanji(c) != (row.setCount == kOneKanji) ||
        IsKatakana(c) != (row.setCount == kOneKatakana) || IsHiragana(c) != (row.setCount == 0)) {
      return false;
    }
  }
  return true;
}

struct ShortPathRows {
  ShortPathRow row[256];
};

constexpr ShortPathRows MakeShortPathRows() {
  ShortPathRows rows{};
  for (int lead = 0; lead < 256; ++lead) rows.row[lead] = RowOf(lead);
  return rows;
}

// The rows of all 256 bytes, worked out from the character sets as the program is compiled.
constexpr ShortPathRows kShortPathRows = MakeShortPathRows();

constexpr bool AllRowsAreOneSet() {
  for (int lead = 0; lead < 256; ++lead) {
    if (!RowIsOneSet(lead, kShortPathRows.row[lead])) return false;
  }
  return true;
}
static_assert(AllRowsAreOneSet(), "a plain letter belongs to exactly one of the three sets");

constexpr int kCellsPerLine = 20;

// Below these tallies a stretch of plain letters from one run cannot take a tally past its limit.
constexpr std::int32_t kStretchLimit = kTallyLimit - kReaderBlockSize;

// The state of one analysis: the tallies and what the rules remember between characters.
//
// The tallies are kept here, in an object of AnalyzeFile's own, and handed
// over when the analysis ends: the compiler can then hold them in registers
// for the whole loop instead of in the caller's record.
class Analysis {
 public:
  // The tallies as they stand, once the analysis is over.
  const TextStats& Finish() {
    HandOverSetCounts();
    return stats_;
  }

  // Applies the character steps to code c; false when a tally has passed its limit.
  bool Character(int c) {
    // Each tally grows by the outcome of its test, added rather than branched
    // on: what comes past the short path is a mix of punctuation, brackets,
    // line breaks and ASCII whose order no branch could guess.
    const int page = kTraitTable.pageOfRow[(c >> 8) & 0xFF];
    const unsigned traits = kTraitTable.traits[page][c & 0xFF];
    const bool inBrackets = stats_.bracketDepth > 0;
    const int closing = Has(traits, kClosingTrait);

    // 1. The character sets; a code may be in two of them. The commas of
    // step 2 are counted with them, in the lanes of one word.
    pendingSetCounts_ += kTraitTable.setCounts[page][c & 0xFF];
    if (--pendingRoom_ == 0) HandOverSetCounts();

    // 2. The punctuation class (the commas are counted in step 1).
    const int comma = Has(traits, kCommaTrait);
    const int terminator = Has(traits, kTerminatorTrait);

    // 3. Intentional line breaks.
    const int lineBreak = Has(traits, kLineBreakTrait);
    stats_.lineBreaks += lineBreak;

    // 4. A terminator ends a sentence unless punctuation directly precedes it.
    const int endsSentence = terminator & (prevClass_ == CharClass::None ? 1 : 0);
    stats_.sentences += endsSentence;
    stats_.bracketedSentences += inBrackets ? endsSentence : 0;

    // 5. Counted characters; a closing bracket is never inside the brackets.
    const int counted = Has(traits, kCountedTrait);
    stats_.total += counted;
    stats_.bracketedChars += inBrackets ? counted & (1 - closing) : 0;

    // 6. The manuscript paper. A line break, or a character that finds the
    // line full and may not hang beyond it, begins a new line, whose first
    // cell it takes (a break uses the cell it leaves empty). Otherwise the
    // character takes the next cell, except that a run of ASCII digits shares
    // one; a full line stays full while punctuation hangs beyond it, so the
    // count need not grow past 20.
    const bool asciiDigit = Has(traits, kAsciiDigitTrait) != 0;
    const bool newLine =
        lineBreak != 0 || (column_ >= kCellsPerLine && Has(traits, kMayHangTrait) == 0);
    const bool nextCell = !(asciiDigit && prevAsciiDigit_) && column_ < kCellsPerLine;
    stats_.manuscriptLines += newLine ? 1 : 0;
    column_ = newLine ? 1 : column_ + (nextCell ? 1 : 0);

    // 7. A closing bracket at depth 1 closes an outermost region.
    stats_.bracketRegions += stats_.bracketDepth == 1 ? closing : 0;

    // 8. The bracket depth.
    stats_.bracketDepth += Has(traits, kOpeningTrait) - closing;

    // 9. Remember this character for the next (a comma is never a terminator).
    prevAsciiDigit_ = asciiDigit;
    prevClass_ = static_cast<CharClass>(comma * static_cast<int>(CharClass::Comma) +
                                        terminator * static_cast<int>(CharClass::Terminator));
    return stats_.total <= kTallyLimit && stats_.manuscriptLines <= kTallyLimit &&
           stats_.lineBreaks <= kTallyLimit;
  }

  // The short path: the plain letters, 、 and 。 at the start of [next, end),
  // as far as the bytes hold whole pairs; returns where they end. Their steps
  // are those of Character, without the ones that do nothing for them: each
  // counts in total and, inside brackets (which cannot change here), in
  // bracketedChars; a letter counts in its set, 、 as a comma, 。 as a
  // sentence when no punctuation precedes it. Each takes the next cell; a
  // letter that finds the line full begins a new one, a mark hangs beyond it.
  // The stretch is taken only while the tallies are far from their limits,
  // so that it cannot take one past.
  const unsigned char* PlainStretch(const unsigned char* next, const unsigned char* end) {
    if (stats_.total >= kStretchLimit || stats_.manuscriptLines >= kStretchLimit) return next;
    const unsigned char* const start = next;
    std::uint32_t setCount = 0;
    std::int32_t marks = 0;
    std::int32_t fullStops = 0;
    std::int32_t sentences = 0;
    std::int32_t newLines = 0;
    int column = column_;
    // 1 while the previous character is of class None, as a letter is.
    int afterNone = prevClass_ == CharClass::None ? 1 : 0;
    // Where the whole pairs of the run end.
    const unsigned char* const pairsEnd = next + ((end - next) & ~std::ptrdiff_t{1});
    for (; next != pairsEnd; next += 2) {
      const ShortPathRow& row = kShortPathRows.row[next[0]];
      const auto offset = static_cast<unsigned>(next[1] - row.firstTrail);
      if (offset >= row.trails) break;  // nothing of the short path
      // A letter's set: kanji, katakana, or hiragana when neither.
      setCount += row.setCount;
      const int mark = row.marks;
      const int fullStop = mark & static_cast<int>(offset);  // 。 is second in its row
      marks += mark;
      fullStops += fullStop;
      // A full stop ends a sentence unless punctuation directly precedes it.
      sentences += fullStop & afterNone;
      afterNone = 1 - mark;
      // A letter that finds the line full begins a new one; a mark hangs.
      const int newLine = (1 - mark) & (column >= kCellsPerLine ? 1 : 0);
      newLines += newLine;
      column = newLine != 0 ? 1 : column + (column < kCellsPerLine ? 1 : 0);
    }
    if (next == start) return next;

    const auto characters = static_cast<std::int32_t>(static_cast<std::size_t>(next - start) / 2);
    const auto kanji = static_cast<std::int32_t>(setCount & 0xFFFF);
    const auto katakana = static_cast<std::int32_t>(setCount >> 16);
    stats_.hiragana += characters - marks - kanji - katakana;
    stats_.katakana += katakana;
    stats_.kanji += kanji;
    stats_.commas += marks - fullStops;
    stats_.sentences += sentences;
    stats_.total += characters;
    if (stats_.bracketDepth > 0) {
      stats_.bracketedSentences += sentences;
      stats_.bracketedChars += characters;
    }
    stats_.manuscriptLines += newLines;
    column_ = column;
    // The class of the stretch's last character.
    if (next[-2] != kMarksLead) {
      prevClass_ = CharClass::None;
    } else {
      prevClass_ = next[-1] == (kCommaMark & 0xFF) ? CharClass::Comma : CharClass::Terminator;
    }
    prevAsciiDigit_ = false;
    return next;
  }

 private:
  // Adds the set counts gathered since the last time to the tallies.
  void HandOverSetCounts() {
    stats_.hiragana += InLane(pendingSetCounts_, kHiraganaLane);
    stats_.katakana += InLane(pendingSetCounts_, kKatakanaLane);
    stats_.kanji += InLane(pendingSetCounts_, kKanjiLane);
    stats_.latin += InLane(pendingSetCounts_, kLatinLane);
    stats_.digits += InLane(pendingSetCounts_, kDigitLane);
    stats_.commas += InLane(pendingSetCounts_, kCommaLane);
    pendingSetCounts_ = 0;
    pendingRoom_ = kLaneLimit;
  }

  TextStats stats_ = {};
  std::uint64_t pendingSetCounts_ = 0;     // set counts not yet in the tallies, one per lane
  int pendingRoom_ = kLaneLimit;           // characters the lanes can take before a hand-over
  bool prevAsciiDigit_ = false;            // whether the previous character was an ASCII digit
  int column_ = 0;                         // cells used on the current manuscript line
  CharClass prevClass_ = CharClass::None;  // class of the previous character
};

}  // namespace

AnalyzeResult AnalyzeFile(const char* path, TextStats& stats) {
  TextReader reader;
  if (!reader.Open(path)) return AnalyzeCannotOpen;
  Analysis analysis;

  AnalyzeResult result = AnalyzeOk;
  TextRun run{};  // the reader's current run, in this loop's own variables
  for (;;) {
    run.next = analysis.PlainStretch(run.next, run.end);  // most of a Japanese text
    const int b = reader.NextByte(run);
    if (b < 0) break;  // the end of the text
    // The trail byte is taken as it comes; at the end of the text it is -1.
    const int c = IsLeadByte(b) ? b * 256 + reader.NextByte(run) : b;
    if (c == 0) {  // only a lone 0x00 byte; after a lead byte it is an ordinary trail
      result = AnalyzeContainsNul;
      break;
    }
    if (!analysis.Character(c)) {
      result = AnalyzeTooLong;
      break;
    }
  }
  reader.Close();
  stats = analysis.Finish();
  return result;
}
