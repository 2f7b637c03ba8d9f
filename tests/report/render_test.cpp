/*
 * Checks the text table and the JSON line that a measured file is turned into. Tallies or a
 * MeasuredInput are filled by hand, passed through TalliesOf or ReportOf, and the rendered result
 * is compared by lines, by bytes or after parsing. The text renderers take a TextEncoding, and the
 * same content has to come out in UTF-8 and in Shift_JIS, with padding that follows the width in
 * the chosen encoding. The result code decides how much of a report is shown at all.
 */
#include "report/render.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "measure/codec.h"
#include "report/brackets_measure.h"
#include "report/encoding_measure.h"
#include "report/tallies_measure.h"
#include "tests/shift_jis.h"
#include "tests/test_files.h"

namespace {

TEST(RenderTable, AlignsTheValuesByDisplayWidth) {
  // Four characters, two of them hiragana, one sentence, one opener more.
  const Tallies tallies = TalliesOf({4, 2, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0});

  const std::vector<std::string> utf8 = Lines(RenderTable(tallies, TextEncoding::Utf8));
  // Fifteen label rows and the bracket warning, which has a line here because the depth is 1.
  ASSERT_EQ(utf8.size(), 16U);
  // Values start at column 32. This label is 30 columns wide and gets two spaces; the next is 12
  // wide and gets twenty.
  EXPECT_EQ(utf8[0], "全文字数（スペース,改行除く）:  4");
  EXPECT_EQ(utf8[1], "ひらがな数：                    2 (50.00%)");
  EXPECT_EQ(utf8[4], "英字数:                         0 (0.00%)");
  EXPECT_EQ(utf8[7], "（。、！？」の数、連続は除く）") << "a note has no value and no padding";
  EXPECT_EQ(utf8[9], "20×20原稿用紙における行数:      1 (原稿用紙0枚と1行)")
      << "× is narrow in UTF-8";
  EXPECT_EQ(utf8[15], "!!鍵括弧が不正!!： <「> が <」> より1個多いです");

  // In Shift_JIS every two-byte character is two columns, × included.
  const std::vector<std::string> sjis = Lines(RenderTable(tallies, TextEncoding::ShiftJis));
  ASSERT_EQ(sjis.size(), 16U);
  EXPECT_EQ(sjis[9], ShiftJis("20×20原稿用紙における行数:     1 (原稿用紙0枚と1行)"));
  // In Shift_JIS the byte offset is also the column. The search starts at 28 to pass the digits of
  // the 20×20 label, and the second byte of a pair is never an ASCII digit.
  for (int r : {0, 1, 4, 9}) EXPECT_EQ(sjis[r].find_first_of("0123456789", 28), 32U) << r;
}

TEST(RenderJson, EscapesAnyPathAndListsTheRows) {
  MeasuredInput input;
  input.stats.total = 3;
  input.stats.kanji = 3;

  input.path =
      "a\"b\\c\n\x01"
      "\x82\xA0"
      "\xE3\x81\x82";  // controls, Shift_JIS, UTF-8
  const std::string line = RenderJson(ReportOf(MeasureSettings{}, input));
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // The ordered type keeps the members as written; the plain json type would sort the keys and
  // make the order checks below meaningless.
  const auto json = nlohmann::ordered_json::parse(line);
  EXPECT_EQ(json["file"], "a\"b\\c\n\x01\xEF\xBF\xBD\xEF\xBF\xBD\xE3\x81\x82");
  // Base64 of the raw path, since the replacement characters in "file" lose the original bytes.
  // The first three, 61 22 62, give YSJi, and twelve bytes need no padding.
  EXPECT_EQ(json["file_bytes"], "YSJiXGMKAYKg44GC") << "the bytes of a name that is not UTF-8";
  EXPECT_EQ(json["result"], 0);
  EXPECT_EQ(json["encoding"], "shift_jis");
  EXPECT_EQ(json["unmappable"], 0);
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"file", "file_bytes", "result", "encoding", "unmappable",
                                      "stats", "rows", "manuscript", "brackets"}));
  std::vector<std::string> names;
  for (const auto& item : json["stats"].items()) names.push_back(item.key());
  ASSERT_EQ(names.size(), 14U);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], kTextStatsFields[i].name);
  EXPECT_EQ(json["stats"]["kanji"], 3);
  EXPECT_EQ(json["rows"]["23"], "3 (100.00%)");
  // The row shows manuscriptLines plus one, so a count of 0 is one line.
  EXPECT_EQ(json["rows"]["29"], "1 (原稿用紙0枚と1行)");
  EXPECT_FALSE(json["rows"].contains("15")) << "an empty row is left out";
  EXPECT_EQ(json["rows"]["26"], "0") << "no sentence: the count alone";
  EXPECT_EQ(json["rows"]["28"], "0");

  // The path is valid UTF-8, so file_bytes is absent below. The literal is split because the
  // escape would otherwise take in the digits 31.
  input.path =
      "\xC2\x9B"
      "31m.txt";  // a C1 control, which a terminal may act on
  input.result = AnalyzeTooLong;
  input.encoding = InputEncoding::Utf16Be;
  input.unmappable = 2;
  EXPECT_EQ(RenderJson(ReportOf(MeasureSettings{}, input)),
            R"({"file":"\u009b31m.txt","result":-3,"encoding":"utf-16be","unmappable":2})");
  // The input still holds an encoding and an unmappable count, but for a file that can't be opened
  // they are left out.
  input.result = AnalyzeCannotOpen;
  EXPECT_EQ(RenderJson(ReportOf(MeasureSettings{}, input)),
            R"({"file":"\u009b31m.txt","result":-2})");
}

