// The Japanese texts of the results table, in each encoding that a table is written in: the
// fifteen labels and the pieces of the value rows, the same list in Shift_JIS and in UTF-8.
#pragma once

#include <array>
#include <string>

// The number of label rows, 0 to 14.
constexpr int kLabelRows = 15;

// The encoding in which the Japanese texts of a table are written.
enum class TextEncoding { ShiftJis, Utf8 };

// The Japanese texts of the table in one encoding.
struct TableTexts {
  std::array<const char*, kLabelRows> labels;  // the fifteen labels, row by row
  const char* averageLengthOpen;               // " (平均文長："
  const char* commasPerSentenceOpen;           // " (文章中平均："
  const char* sheetsOpen;                      // " (原稿用紙"
  const char* sheetsAnd;                       // "枚と"
  const char* linesClose;                      // "行)"
  const char* bracketWarning;                  // "!!鍵括弧が不正!!： <「> が <」> より"
  const char* bracketsMore;                    // "個多いです"
  const char* bracketsFewer;                   // "個少ないです"
  const char* totalHeading;                    // "合計", above the sums of many texts
};

// The table's texts in encoding.
const TableTexts& TableTextsIn(TextEncoding encoding);

// The encoding that name (utf-8, utf8; sjis, shift_jis, cp932) stands for; false for none.
bool TextEncodingNamed(const std::string& name, TextEncoding& encoding);
