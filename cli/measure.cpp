#include "cli/measure.h"

#include "cli/input_decode.h"
#include "ui/result_format.h"

namespace {

// What the bracket observer needs: the tracker, and the markup filter when there is one.
struct BracketContext {
  BracketTracker* tracker;
  AozoraFilter* aozora;  // with --aozora: the places in the file of the brackets it kept
};

void OnBracket(void* context, int code, std::int64_t line, std::int64_t column) {
  const auto& c = *static_cast<BracketContext*>(context);
  const TextPosition at =
      c.aozora != nullptr ? c.aozora->TakeBracket() : TextPosition{line, column};
  c.tracker->Bracket(code, at);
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

  // With --aozora the analysis reads the text through the markup filter.
  std::optional<AozoraFilter> aozora;
  TextReader stripped;
  TextReader* analysed = &reader;
  if (options.aozora) {
    aozora.emplace(reader);
    stripped.OpenSource(AozoraFilter::ReadBlock, &*aozora);
    analysed = &stripped;
  }

  BracketTracker brackets;
  BracketContext bracketContext{&brackets, aozora ? &*aozora : nullptr};
  AnalysisObserver observer;
  observer.context = &bracketContext;
  observer.onBracket = OnBracket;
  report.result = AnalyzeText(*analysed, report.stats, &observer);
  report.encoding = input.Encoding();
  report.unmappable = input.Unmappable();
  report.firstUnmappable = input.FirstUnmappable();
  report.utf16Guess = input.Utf16Guess();
  if (report.result != AnalyzeOk) {
    report.systemError = analysed->Error();
    report.readFailed = analysed->Failed();
    return report;
  }
  report.brackets = brackets.Finish();
  if (aozora) report.aozora = aozora->counts();
  FormatResults(report.stats, report.grid);
  return report;
}
