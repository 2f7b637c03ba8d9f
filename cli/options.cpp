#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#include "cli/manuscript_formats_report.h"
#include "cli/names.h"

const char kUsage[] =
    "Usage: veltoma-cli [OPTION]... [--] FILE...\n"
    "Measures Japanese plain-text files: characters, kana, kanji, sentences, commas,\n"
    "manuscript sheets of 20 x 20 cells and corner brackets. FILE - is standard input.\n"
    "\n"
    "  --json             one JSON object per line and file: the result code, the\n"
    "                     fourteen tallies and the formatted rows (always UTF-8)\n"
    "  --encoding=utf-8   print the table in UTF-8 (the default)\n"
    "  --encoding=sjis    print the table as the window's own Shift_JIS bytes\n"
    "  --from=auto        detect how each file is encoded (the default)\n"
    "  --from=sjis        read the bytes as Shift_JIS, as the window does\n"
    "  --from=utf-8, --from=utf-16le, --from=utf-16be\n"
    "                     read the files in that encoding\n"
    "  --aozora           leave out Aozora Bunko markup: ruby, notes, header, colophon\n"
    "  --manuscript=OUT.html\n"
    "                     write the one FILE on 20 x 20 manuscript paper as a web page,\n"
    "                     or on the first format named\n"
    "  --format=SPEC[,SPEC...]\n"
    "                     the lines and pages in each page format: genko (20 x 20\n"
    "                     manuscript paper), CxL or CxL:wp (C characters a line,\n"
    "                     L lines a page, 1-100, as a word processor lays them out)\n"
    "                     or CxL:genko (the manuscript rules on that grid)\n"
    "  --style            also dialogue and narration lines, long and comma-heavy\n"
    "                     sentences, runs of kana, kanji and Latin, and readability\n"
    "  --max-sentence=N   with --style: a sentence of more than N characters is long\n"
    "                     (default 100, 1-100000)\n"
    "  --max-commas=K     with --style: a sentence with more than K commas is\n"
    "                     comma-heavy (default 3, 0-1000)\n"
    "  --max-kanji-run=R  with --style: a run of more than R kanji is long\n"
    "                     (default 6, 1-1000)\n"
    "  -r FOLDER          every .txt file below FOLDER, in byte order of the path\n"
    "  --total            the sums over all files after them\n"
    "  -j N               analyse N files at once (default: the processors available)\n"
    "  --help             show this text and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0 when every file was analysed, 1 when any could not be,\n"
    "2 for a usage error.\n";

namespace {

// The value of an option written as NAME=VALUE, or nullptr when arg is not that option.
const char* ValueOf(const char* arg, const char* name) {
  const size_t length = std::strlen(name);
  return std::strncmp(arg, name, length) == 0 && arg[length] == '=' ? arg + length + 1 : nullptr;
}

bool ParseJobs(const char* text, int& jobs) {
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, jobs);
  return ec == std::errc() && ptr == end && *text != '\0' && jobs >= 1 && jobs <= 1024;
}

// A limit of --style from low to high, the whole value a decimal number.
bool ParseLimit(const char* text, std::int32_t low, std::int32_t high, std::int32_t& limit) {
  const char* end = text + std::strlen(text);
  std::int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(text, end, value);
  if (ec != std::errc() || ptr != end || *text == '\0' || value < low || value > high) return false;
  limit = value;
  return true;
}

// A limit option of --style: its name, bounds and field.
struct LimitOption {
  const char* name;
  std::int32_t low;
  std::int32_t high;
  std::int32_t StyleLimits::*limit;
};

constexpr LimitOption kLimitOptions[] = {
    {"--max-sentence", kMaxSentenceLow, kMaxSentenceHigh, &StyleLimits::sentence},
    {"--max-commas", kMaxCommasLow, kMaxCommasHigh, &StyleLimits::commas},
    {"--max-kanji-run", kMaxKanjiRunLow, kMaxKanjiRunHigh, &StyleLimits::kanjiRun},
};

}  // namespace

