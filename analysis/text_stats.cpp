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

// A plain letter is hiragana, katakana other than ヰ ヱ, or kanji from 0x889F
// up. It is counted in total and in exactly one of the three letter tallies,
// is of class None, cannot hang, and is no bracket, digit or line break: the
// bulk of a Japanese text, which takes the short path below.
constexpr bool IsPlainLetter(int c) {
  return c >= 0x889F || IsHiragana(c) || (c >= 0x8340 && c <= 0x8393 && c != 0x8390 && c != 0x8391);
}

constexpr int kCellsPerLine = 20;

// The state of one analysis besides the tallies.
class Analysis {
 public:
  explicit Analysis(TextStats& stats) : stats_(stats) {}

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
    if (c == kLineBreak) {
      BeginLine();
    } else if (column_ >= kCellsPerLine && !MayHang(c, cls)) {
      BeginLine();  // this character takes the new line's first cell
    } else if (!(IsAsciiDigit(c) && IsAsciiDigit(prevCode_))) {
      // A run of ASCII digits shares one cell. A full line stays full while
      // punctuation hangs beyond it, so the count need not grow past 20.
      if (column_ < kCellsPerLine) ++column_;
    }

    // 7. A closing bracket at depth 1 closes an outermost region.
    if (IsClosingBracket(c) && stats_.bracketDepth == 1) ++stats_.bracketRegions;

    // 8. The bracket depth.
    if (IsOpeningBracket(c)) ++stats_.bracketDepth;
    if (IsClosingBracket(c)) --stats_.bracketDepth;

    // 9. Remember this character for the next.
    prevCode_ = c;
    prevClass_ = cls;
    return stats_.total <= kTallyLimit && stats_.manuscriptLines <= kTallyLimit &&
           stats_.lineBreaks <= kTallyLimit;
  }

  // The character steps for a plain letter, where most of them do nothing.
  bool PlainLetter(int c) {
    if (c >= 0x889F) {
      ++stats_.kanji;
    } else if (c <= 0x82F1) {
      ++stats_.hiragana;
    } else {
      ++stats_.katakana;
    }
    ++stats_.total;
    if (stats_.bracketDepth > 0) ++stats_.bracketedChars;
    if (column_ >= kCellsPerLine) {
      BeginLine();
    } else {
      ++column_;
    }
    prevCode_ = c;
    prevClass_ = CharClass::None;
    return stats_.total <= kTallyLimit && stats_.manuscriptLines <= kTallyLimit;
  }

 private:
  // A new manuscript line begins with its first cell used: by the character
  // that begins it, or, after a line break, by the break itself.
  void BeginLine() {
    ++stats_.manuscriptLines;
    column_ = 1;
  }

  TextStats& stats_;
  int prevCode_ = 0;                         // code of the previous character
  int column_ = 0;                           // cells used on the current manuscript line
  CharClass prevClass_ = CharClass::None;    // class of the previous character
};

}  // namespace

AnalyzeResult AnalyzeFile(const char* path, TextStats& stats) {
  TextReader reader;
  if (!reader.Open(path)) return AnalyzeCannotOpen;
  stats = TextStats{};
  Analysis analysis(stats);

  AnalyzeResult result = AnalyzeOk;
  for (;;) {
    const int b = reader.Next();
    if (b < 0) break;  // the end of the text
    // The trail byte is taken as it comes; at the end of the text it is -1.
    const int c = IsLeadByte(b) ? b * 256 + reader.Next() : b;
    if (IsPlainLetter(c)) {
      if (analysis.PlainLetter(c)) continue;
      result = AnalyzeTooLong;
      break;
    }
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
  return result;
}
