/*
 * Turns the tallies of one text into its manuscript-paper figures and its list of unpaired corner
 * brackets. The sheet count is derived from the line count, and the JSON object and the text take
 * both from the same two functions, so they agree. The text is put together in UTF-8 and converted
 * once at the end, which is why each bracket, held as a Shift_JIS code, is first converted the
 * other way.
 */
#include "report/sheets_and_brackets.h"

#include <charconv>
#include <vector>

#include "measure/codec.h"

namespace {

std::string Number(std::int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
  // of room. No terminator is written; the end pointer gives the length.
  char text[24];
  char* const end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// The bracket of code as Shift_JIS bytes.
std::string BracketBytes(int code) {
  // Two-byte codes go high byte first: 0x8175 becomes 0x81 0x75.
  return code < 0x100 ? std::string(1, static_cast<char>(code))
                      : std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// The heading and places of one list, in UTF-8; nothing when the list is empty.
std::string PlacesText(const char* heading, const BracketList& list) {
  if (list.count == 0) return "";
  std::string text = std::string(heading) + ": " + Number(list.count) + "箇所\n";
  for (const LoneBracket& bracket : list.first) {
    text += "  " + Number(bracket.at.line) + "行" + Number(bracket.at.column) + "字目 " +
            ShiftJisToUtf8(BracketBytes(bracket.code)) + "\n";
  }
  // The loop above prints everything in first, so this remainder is right only while first holds
  // no more than kBracketsShown places.
  if (list.count > static_cast<std::int64_t>(kBracketsShown)) {
    text += "  ほか " + Number(list.count - static_cast<std::int64_t>(kBracketsShown)) + " 箇所\n";
  }
  return text;
}

}  // namespace

std::int64_t ManuscriptLinesUsed(const TextStats& stats) {
  // Widened before the addition, so that the 1 is added in 64 bits.
  return std::int64_t{stats.manuscriptLines} + 1;
}

std::int64_t ManuscriptSheets(const TextStats& stats) {
  // Adding 19 before the integer division rounds up: 20 lines give 39 / 20 = 1 sheet, 21 lines
  // give 40 / 20 = 2.
  return (ManuscriptLinesUsed(stats) + kLinesPerSheet - 1) / kLinesPerSheet;
}

nlohmann::ordered_json ManuscriptJson(const TextStats& stats) {
  nlohmann::ordered_json manuscript;
  manuscript["lines"] = ManuscriptLinesUsed(stats);
  manuscript["sheets"] = ManuscriptSheets(stats);
  return manuscript;
}

std::string RenderSheetsAndBrackets(const TextStats& stats, const BracketPositions& brackets,
                                    TextEncoding encoding) {
  const std::string text = "原稿用紙の使用枚数: " + Number(ManuscriptSheets(stats)) + "枚 (" +
                           Number(ManuscriptLinesUsed(stats)) + "行)\n" +
                           PlacesText("対応する「のない」", brackets.unopened) +
                           PlacesText("対応する」のない「", brackets.unclosed);
  return encoding == TextEncoding::Utf8 ? text : Utf8ToShiftJis(text);
}
