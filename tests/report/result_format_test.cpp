/*
 * Checks how tallies become the values beside the labels: counts, percentages, averages,
 * manuscript sheets and the bracket warning. A TextStats is filled, InitResultGrid prepares a
 * grid, FormatResults writes into it and RowText reads a row back as Shift_JIS bytes. Label rows
 * start at 0 and a label's value lies 20 rows further on, while the warning has a row of its own.
 * Further tests compare the grid-free FormatRows and the label texts between UTF-8 and Shift_JIS.
 */
#include "report/result_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/shift_jis.h"

namespace {

// The Japanese pieces of the formats.
const std::string kAverageLength = ShiftJis(" (平均文長：");
const std::string kAveragePerSentence = ShiftJis(" (文章中平均：");
// This opening is 36 bytes. With the digits of the count and an ending of 10 bytes (more) or 12
// (fewer) it gives the warning lengths tested below.
const std::string kWarning = ShiftJis("!!鍵括弧が不正!!： <「> が <」> より");
const std::string kMore = ShiftJis("個多いです");
const std::string kFewer = ShiftJis("個少ないです");

// The caller passes the sheets and the remaining lines as well as the total, so the expected text
// doesn't repeat the division being tested.
std::string Sheets(int lines, int sheets, int rest) {
  return std::to_string(lines) + ShiftJis(" (原稿用紙") + std::to_string(sheets) +
         ShiftJis("枚と") + std::to_string(rest) + ShiftJis("行)");
}

// All calls share one grid, so it is initialised first; otherwise a case could pass on text left
// by the one before. The row is returned as a string of its own, which the next call can't change.
std::string FormatRow(const TextStats& stats, int row) {
  static ResultGrid grid;
  InitResultGrid(grid);
  FormatResults(stats, grid);
  return RowText(grid, row);
}

struct PaperCase {
  const char* shows;
  std::function<void(TextStats&)> set;
  int row;
  std::string text;
};

TEST(FormatResults, RowTexts) {
  // Exact halves go to the even digit: 1 of 32 is 3.125 and shows 3.12, 3 of 32 is 9.375 and shows
  // 9.38. The count is multiplied by 100 before dividing, as 23 × 100 / 160 is exactly 14.375,
  // while 23 / 160 has no exact binary value and could round the other way. The product needs more
  // than 32 bits for large counts. Row 29 adds one to manuscriptLines and divides by 20: 45
  // becomes 46 lines, two sheets and 6 lines.
  const std::vector<PaperCase> cases = {
      {"a half", [](TextStats& s) { s.total = 1234, s.hiragana = 617; }, 21, "617 (50.00%)"},
      {"3.125 ties to even", [](TextStats& s) { s.total = 32, s.hiragana = 1; }, 21, "1 (3.12%)"},
      {"9.375 ties to even", [](TextStats& s) { s.total = 32, s.katakana = 3; }, 22, "3 (9.38%)"},
      {"0.125 ties to even", [](TextStats& s) { s.total = 800, s.kanji = 1; }, 23, "1 (0.12%)"},
      {"a third", [](TextStats& s) { s.total = 3, s.kanji = 1; }, 23, "1 (33.33%)"},
      {"two thirds", [](TextStats& s) { s.total = 3, s.kanji = 2; }, 23, "2 (66.67%)"},
      {"all", [](TextStats& s) { s.total = 5, s.latin = 5; }, 24, "5 (100.00%)"},
      {"none", [](TextStats& s) { s.total = 7; }, 25, "0 (0.00%)"},
      {"multiplication first", [](TextStats& s) { s.total = 160, s.digits = 23; }, 25,
       "23 (14.38%)"},
      {"a hundredth", [](TextStats& s) { s.total = 20000, s.bracketedChars = 1; }, 33, "1 (0.01%)"},
      {"the largest total", [](TextStats& s) { s.total = 2147483640; }, 20, "2147483640"},
      {"a count too large for count x 100 in 32 bits",
       [](TextStats& s) { s.total = 2147483640, s.kanji = 2147483639; }, 23,
       "2147483639 (100.00%)"},
      {"average length", [](TextStats& s) { s.total = 100, s.sentences = 3; }, 26,
       "3" + kAverageLength + "33.33)"},
      {"average length 3.5", [](TextStats& s) { s.total = 7, s.sentences = 2; }, 26,
       "2" + kAverageLength + "3.50)"},
      {"commas per sentence", [](TextStats& s) { s.total = 9, s.commas = 5, s.sentences = 3; }, 28,
       "5" + kAveragePerSentence + "1.67)"},
      {"one line", [](TextStats&) {}, 29, Sheets(1, 0, 1)},
      {"19 lines", [](TextStats& s) { s.manuscriptLines = 18; }, 29, Sheets(19, 0, 19)},
      {"one sheet", [](TextStats& s) { s.manuscriptLines = 19; }, 29, Sheets(20, 1, 0)},
      {"sheets and lines", [](TextStats& s) { s.manuscriptLines = 45; }, 29, Sheets(46, 2, 6)},
      {"the largest line count", [](TextStats& s) { s.manuscriptLines = 2147483640; }, 29,
       Sheets(2147483641, 107374182, 1)},
      {"line breaks", [](TextStats& s) { s.lineBreaks = 12; }, 30, "12"},
      {"regions", [](TextStats& s) { s.bracketRegions = 4; }, 31, "4"},
      {"bracketed sentences are a share of sentences",
       [](TextStats& s) { s.total = 1000, s.sentences = 8, s.bracketedSentences = 3; }, 34,
       "3 (37.50%)"},
      {"more openers", [](TextStats& s) { s.total = 2, s.bracketDepth = 2; }, 15,
       kWarning + "2" + kMore},
      {"fewer openers", [](TextStats& s) { s.total = 3, s.bracketDepth = -3; }, 15,
       kWarning + "3" + kFewer},
      {"balanced", [](TextStats&) {}, 15, ""},
  };
  for (const PaperCase& c : cases) {
    // Everything starts at zero, so a case depends on just the fields it sets.
    TextStats stats{};
    c.set(stats);
    EXPECT_EQ(FormatRow(stats, c.row), c.text) << c.shows;
  }
}

// The longest text of each row, and the warnings at the edge of a plain row's 49 bytes.
TEST(FormatResults, LongestTexts) {
  // Ten-digit counts; commas over a single sentence give the longest average.
  TextStats s{};
  s.total = s.hiragana = s.katakana = s.kanji = s.latin = s.digits = 2147483640;
  s.bracketedChars = s.commas = s.lineBreaks = s.bracketRegions = 2147483640;
  // Dividing by a single sentence keeps all ten digits in the averages of rows 26 and 28.
  s.sentences = 1;
  // A remainder of 19 takes two digits; the largest count tested above leaves a remainder of 1 and
  // so gives a shorter text.
  s.manuscriptLines = 2147483638;  // 2147483639 lines: 107374181 sheets and 19 lines
  static ResultGrid grid;
  InitResultGrid(grid);
  FormatResults(s, grid);
  // Pairs of row and length in bytes. Row 21 is "2147483640 (100.00%)", 10 + 10 bytes. Row 28 is
  // 10 digits, 14 bytes of Japanese text with its punctuation, and "2147483640.00)", 38 in all.
  const int longest[][2] = {{20, 10}, {21, 20}, {22, 20}, {23, 20}, {24, 20}, {25, 20},
                            {26, 27}, {28, 38}, {29, 38}, {30, 10}, {31, 10}, {33, 20}};
  for (const auto& row : longest) {
    EXPECT_EQ(std::strlen(RowText(grid, row[0])), static_cast<size_t>(row[1])) << "row " << row[0];
  }
  // Row 34 is a share of the sentences, so its longest text needs a large sentence count and can't
  // be had in the pass above.
  s.sentences = s.bracketedSentences = 2147483640;
  FormatResults(s, grid);
  EXPECT_EQ(std::strlen(RowText(grid, 34)), 20U);

  struct WarningCase {
    int depth;
    size_t bytes;
  };
  // 36 + 3 + 10 bytes for 999 just fit a plain row, and one more digit doesn't. The longest is 36
  // + 10 + 12 = 58 for the ten-digit negative depth.
  const WarningCase warnings[] = {{999, 49}, {1000, 50},       {-9, 49},
                                  {-10, 50}, {2147483640, 56}, {-2147483640, 58}};
  for (const WarningCase& w : warnings) {
    TextStats d{};
    d.bracketDepth = w.depth;
    InitResultGrid(grid);
    FormatResults(d, grid);
    const std::string text = RowText(grid, kWarningRow);
    EXPECT_EQ(text.size(), w.bytes) << "depth " << w.depth;
    // The depth is widened before its sign is changed, because the lowest int has no positive
    // counterpart in 32 bits.
    const std::string count = std::to_string(w.depth < 0 ? -std::int64_t{w.depth} : w.depth);
    EXPECT_EQ(text, kWarning + count + (w.depth > 0 ? kMore : kFewer))
        << "whole, depth " << w.depth;
    // The rows on both sides are checked because a warning that ran past its row would show up
    // there.
    EXPECT_EQ(std::strlen(RowText(grid, 14)), 25U) << "row 14 untouched";
    EXPECT_STREQ(RowText(grid, 16), "") << "row 16 untouched";
  }
}

// Every value row is written for every file: with no characters or no
// sentences a share or an average shows its count alone, so nothing of an
// earlier file stays beside the current one's values.
TEST(FormatResults, ACountWithoutItsDivisorStandsAlone) {
  // Total, sentences and bracket depth are all nonzero, so this file produces the long form of the
  // shares and averages and also a warning, the most that could be left behind.
  TextStats first{};
  first.total = 10;
  first.hiragana = 5;
  first.sentences = 2;
  first.commas = 1;
  first.bracketedChars = 4;
  first.bracketedSentences = 1;
  first.bracketDepth = 1;
  first.lineBreaks = 3;
  first.manuscriptLines = 3;

  TextStats empty{};  // an empty file, or blanks and line breaks only: every tally 0
  empty.lineBreaks = 2;
  empty.manuscriptLines = 2;
  TextStats noSentence{};  // あいう、えお
  noSentence.total = 6;
  noSentence.hiragana = 5;
  noSentence.commas = 1;

  // The cases refer to the tallies above and don't copy them, so those must outlive the array.
  struct Case {
    const char* shows;
    const TextStats& stats;
    std::vector<std::pair<int, std::string>> rows;
  };
  // The divisor decides the form. With 6 characters and no sentence, 5 hiragana still show 83.33%,
  // but the one comma in row 28 stands without an average.
  const Case cases[] = {
      {"total 0: the shares are the counts alone",
       empty,
       {{20, "0"}, {21, "0"}, {22, "0"}, {23, "0"}, {24, "0"}, {25, "0"}, {33, "0"}}},
      {"total 0: so are sentences, commas and bracketed sentences",
       empty,
       {{26, "0"},
        {28, "0"},
        {34, "0"},
        {29, Sheets(3, 0, 3)},
        {30, "2"},
        {31, "0"},
        {kWarningRow, ""}}},
      {"sentences 0: the shares of the characters as before",
       noSentence,
       {{21, "5 (83.33%)"}, {22, "0 (0.00%)"}, {33, "0 (0.00%)"}}},
      {"sentences 0: row 26 0, row 28 the commas, row 34 0",
       noSentence,
       {{26, "0"}, {28, "1"}, {34, "0"}}},
  };
  for (const Case& c : cases) {
    static ResultGrid fresh;
    static ResultGrid afterFirst;
    InitResultGrid(fresh);
    FormatResults(c.stats, fresh);
    InitResultGrid(afterFirst);
    FormatResults(first, afterFirst);
    // There is deliberately no InitResultGrid between the two files: it would clear the leftovers
    // this comparison looks for.
    FormatResults(c.stats, afterFirst);
    for (const auto& [row, text] : c.rows) {
      EXPECT_EQ(RowText(fresh, row), text) << c.shows << ", row " << row;
    }
    // After a file that met every condition each row is what the file alone gives.
    for (int r = 0; r < kGridRows; ++r) {
      // This includes the warning row, where the first file's text must give way to an empty one.
      EXPECT_STREQ(RowText(afterFirst, r), RowText(fresh, r)) << c.shows << ", row " << r;
    }
  }

  // The labels and the rows beside the notes are never written.
  static ResultGrid grid;
  InitResultGrid(grid);
  FormatResults(first, grid);
  // Rows 27 and 32 lie beside the notes 7 and 12, which have no value.
  for (int r : {16, 17, 18, 19, 27, 32, 35, 36, 37, 38, 39}) {
    EXPECT_STREQ(RowText(grid, r), "") << "row " << r;
  }
  EXPECT_EQ(std::strlen(RowText(grid, 0)), 30U);
}

}  // namespace

