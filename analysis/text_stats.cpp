/*
 * Takes an analysis from a path to an open reader to a running state, and leaves the counting
 * itself to the current kernel.
 */
#include "analysis/text_stats.h"

#include "analysis/analysis_state.h"
#include "analysis/kernel.h"
#include "analysis/text_reader.h"

const char* AnalyzeResultMessage(int result) {
  switch (result) {
#define VELTOMA_ANALYZE_ERROR_MESSAGE(name, value, message) \
  case (value):                                             \
    return (message);
    // Each entry of the list becomes one case, so two entries with the same value would not
    // compile.
    VELTOMA_ANALYZE_ERRORS(VELTOMA_ANALYZE_ERROR_MESSAGE)
#undef VELTOMA_ANALYZE_ERROR_MESSAGE
    default:
      return "";
  }
}

AnalyzeResult AnalyzeFile(const char* path, TextStats& stats) {
  TextReader reader;
  // On this return stats keeps whatever the caller had in it.
  if (!reader.Open(path)) return AnalyzeCannotOpen;
  return AnalyzeText(reader, stats);
}

AnalyzeResult AnalyzeText(TextReader& reader, TextStats& stats, const AnalysisObserver* observer) {
  AnalysisState state;
  const AnalyzeResult result = ContinueAnalysis(reader, state, observer);
  // Copied whatever the result: after a read failure stats holds the tallies reached so far.
  stats = state.stats;
  return result;
}

AnalyzeResult ContinueAnalysis(TextReader& reader, AnalysisState& state,
                               const AnalysisObserver* observer) {
  return CurrentKernel().continueAnalysis(reader, state, observer);
}
