#include "measure/measure.h"

#include <optional>

#include "measure/input_decode.h"

void Measurer::Attach(MeasureRun& /*run*/) {}
void Measurer::Take(const unsigned char* /*bytes*/, std::size_t /*count*/) {}
void Measurer::Bracket(int /*code*/, TextPosition /*at*/) {}
void Measurer::Character(int /*code*/, CellPlacement /*placement*/) {}
void Measurer::Finish(const MeasuredInput& /*input*/) {}

namespace {

// A RunHearer that hands each run of the text to the measures in context.
void TellRuns(void* context, const unsigned char* bytes, std::size_t count) {
  for (Measurer* measure : *static_cast<std::vector<Measurer*>*>(context)) {
    measure->Take(bytes, count);
  }
}

// What the observer tells: the run's hearers, and the markup filter when there is one.
struct Hearers {
  const MeasureRun* run;
  AozoraFilter* aozora;  // with --aozora: the places in the file of the brackets it kept
};

void OnBracket(void* context, int code, std::int64_t line, std::int64_t column) {
  const auto& h = *static_cast<Hearers*>(context);
  const TextPosition at =
      h.aozora != nullptr ? h.aozora->TakeBracket() : TextPosition{line, column};
  for (Measurer* hearer : h.run->BracketHearers()) hearer->Bracket(code, at);
}

void OnCharacter(void* context, int code, CellPlacement placement) {
  for (Measurer* hearer : static_cast<Hearers*>(context)->run->CharacterHearers()) {
    hearer->Character(code, placement);
  }
}

// The input as far as it was read, told to every measure.
MeasuredInput Finished(MeasuredInput input, const std::vector<Measurer*>& measures) {
  for (Measurer* measure : measures) measure->Finish(input);
  return input;
}

}  // namespace

MeasuredInput MeasureFile(const MeasureOptions& options, const std::string& path,
                          const std::vector<Measurer*>& measures,
                          std::atomic<std::int64_t>* bytesRead) {
  MeasuredInput report;
  report.path = path;

  InputDecoder input(options.from);
  if (!input.Open(path)) {
    report.result = AnalyzeCannotOpen;
    report.failure = AnalysisFailure(report.result, false, input.Error());
    return Finished(std::move(report), measures);
  }
  input.CountBytesInto(bytesRead);
  // The command line reads in large blocks: its figures are those of any block size, and a
  // read costs a system call and a pass of the reader's map over the block.
  TextReader reader(kCliBlockSize);
  // With --aozora the analysis reads the text through the markup filter.
  std::optional<AozoraFilter> aozora;
  TextReader stripped(kCliBlockSize);
  TextReader* analysed = &reader;
  BlockReader read = InputDecoder::ReadBlock;
  void* source = &input;
  if (options.aozora) {
    input.Attach(reader);
    aozora.emplace(reader);
    read = AozoraFilter::ReadBlock;
    source = &*aozora;
    analysed = &stripped;
  }
  MeasureRun run(path, aozora ? &*aozora : nullptr);
  for (Measurer* measure : measures) measure->Attach(run);
  analysed->OpenSource(read, source);
  std::vector<Measurer*> textTakers = run.TextTakers();  // told each run of the text
  if (!textTakers.empty()) analysed->HearRuns(TellRuns, &textTakers);

  Hearers hearers{&run, aozora ? &*aozora : nullptr};
  AnalysisObserver observer;
  observer.context = &hearers;
  // The markup filter keeps the place of every bracket until it is taken.
  if (!run.BracketHearers().empty() || aozora) observer.onBracket = OnBracket;
  if (!run.CharacterHearers().empty()) observer.onCharacter = OnCharacter;
  report.result = AnalyzeText(*analysed, report.stats, &observer);
  report.encoding = input.Encoding();
  report.unmappable = input.Unmappable();
  report.firstUnmappable = input.FirstUnmappable();
  report.utf16Guess = input.Utf16Guess();
  if (report.result != AnalyzeOk) {
    report.failure = AnalysisFailure(report.result, analysed->Failed(), analysed->Error());
    if (report.result == AnalyzeContainsNul && report.utf16Guess != InputEncoding::Auto) {
      report.failure.detail = std::string(" (UTF-16 without a byte-order mark? try --from=") +
                              EncodingName(report.utf16Guess) + ")";
    }
  }
  return Finished(std::move(report), measures);
}
