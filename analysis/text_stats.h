// The analysis: one pass over a Shift_JIS text file, fourteen tallies.
//
// AnalyzeFile reads the file through a TextReader, joins Shift_JIS byte pairs
// into character codes (lead x 256 + trail) and updates the tallies character
// by character. It keeps no text: each rule is decided on the current code,
// the previous code and class, the cells used on the current manuscript line,
// and the tallies themselves.
#pragma once

#include "analysis/analysis_state.h"
#include "analysis/stats_record.h"
#include "analysis/text_reader.h"

// The lines that the text fills on 20 x 20 manuscript paper: the new lines begun and the first.
constexpr std::int64_t ManuscriptLinesFilled(const TextStats& stats) {
  return std::int64_t{stats.manuscriptLines} + 1;
}

// What a failed analysis tells the user ("cannot open", ...); "" for AnalyzeOk or an unknown code.
const char* AnalyzeResultMessage(int result);

// Analyses the file at path into stats; stats is complete only when the result is AnalyzeOk.
// A file that cannot be opened, or whose reading fails part way, gives AnalyzeCannotOpen.
AnalyzeResult AnalyzeFile(const char* path, TextStats& stats);

// Analyses the text of a reader that is open, telling observer (when not null); closes the reader.
// A read failure gives AnalyzeCannotOpen, with reader.Error() telling why.
AnalyzeResult AnalyzeText(TextReader& reader, TextStats& stats,
                          const AnalysisObserver* observer = nullptr);

// Goes on with an analysis in state over the text of reader, which is open; closes the reader.
// state ends as the last character left it; the result is that of AnalyzeText.
AnalyzeResult ContinueAnalysis(TextReader& reader, AnalysisState& state,
                               const AnalysisObserver* observer = nullptr);