CliAction ParseArguments(int argc, const char* const* argv, CliOptions& options,
                         std::string& error) {
  bool optionsEnded = false;
  const char* limitGiven = nullptr;  // the first limit of --style named
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const std::string text = arg;
    const char* value = nullptr;
    if (optionsEnded || text.empty() || text[0] != '-' || text == "-") {
      options.inputs.push_back(CliInput{text, false});
    } else if (text == "--") {
      optionsEnded = true;
    } else if (text == "--json") {
      options.json = true;
    } else if (text == "--aozora") {
      options.aozora = true;
    } else if (text == "--total") {
      options.total = true;
    } else if (text == "--style") {
      options.style = true;
    } else if (text.rfind("--max-", 0) == 0 &&
               std::any_of(std::begin(kLimitOptions), std::end(kLimitOptions),
                           [&](const LimitOption& o) { return ValueOf(arg, o.name) != nullptr; })) {
      for (const LimitOption& o : kLimitOptions) {
        if ((value = ValueOf(arg, o.name)) == nullptr) continue;
        if (!ParseLimit(value, o.low, o.high, options.styleLimits.*o.limit)) {
          error = std::string(o.name) + " needs a number from " + std::to_string(o.low) + " to " +
                  std::to_string(o.high);
          return CliAction::UsageError;
        }
        if (limitGiven == nullptr) limitGiven = o.name;
      }
    } else if (text == "--help" || text == "-h") {
      return CliAction::Help;
    } else if (text == "--version") {
      return CliAction::Version;
    } else if ((value = ValueOf(arg, "--encoding")) != nullptr) {
      const std::string v = value;
      if (v == "utf-8" || v == "utf8") {
        options.tableEncoding = TableEncoding::Utf8;
      } else if (v == "sjis" || v == "shift_jis" || v == "cp932") {
        options.tableEncoding = TableEncoding::ShiftJis;
      } else {
        error = "unknown table encoding " + QuoteName(v) + " (utf-8 or sjis)";
        return CliAction::UsageError;
      }
    } else if ((value = ValueOf(arg, "--from")) != nullptr) {
      const std::string v = value;
      if (v == "auto") {
        options.from = InputEncoding::Auto;
      } else if (v == "sjis" || v == "shift_jis" || v == "cp932") {
        options.from = InputEncoding::ShiftJis;
      } else if (v == "utf-8" || v == "utf8") {
        options.from = InputEncoding::Utf8;
      } else if (v == "utf-16le") {
        options.from = InputEncoding::Utf16Le;
      } else if (v == "utf-16be") {
        options.from = InputEncoding::Utf16Be;
      } else {
        error =
            "unknown input encoding " + QuoteName(v) + " (auto, sjis, utf-8, utf-16le or utf-16be)";
        return CliAction::UsageError;
      }
    } else if ((value = ValueOf(arg, "--manuscript")) != nullptr) {
      if (*value == '\0') {
        error = "--manuscript needs the name of the page to write";
        return CliAction::UsageError;
      }
      options.manuscriptPage = value;
    } else if ((value = ValueOf(arg, "--format")) != nullptr) {
      std::string bad;
      if (!ParseFormatList(value, options.formats, bad)) {
        error = "unknown format " + QuoteName(bad) +
                " (genko, CxL, CxL:genko or CxL:wp, with C and L from 1 to 100)";
        return CliAction::UsageError;
      }
    } else if (text == "-r") {
      if (i + 1 >= argc) {
        error = "-r needs a folder";
        return CliAction::UsageError;
      }
      options.inputs.push_back(CliInput{argv[++i], true});
    } else if (text == "-j" || text.rfind("-j", 0) == 0) {
      const char* jobs = text == "-j" ? (i + 1 < argc ? argv[++i] : "") : arg + 2;
      if (!ParseJobs(jobs, options.jobs)) {
        error = "-j needs a number of threads from 1 to 1024";
        return CliAction::UsageError;
      }
    } else {
      error = "unknown option " + QuoteName(text);
      return CliAction::UsageError;
    }
  }
  if (options.inputs.empty()) {
    error = "no file given";
    return CliAction::UsageError;
  }
  if (limitGiven != nullptr && !options.style) {
    error = std::string(limitGiven) + " needs --style";
    return CliAction::UsageError;
  }
  if (std::count_if(options.inputs.begin(), options.inputs.end(), [](const CliInput& input) {
        return !input.recursive && input.path == "-";
      }) > 1) {
    error = "standard input (-) named more than once";
    return CliAction::UsageError;
  }
  if (!options.manuscriptPage.empty() &&
      (options.inputs.size() != 1 || options.inputs[0].recursive)) {
    error = "--manuscript takes exactly one FILE";
    return CliAction::UsageError;
  }
  return CliAction::Measure;
}
