// The whole state of an analysis between two characters, for the tests and
// the fuzz target: they start an analysis part way, with tallies just below
// their limits that no small file reaches, and look at where one ended. The
// programs themselves call AnalyzeFile and AnalyzeText, which start from the
// state of an empty text.
#pragma once

#include <cstdint>

#include "analysis/shift_jis_chars.h"
#include "analysis/stats_record.h"

// What the analysis remembers after a character, besides nothing of the text itself.
struct AnalysisState {
  TextStats stats{};                      // the tallies
  int column = 0;                         // cells used on the current manuscript line, 0-20
  int prevCode = 0;                       // code of the previous character
  CharClass prevClass = CharClass::None;  // class of the previous character
  std::int64_t lineChars = 0;             // characters before the next one on its line
};
