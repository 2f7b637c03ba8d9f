#include "cli/measure.h"

#include "cli/input_decode.h"
#include "ui/result_format.h"

namespace {

void OnBracket(void* context, int code, std::int64_t line, std::int64_t column) {
  static_cast<BracketTracker*>(context)->Bracket(code, TextPosition{line, column});
}

}  // namespace

FileReport MeasureFile(const CliOptions& options, const std::string& path) {
  FileReport report;
  report.path = path;
  InitResultGrid(report.grid);  // each input is formatted into a fresh table

  InputDecoder input(options.from);
  if (!input.Open(path)) {
    report.result = AnalyzeCannotOpen;
    report.systemError = input.Error();
    return report;
  }
  TextReader reader;
  input.Attach(reader);

  BracketTracker brackets;
  AnalysisObserver observer;
  observer.context = &brackets;
  observer.onBracket = OnBracket;
  report.result = AnalyzeText(reader, report.stats, &observer);
  report.encoding = input.Encoding();
  report.unmappable = input.Unmappable();
  report.firstUnmappable = input.FirstUnmappable();
  report.utf16Guess = input.Utf16Guess();
  if (report.result != AnalyzeOk) {
    report.systemError = reader.Error();
    report.readFailed = reader.Failed();
    return report;
  }
  report.brackets = brackets.Finish();
  FormatResults(report.stats, report.grid);
  return report;
}
