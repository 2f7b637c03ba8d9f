/*
 * Turns one call from the page's script into command line arguments, measures the named file or
 * the typed text, and keeps the outcome in two strings: the report and a JSON object of details.
 * veltoma_measure fills both, so veltoma_details returns an empty string until it has run.
 * veltoma_texts stands apart and builds its own JSON once. The strings live at file level because
 * the functions return pointers into them, and a later veltoma_measure call can invalidate those
 * of the report and the details.
 */
#include "web/page_module.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "measure/codec.h"
#include "report/measure_list.h"
#include "report/measure_options.h"
#include "report/render.h"
#include "report/result_grid.h"
#include "report/shift_jis_texts.h"
#include "web/page_sink.h"

namespace {

// The page the module writes for --manuscript, in a folder of its own.
constexpr char kPagePath[] = "/out/page.html";

std::string report;   // what veltoma_measure returned last
std::string details;  // what veltoma_details returns
std::string texts;    // what veltoma_texts returns

// Makes the file at path the standard input; false when it cannot be opened.
bool ReadAsStandardInput(const char* path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  // When standard input was closed, open can itself return descriptor 0; there is then nothing to
  // duplicate, and closing fd would close the new standard input.
  const bool moved = fd == STDIN_FILENO || dup2(fd, STDIN_FILENO) == STDIN_FILENO;
  if (fd != STDIN_FILENO) close(fd);
  return moved;
}

}  // namespace

const char* veltoma_measure(const char* name, int typed, int page, const char* options) {
  std::vector<std::string> args;
  if (typed != 0) args.emplace_back("--from=utf-8");
  if (page != 0) args.push_back(std::string("--manuscript=") + kPagePath);
  // Splits at line feeds and skips empty lines: "--aozora\n\n--style" gives two arguments. The
  // last line needs no line feed.
  for (const char* line = options; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) end = line + std::strlen(line);
    if (end != line) args.emplace_back(line, end);
    line = *end == '\n' ? end + 1 : end;
  }
  MeasureSettings settings;
  std::string error;
  // Has to run before the page sink is set, since the lambda there copies the limit as it stands
  // at that point.
  const bool taken = ReadMeasureArguments(args, settings, error);
  // The page goes to the module's file system, bounded by --manuscript-limit.
  settings.pageSink = [limit = settings.manuscriptLimit]() -> std::unique_ptr<PageSink> {
    return std::make_unique<BrowserPageFile>(limit);
  };
  nlohmann::json shown = {{"message", ""}};
  report.clear();
  // Refused options are handled first, so the typed text is not opened and the report stays empty;
  // the details then come from measures made with default settings.
  if (!taken) {
    shown["message"] = error;
    for (const auto& measure : MakeMeasures(MeasureSettings{})) measure->Details(shown);
  } else if (typed != 0 && !ReadAsStandardInput(name)) {
    shown["message"] = ShiftJisToUtf8(kReadErrorMessage);
    for (const auto& measure : MakeMeasures(MeasureSettings{})) measure->Details(shown);
  } else {
    const FileReport measured = MeasureReport(settings, typed != 0 ? "-" : name);
    report = RenderJson(measured);
    // The report is rendered before this test, so a failed analysis gives the script its JSON as
    // well as a message.
    if (measured.input.result != AnalyzeOk) {
      shown["message"] =
          ShiftJisToUtf8(kReadErrorMessage) + ": " + AnalyzeResultMessage(measured.input.result);
    }
    for (const auto& measure : measured.measures) measure->Details(shown);
  }
  details = shown.dump();
  return report.c_str();
}

const char* veltoma_details() { return details.c_str(); }

const char* veltoma_texts() {
  // The dump of an object is never empty, so an empty string means that the texts are not built
  // yet.
  if (texts.empty()) {
    ResultGrid grid;
    InitResultGrid(grid);
    nlohmann::json labels = nlohmann::json::array();
    for (int r = 0; r < kLabelRows; ++r) labels.push_back(ShiftJisToUtf8(RowText(grid, r)));
    // Default-constructed limits supply the "default" values below, so these follow the structs
    // without a second list.
    const StyleLimits style;
    const CheckLimits check;
    // One limit: its option, its bounds, its default and the switch it goes with.
    const auto limit = [](const char* name, std::int32_t low, std::int32_t high, std::int32_t value,
                          const char* with) {
      return nlohmann::json{
          {"name", name}, {"low", low}, {"high", high}, {"default", value}, {"with", with}};
    };
    const nlohmann::json limits = nlohmann::json::array(
        {limit("max-sentence", kMaxSentenceLow, kMaxSentenceHigh, style.sentence, "style"),
         limit("max-commas", kMaxCommasLow, kMaxCommasHigh, style.commas, "style"),
         limit("max-kanji-run", kMaxKanjiRunLow, kMaxKanjiRunHigh, style.kanjiRun, "style"),
         limit("max-digits", kMaxDigitsLow, kMaxDigitsHigh, check.digits, "check"),
         limit("max-same-endings", kMaxSameEndingsLow, kMaxSameEndingsHigh, check.sameEndings,
               "check"),
         limit("ending-length", kEndingLengthLow, kEndingLengthHigh, check.endingLength, "check")});
    texts = nlohmann::json{{"labels", labels},
                           {"notOneFile", ShiftJisToUtf8(kNotOneFileMessage)},
                           {"readError", ShiftJisToUtf8(kReadErrorMessage)},
                           {"limits", limits}}
                .dump();
  }
  return texts.c_str();
}