// The UTF-8 table is the Shift_JIS table read as UTF-8: every label, value, warning and heading.
TEST(FormatRows, Utf8RowsSpellTheShiftJisRows) {
  const TableTexts& sjis = TableTextsIn(TextEncoding::ShiftJis);
  const TableTexts& utf8 = TableTextsIn(TextEncoding::Utf8);
  // Comparison is in Shift_JIS bytes, so a label that differs in one character or in its width
  // form fails with its row number.
  for (int r = 0; r < kLabelRows; ++r) EXPECT_EQ(ShiftJis(utf8.labels[r]), sjis.labels[r]) << r;
  EXPECT_EQ(ShiftJis(utf8.totalHeading), sjis.totalHeading);

  // The values follow the field order of TextStats: the total is first, the sentences eighth and
  // the bracket depth eleventh. The depths 2 and -3 bring out both wordings of the warning.
  const TextStats cases[] = {
      {32, 1, 3, 0, 0, 0, 5, 3, 19, 4, 2, 7, 1, 1},  // shares, averages, more openers
      {7, 7, 0, 0, 0, 0, 0, 0, 45, 0, -3, 0, 0, 0},  // no sentence, more closers
  };
  for (const TextStats& stats : cases) {
    const ResultRows a = FormatRows(TalliesOf(stats), TextEncoding::Utf8);
    const ResultRows b = FormatRows(TalliesOf(stats), TextEncoding::ShiftJis);
    for (int r = 0; r < kLabelRows; ++r) EXPECT_EQ(ShiftJis(a.values[r]), b.values[r]) << r;
    EXPECT_EQ(ShiftJis(a.warning), b.warning);
    // Without this, two empty warnings would count as a match.
    EXPECT_FALSE(a.warning.empty());
  }
}

TEST(TableTexts, EncodingsByName) {
  // The start value differs from what "cp932" gives, and "utf8" then changes it back, so both
  // successes are seen to write the result.
  TextEncoding table = TextEncoding::Utf8;
  EXPECT_TRUE(TextEncodingNamed("cp932", table));
  EXPECT_EQ(table, TextEncoding::ShiftJis);
  EXPECT_TRUE(TextEncodingNamed("utf8", table));
  EXPECT_EQ(table, TextEncoding::Utf8);
  // "auto" can be asked for when reading input, but a table has to be written in a definite
  // encoding.
  EXPECT_FALSE(TextEncodingNamed("auto", table));
  EXPECT_EQ(table, TextEncoding::Utf8) << "left as it was";
}
