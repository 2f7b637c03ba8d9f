#include "cli/measure.h"

#include "cli/input_decode.h"
#include "cli/manuscript_page.h"
#include "cli/style.h"

namespace {

// What the observer needs: the tracker, the markup filter when there is one, and the page.
struct BracketContext {
  BracketTracker* tracker;
  AozoraFilter* aozora;  // with --aozora: the places in the file of the brackets it kept
  ManuscriptPage* page;  // with --manuscript: the page drawn as the text is counted
};

void OnBracket(void* context, int code, std::int64_t line, std::int64_t column) {
  const auto& c = *static_cast<BracketContext*>(context);
  const TextPosition at =
      c.aozora != nullptr ? c.aozora->TakeBracket() : TextPosition{line, column};
  c.tracker->Bracket(code, at);
}

void OnCharacter(void* context, int code, CellPlacement placement) {
  PutOnManuscriptPage(static_cast<BracketContext*>(context)->page, code, placement);
}

// The place in the file of a place in the text that the markup filter left.
StylePlace LocateInFile(void* context, StylePlace /*at*/, std::int64_t ordinal) {
  const TextPosition at = static_cast<AozoraFilter*>(context)->Locate(ordinal);
  return StylePlace{at.line, at.column};
}

// The markup filter and the number it gave a reader of places other than the style.
struct PlaceReader {
  AozoraFilter* filter;
  int reader;
};

// LocateInFile for that reader.
StylePlace LocateForReader(void* context, StylePlace /*at*/, std::int64_t ordinal) {
  const auto& r = *static_cast<PlaceReader*>(context);
  const TextPosition at = r.filter->Locate(ordinal, r.reader);
  return StylePlace{at.line, at.column};
}

}  // namespace

FileReport MeasureFile(const CliOptions& options, const std::string& path,
                       std::atomic<std::int64_t>* bytesRead) {
  FileReport report;
  report.path = path;

  InputDecoder input(options.from);
  if (!input.Open(path)) {
    report.result = AnalyzeCannotOpen;
    report.failure = AnalysisFailure(report.result, false, input.Error());
    return report;
  }
  input.CountBytesInto(bytesRead);
  // The command line reads in large blocks: its figures are those of any block size, and a
  // read costs a system call and a pass of the reader's map over the block.
  TextReader reader(kCliBlockSize);
  // With --format the blocks that the analysis reads, after the markup filter of --aozora, pass
  // the counter of the formats on their way. Lines of 20 cells under the manuscript rules are
  // the analysis's own count: only the other formats need counting.
  std::vector<ManuscriptFormat> counted;
  for (const ManuscriptFormat& format : options.formats) {
    if (!IsAnalysisFormat(format)) counted.push_back(format);
  }
  FormatCounter formats(counted);
  FormatTap tap{InputDecoder::ReadBlock, &input, &formats};
  const bool tapped = !counted.empty();
  // With --style the tracker takes the same blocks, after those of --format.
  StyleTracker style(options.styleLimits, options.json ? SIZE_MAX : kStylePlacesShown);
  StyleTap styleTap{nullptr, nullptr, &style};
  // With --check the checks' tracker takes them too, after the style's.
  ChecksTracker checks(options.checkLimits, options.json ? SIZE_MAX : kCheckPlacesShown);
  ChecksTap checksTap{nullptr, nullptr, &checks};
  // Opens r on a source of blocks, through the taps that the options ask for.
  const auto open = [&](TextReader& r, BlockReader read, void* source) {
    if (tapped) {
      tap = FormatTap{read, source, &formats};
      read = FormatTap::ReadBlock;
      source = &tap;
    }
    if (options.style) {
      styleTap = StyleTap{read, source, &style};
      read = StyleTap::ReadBlock;
      source = &styleTap;
    }
    if (options.checks != 0) {
      checksTap = ChecksTap{read, source, &checks};
      read = ChecksTap::ReadBlock;
      source = &checksTap;
    }
    r.OpenSource(read, source);
  };

  // With --aozora the analysis reads the text through the markup filter.
  std::optional<AozoraFilter> aozora;
  PlaceReader checksReader{nullptr, 0};
  TextReader stripped(kCliBlockSize);
  TextReader* analysed = &reader;
  if (options.aozora) {
    input.Attach(reader);
    aozora.emplace(reader);
    // The places of --style in the file, not in the text the filter leaves.
    if (options.style) {
      aozora->KeepPlaces();
      style.SetLocate(LocateInFile, &*aozora);
    }
    if (options.checks != 0) {
      checksReader = PlaceReader{&*aozora, aozora->KeepPlaces()};
      checks.SetLocate(LocateForReader, &checksReader);
    }
    open(stripped, AozoraFilter::ReadBlock, &*aozora);
    analysed = &stripped;
  } else {
    open(reader, InputDecoder::ReadBlock, &input);
  }

  BracketTracker brackets(options.allBracketPlaces);
  ManuscriptPage page;
  BracketContext bracketContext{&brackets, aozora ? &*aozora : nullptr, nullptr};
  AnalysisObserver observer;
  observer.context = &bracketContext;
  observer.onBracket = OnBracket;
  // The page is drawn in the same pass; a page that cannot be written leaves the figures alone.
  if (!options.manuscriptPage.empty()) {
    ManuscriptFormat first;
    first.preset = true;
    if (!options.formats.empty()) first = options.formats.front();
    page.SetLimit(options.manuscriptLimit);
    if (page.Open(options.manuscriptPage, path, first)) {
      bracketContext.page = &page;
      observer.onCharacter = OnCharacter;
    } else {
      report.pageFailure = Failure{FailureKind::Page, 0, page.Error()};
    }
  }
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
    return report;  // a page begun is removed with page
  }
  if (bracketContext.page != nullptr && !page.Finish())
    report.pageFailure = Failure{FailureKind::Page, 0, page.Error()};
  if (options.style) {
    report.style = style.Finish();
    report.styleLimits = options.styleLimits;
  }
  if (options.checks != 0) {
    report.checks = checks.Finish();
    report.checkRules = options.checks;
    report.checkLimits = options.checkLimits;
  }
  report.brackets = brackets.Finish();
  if (aozora) report.aozora = aozora->counts();
  formats.Finish();
  const std::vector<FormatCount> counts = formats.Counts();
  size_t next = 0;
  for (const ManuscriptFormat& format : options.formats) {
    FormatCount count;
    if (IsAnalysisFormat(format)) {
      count.lines = std::int64_t{report.stats.manuscriptLines} + 1;
      count.pages = PagesOf(count.lines, format.lines);
    } else {
      count = counts[next++];
    }
    report.formats.push_back(FormatFigure{format, count});
  }
  return report;
}
