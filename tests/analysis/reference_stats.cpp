/*
 * Reckons a text's tallies in one plain pass and words how two sets of tallies differ.
 * ReferenceAnalyze hands the work to ReferenceCells, which filters the bytes, forms one character
 * at a time, classes it by its code and adds it to stats. What a character adds depends on the
 * state left by those before it, so the order of the updates in the loop matters. A NUL or a tally
 * past the limit ends the pass early, with the tallies so far left in stats.
 */
#include "tests/analysis/reference_stats.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/analysis/reference_helpers.h"

namespace {

// The naive analysis; column receives the cells used at the end, which hanging punctuation
// takes past 20.
VELTOMA_NOT_COVERED AnalyzeResult ReferenceCells(const std::string& fileBytes, TextStats& stats,
                                                 std::int64_t& column,
                                                 std::vector<BracketPlace>* brackets) {
  // The text rules, applied to the whole file at once.
  std::vector<int> text;
  // Filtering comes before pairing, so a 0x0D does not part a lead from its trail: 0x82 0x0D 0xA0
  // becomes 0x82A0.
  for (char ch : fileBytes) {
    const int b = static_cast<unsigned char>(ch);
    if (b == 0x1A) break;
    if (b != 0x0D) text.push_back(b);
  }

  stats = TextStats{};
  column = 0;
  int prevCode = 0;
  int prevClass = 0;           // 0 none, 1 comma, 2 terminator
  std::int64_t lineChars = 0;  // characters before the current one on its line
  for (size_t i = 0; i < text.size(); ++i) {
    int c = text[i];
    if (Between(c, 0x80, 0x9F) || Between(c, 0xE0, 0xFF)) {
      ++i;
      c = c * 256 + (i < text.size() ? text[i] : kEndOfText);
    }
    if (c == 0) return AnalyzeContainsNul;

    // The depth before this character, as bracketDepth changes further down: in 「あ」 the opening
    // bracket still sees 0, so only あ adds to bracketedChars.
    const int depth = stats.bracketDepth;
    const bool hiragana = Between(c, 0x829F, 0x82F1);
    const bool katakana = Between(c, 0x8340, 0x8393) || Between(c, 0xA6, 0xDD);
    const bool kanji = c >= 0x889F || c == 0x8390 || c == 0x8391;
    const bool latin = Between(c, 0x8260, 0x828F) || Between(c, 'A', 'Z') || Between(c, 'a', 'z');
    const bool asciiDigit = Between(c, '0', '9');
    const bool digit = asciiDigit || c == 0x824F;
    const bool comma = In(c, {0x8141, 0x8143, 0xA4, ','});
    const bool terminator = In(c, {0x8142, 0x8144, 0x8148, 0x8149, 0x8176, 0xA1, 0xA3, '!', '?'});
    const bool lineBreak = c == '\n';
    const bool counted = !In(c, {'\n', ' ', 0x8140});
    const bool opening = In(c, {0x8175, 0xA2});
    const bool closing = In(c, {0x8176, 0xA3});
    const int cls = comma ? 1 : terminator ? 2 : 0;

    stats.hiragana += hiragana;
    stats.katakana += katakana;
    stats.kanji += kanji;
    stats.latin += latin;
    stats.digits += digit;
    stats.commas += comma;
    stats.lineBreaks += lineBreak;
    // A terminator right after a comma or another terminator ends nothing new, so ？！ adds one
    // sentence and 、。 none.
    if (terminator && prevClass == 0) {
      stats.sentences += 1;
      stats.bracketedSentences += depth > 0;
    }
    if (counted) {
      stats.total += 1;
      stats.bracketedChars += depth > 0 && !closing;
    }
    // A new line: after a break, or for a character that finds the line full and may not hang.
    if (lineBreak || (column >= 20 && !(comma || terminator || c == 0x8178))) {
      stats.manuscriptLines += 1;
      column = 1;
    } else if (!(asciiDigit && Between(prevCode, '0', '9'))) {
      // An ASCII digit shares the cell of the digit before it, so 123 takes one cell; on a full
      // line it starts a new one instead.
      column += 1;
    }
    if ((opening || closing) && brackets != nullptr) {
      brackets->emplace_back(c, std::int64_t{stats.lineBreaks} + 1, lineChars + 1);
    }
    lineChars = lineBreak ? 0 : lineChars + 1;
    // Only the bracket that closes the outermost level ends a region, so 「「あ」」 adds one.
    stats.bracketRegions += closing && depth == 1;
    stats.bracketDepth += opening ? 1 : closing ? -1 : 0;
    prevCode = c;
    prevClass = cls;

    if (stats.total > kTallyLimit || stats.lineBreaks > kTallyLimit ||
        stats.manuscriptLines > kTallyLimit) {
      return AnalyzeTooLong;
    }
  }
  return AnalyzeOk;
}

}  // namespace

AnalyzeResult ReferenceAnalyze(const std::string& fileBytes, TextStats& stats, int* column,
                               std::vector<BracketPlace>* brackets) {
  std::int64_t cells = 0;
  const AnalyzeResult result = ReferenceCells(fileBytes, stats, cells, brackets);
  // The cap is applied in 64 bits, before the cast: two marks hanging past a full line make 22
  // cells, given as 20.
  if (column != nullptr) *column = static_cast<int>(std::min<std::int64_t>(cells, 20));
  return result;
}

std::string StatsDifference(const TextStats& a, const TextStats& b) {
  std::string diff;
  for (const TextStatsField& field : kTextStatsFields) {
    if (a.*field.value != b.*field.value) {
      if (!diff.empty()) diff += ' ';
      diff += std::string(field.name) + "=" + std::to_string(a.*field.value) + "/" +
              std::to_string(b.*field.value);
    }
  }
  return diff;
}
