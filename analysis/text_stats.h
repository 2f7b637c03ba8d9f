// The analysis: one pass over a Shift_JIS text file, fourteen tallies.
//
// AnalyzeFile reads the file through a TextReader, joins Shift_JIS byte pairs
// into character codes (lead x 256 + trail) and updates the tallies character
// by character. It keeps no text: each rule is decided on the current code,
// the previous code and class, the cells used on the current manuscript line,
// and the tallies themselves.
#pragma once

#include <array>
#include <cstdint>

// The punctuation class of one character.
enum class CharClass : int { None = 0, Comma = 1, Terminator = 2 };

// The tallies of one analysis, in their fixed order.
struct TextStats {
  std::int32_t total;               // characters other than 0x0A, 0x20 and the ideographic space
  std::int32_t hiragana;            // hiragana
  std::int32_t katakana;            // katakana, full and half width
  std::int32_t kanji;               // kanji, with every code from 0x889F up, and ヰ ヱ
  std::int32_t latin;               // Latin letters, ASCII and full width
  std::int32_t digits;              // ASCII digits and the full-width zero
  std::int32_t commas;              // characters of class Comma
  std::int32_t sentences;           // terminators that follow a character of class None
  std::int32_t manuscriptLines;     // new lines begun on 20 x 20 manuscript paper
  std::int32_t lineBreaks;          // 0x0A characters
  std::int32_t bracketDepth;        // opening minus closing corner brackets; may be negative
  std::int32_t bracketedChars;      // counted characters inside corner brackets, closers excepted
  std::int32_t bracketRegions;      // outermost corner-bracket regions closed
  std::int32_t bracketedSentences;  // sentences counted inside corner brackets
};

// The name and member of each TextStats field, in the record's order.
struct TextStatsField {
  const char* name;                // the field's name, as in the code
  std::int32_t TextStats::*value;  // the field itself
};

// All fourteen fields of TextStats, in order.
extern const std::array<TextStatsField, 14> kTextStatsFields;

// The results of AnalyzeFile other than success: name, value, what a user is told.
#define VELTOMA_ANALYZE_ERRORS(XX)  \
  XX(CannotOpen, -2, "cannot open") \
  XX(TooLong, -3, "text too long")  \
  XX(ContainsNul, -4, "contains a NUL byte")

// The result of AnalyzeFile: 0 when the whole text was analysed, else a negative code.
enum AnalyzeResult : int {
  AnalyzeOk = 0,  // the whole text was analysed; the tallies are complete
#define VELTOMA_ANALYZE_ERROR_ENUM(name, value, message) Analyze##name = (value),
  VELTOMA_ANALYZE_ERRORS(VELTOMA_ANALYZE_ERROR_ENUM)
#undef VELTOMA_ANALYZE_ERROR_ENUM
};

// What a failed analysis tells the user ("cannot open", ...); "" for AnalyzeOk or an unknown code.
const char* AnalyzeResultMessage(int result);

// The largest value any tally may reach; one more stops the analysis as too long.
constexpr std::int32_t kTallyLimit = 2147483640;

// Analyses the file at path into stats; stats is complete only when the result is AnalyzeOk.
AnalyzeResult AnalyzeFile(const char* path, TextStats& stats);
