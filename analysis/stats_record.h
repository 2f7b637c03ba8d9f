// The record of one analysis: the fourteen tallies, the results an analysis ends with, and what
// an observer hears as it goes. The kernels and the analysis's entry points share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "analysis/shift_jis_chars.h"

// A place in the text: line 1 + the line breaks before it, column 1 + the characters before it.
struct TextPosition {
  std::int64_t line;    // the line, from 1
  std::int64_t column;  // the character on the line, from 1
  bool operator==(const TextPosition& other) const {
    return line == other.line && column == other.column;
  }
};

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
inline constexpr std::array<TextStatsField, 14> kTextStatsFields = {{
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

// Whether kTextStatsFields lists the record's fields in the order they are laid out in it: a
// record whose fields hold 0, 1, 2 ... in that order must read back the same through the list.
constexpr bool FieldsInRecordOrder() {
  constexpr TextStats probe = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  for (std::size_t i = 0; i < kTextStatsFields.size(); ++i) {
    if (probe.*kTextStatsFields[i].value != static_cast<std::int32_t>(i)) return false;
  }
  return true;
}

// The record is fourteen 32-bit tallies and nothing else, and the command line's JSON, which
// writes them in the order of kTextStatsFields, writes them in the record's order.
static_assert(sizeof(TextStats) == 56, "TextStats holds fourteen 32-bit tallies, no more");
static_assert(FieldsInRecordOrder(), "kTextStatsFields lists the fields in the record's order");

// The results of AnalyzeFile other than success: name, value, what a user is told.
#define VELTOMA_ANALYZE_ERRORS(XX)           \
  XX(CannotOpen, -2, "cannot open")          \
  XX(TooLong, -3, "text too long")           \
  XX(ContainsNul, -4, "contains a NUL byte") \
  XX(OutOfMemory, -5, "out of memory")

// The result of AnalyzeFile: 0 when the whole text was analysed, else a negative code.
enum AnalyzeResult : int {
  AnalyzeOk = 0,  // the whole text was analysed; the tallies are complete
#define VELTOMA_ANALYZE_ERROR_ENUM(name, value, message) Analyze##name = (value),
  VELTOMA_ANALYZE_ERRORS(VELTOMA_ANALYZE_ERROR_ENUM)
#undef VELTOMA_ANALYZE_ERROR_ENUM
};

// The largest value any tally may reach; one more stops the analysis as too long.
constexpr std::int32_t kTallyLimit = 2147483640;

// What an analysis tells as it goes, beyond the tallies: for the command line's extra reports.
struct AnalysisObserver {
  void* context = nullptr;  // passed to every call
  // A corner bracket (code 「 ｢ 」 or ｣), its line (1 + the line breaks before
  // it) and its column (1 + the characters before it on its line); may be null.
  void (*onBracket)(void* context, int code, std::int64_t line, std::int64_t column) = nullptr;
  // Every character after its steps, with where it went on manuscript paper;
  // may be null. When set, every character takes the general path.
  void (*onCharacter)(void* context, int code, CellPlacement placement) = nullptr;
};