TEST(RenderEncodingLine, OnlyForInputThatWasNotShiftJis) {
  struct Case {
    InputEncoding encoding;
    std::int64_t unmappable;
    TextEncoding table;
    std::string line;
  };
  // The encoding of the input and that of the table are independent. The remark in parentheses
  // appears for a count of 2 and is absent for 0.
  const Case cases[] = {
      {InputEncoding::ShiftJis, 0, TextEncoding::Utf8, ""},
      {InputEncoding::Utf8, 0, TextEncoding::Utf8, "読み込んだ文字コード: UTF-8\n"},
      {InputEncoding::Utf16Le, 2, TextEncoding::Utf8,
       "読み込んだ文字コード: UTF-16LE（Shift_JISにない2文字は〓として数えた）\n"},
      {InputEncoding::Utf16Be, 0, TextEncoding::ShiftJis,
       ShiftJis("読み込んだ文字コード: UTF-16BE\n")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenderEncodingLine(c.encoding, c.unmappable, c.table), c.line)
        << EncodingName(c.encoding);
  }
}

TEST(RenderReport, TheBlocksInTheTablesOrder) {
  MeasuredInput input;
  input.stats.manuscriptLines = 40;
  input.encoding = InputEncoding::Utf8;
  MeasureSettings settings;
  settings.formats = {Paper{}};
  const std::vector<std::string> lines =
      Lines(RenderReport(ReportOf(settings, input), TextEncoding::Utf8));
  ASSERT_EQ(lines.size(), 18U);
  // 40 stored line ends make 41 lines, and 41 lines of 20 to a sheet fill two sheets and start a
  // third.
  EXPECT_EQ(lines[15], "原稿用紙の使用枚数: 3枚 (41行)") << "the sheets after the rows";
  EXPECT_EQ(lines[16], "20字×20行 原稿用紙: 3枚 (41行)") << "then the formats";
  EXPECT_EQ(lines[17], "読み込んだ文字コード: UTF-8") << "the encoding last";

  input.result = AnalyzeContainsNul;
  // A failed result gives no text at all, not even the encoding line.
  EXPECT_EQ(RenderReport(ReportOf(settings, input), TextEncoding::Utf8), "");
}

TEST(RenderBrackets, TheSameLinesInEitherEncoding) {
  BracketPositions brackets;
  brackets.unclosed.count = 2;
  // A bracket is held as its Shift_JIS code: one byte A2 for ｢, two bytes 81 75 for 「. The
  // position is line, then character.
  brackets.unclosed.first = {LoneBracket{0xA2, TextPosition{3, 1}}, LoneBracket{0x8175, {7, 12}}};
  const std::string utf8 = RenderBrackets(brackets, TextEncoding::Utf8);
  EXPECT_EQ(utf8,
            "対応する」のない「: 2箇所\n"
            "  3行1字目 ｢\n"
            "  7行12字目 「\n");
  const std::string sjis = RenderBrackets(brackets, TextEncoding::ShiftJis);
  EXPECT_EQ(ShiftJisToUtf8(sjis), utf8);
  // A2 must stand directly between the space and the line feed, with no zero byte put before it.
  EXPECT_NE(sjis.find(Hex("8E 9A 96 DA 20 A2 0A")), std::string::npos) << "字目 ｢ as one byte";
}

}  // namespace
