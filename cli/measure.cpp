#include "cli/measure.h"

#include <unistd.h>

#include "ui/result_format.h"

namespace {

void OnBracket(void* context, int code, std::int64_t line, std::int64_t column) {
  static_cast<BracketTracker*>(context)->Bracket(code, TextPosition{line, column});
}

}  // namespace

FileReport MeasureFile(const CliOptions& /*options*/, const std::string& path) {
  FileReport report;
  report.path = path;
  InitResultGrid(report.grid);  // each input is formatted into a fresh table

  TextReader reader;
  if (path == "-") {
    reader.OpenHandle(STDIN_FILENO);
  } else if (!reader.Open(path.c_str())) {
    report.result = AnalyzeCannotOpen;
    report.systemError = reader.Error();
    return report;
  }

  BracketTracker brackets;
  AnalysisObserver observer;
  observer.context = &brackets;
  observer.onBracket = OnBracket;
  report.result = AnalyzeText(reader, report.stats, &observer);
  if (report.result != AnalyzeOk) {
    report.systemError = reader.Error();
    return report;
  }
  report.brackets = brackets.Finish();
  FormatResults(report.stats, report.grid);
  return report;
}
