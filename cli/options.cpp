#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/page_file.h"
#include "report/measure_options.h"
#include "report/names.h"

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
    "                     or on the first format named; --manuscript=/dev/stdout\n"
    "                     writes the page alone to standard output\n"
    "  --manuscript-limit=SIZE\n"
    "                     the most bytes the page may take (default 512M; K, M or G\n"
    "                     after the number counts it in 1024s)\n"
    "  --format=FORMAT[,FORMAT...]\n"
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
    "  --check[=RULE[,RULE...]]\n"
    "                     also the manuscript conventions: every rule, or those named:\n"
    "                     indent, punct-before-close, space-after-mark, odd-ellipsis,\n"
    "                     odd-dash, doubled-punct, interpunct-run, choonpu-run, minus,\n"
    "                     long-numeral, same-endings, mixed-forms\n"
    "  --max-digits=N     with long-numeral: a run of more than N digits is long\n"
    "                     (default 2, 1-100)\n"
    "  --max-same-endings=M\n"
    "                     with same-endings: more than M narration sentences in a row\n"
    "                     with one ending are reported (default 2, 1-100)\n"
    "  --ending-length=K  with same-endings: an ending is the last K characters\n"
    "                     (default 1, 1-10)\n"
    "  -r FOLDER          every .txt file below FOLDER, in byte order of the path\n"
    "  --total            the sums over all files after them\n"
    "  -j N               analyse N files at once (default: the processors available)\n"
    "  --help             show this text and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "A value follows its option after = or as the next argument (--from=sjis or\n"
    "--from sjis), -j and -r take theirs attached or apart (-j4 or -j 4), and a\n"
    "long option may be shortened to a start that no other shares.\n"
    "\n"
    "Exit status: 0 when every file was analysed, 1 when any could not be,\n"
    "2 for a usage error.\n";

const char kTryHelp[] = "Try 'veltoma-cli --help' for more information.\n";

namespace {

// The value that getopt_long returns for each long option, above every byte so that it never
// reads as a short option: a measure's option kFirstMeasureOption + its place in kMeasureOptions,
// the command line's own after them.
constexpr int kFirstMeasureOption = 256;
enum CliOption : int {
  kJsonOption = 512,
  kEncodingOption,
  kTotalOption,
  kHelpOption,
  kVersionOption,
};

// The long options as getopt_long reads them: a value after = or as the next argument, and the
// name shortened to any part that starts no other. The command line's --json and --encoding,
// then the measures' options in their order, then --total, --help and --version.
const option* LongOptions() {
  static const std::vector<option> table = [] {
    std::vector<option> options = {{"json", no_argument, nullptr, kJsonOption},
                                   {"encoding", required_argument, nullptr, kEncodingOption}};
    for (std::size_t i = 0; i < kMeasureOptionCount; ++i) {
      const MeasureOption& o = kMeasureOptions[i];
      const int takes = o.value == OptionValue::None       ? no_argument
                        : o.value == OptionValue::Optional ? optional_argument
                                                           : required_argument;
      options.push_back({o.name, takes, nullptr, kFirstMeasureOption + static_cast<int>(i)});
    }
    options.push_back({"total", no_argument, nullptr, kTotalOption});
    options.push_back({"help", no_argument, nullptr, kHelpOption});
    options.push_back({"version", no_argument, nullptr, kVersionOption});
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
  }();
  return table.data();
}

// The measure's option that getopt_long's value c stands for; nullptr for another.
const MeasureOption* MeasureOptionOf(int c) {
  const int at = c - kFirstMeasureOption;
  return at >= 0 && at < static_cast<int>(kMeasureOptionCount) ? &kMeasureOptions[at] : nullptr;
}

// The short options: -h, and -j and -r with the value attached (-j4) or apart (-j 4). The
// leading - hands each FILE over in its place among the options (so that the inputs keep the
// order named, -r folders among them); the : tells a missing value from an unknown option.
constexpr char kShortOptions[] = "-:hj:r:";

// The most threads that -j may ask for.
constexpr int kMostJobs = 1024;

// An option as written on the command line: "-j", "--from".
std::string OptionName(int option) {
  if (option < kFirstMeasureOption) return std::string("-") + static_cast<char>(option);
  for (const struct option* o = LongOptions(); o->name != nullptr; ++o) {
    if (o->val == option) return std::string("--") + o->name;
  }
  return "";
}

// What the value of an option of the command line's own must be, as a usage error tells it.
std::string Needs(int option) {
  switch (option) {
    case 'j':
      return "a number of threads from 1 to " + std::to_string(kMostJobs);
    case 'r':
      return "a folder";
    case kEncodingOption:
      return "utf-8 or sjis";
    default:
      return "a value";
  }
}

// Why an argument that getopt_long did not take is wrong: an option unknown, or shortened to
// the start of more than one, or given a value it takes none of.
std::string Refusal(const std::string& arg, int option) {
  if (option >= kFirstMeasureOption) return TakesNoValueError(OptionName(option));
  if (option == 0 && arg.rfind("--", 0) == 0) {
    const std::string name = arg.substr(2, arg.find('=') - 2);
    std::string starts;  // the long options that name starts, when more than one
    int count = 0;
    for (const struct option* o = LongOptions(); o->name != nullptr; ++o) {
      if (name.empty() || std::strncmp(o->name, name.c_str(), name.size()) != 0) continue;
      starts += std::string(count == 0 ? "" : ", ") + "--" + o->name;
      ++count;
    }
    if (count > 1) return "ambiguous option " + QuoteName(arg) + " (" + starts + ")";
  }
  return UnknownOptionError(arg);
}

}  // namespace

CliAction ParseArguments(int argc, const char* const* argv, CliOptions& options,
                         std::string& error) {
  // getopt_long takes the arguments as char* const[]; with the leading - of kShortOptions it
  // reads them in order and moves none.
  std::vector<char*> args;
  args.reserve(static_cast<std::size_t>(argc) + 1);
  for (int i = 0; i < argc; ++i) args.push_back(const_cast<char*>(argv[i]));
  args.push_back(nullptr);
  optind = 0;  // from the start, however often the program parses
  opterr = 0;  // the messages are the program's own
  // The measures' options are read into the settings as the page's module and the language
  // server read theirs.
  MeasureOptionReader measureOptions(options);
  for (;;) {
    const int at = optind == 0 ? 1 : optind;  // the argument read next, which holds one option
    const int c = getopt_long(argc, args.data(), kShortOptions, LongOptions(), nullptr);
    if (c == -1) {
      if (optind == at + 1 && std::strcmp(args[at], "--") == 0) break;  // FILEs alone follow
      // A - alone, which some getopt_long stop at where glibc's hands it over.
      if (optind < argc && std::strcmp(args[optind], "-") == 0) {
        options.inputs.push_back(CliInput{args[optind++], false});
        continue;
      }
      break;
    }
    const char* value = optarg;
    if (const MeasureOption* measureOption = MeasureOptionOf(c)) {
      if (!measureOptions.Read(*measureOption, value, error)) return CliAction::UsageError;
      continue;
    }
    switch (c) {
      case 1:
        options.inputs.push_back(CliInput{value, false});
        break;
      case 'r':
        options.inputs.push_back(CliInput{value, true});
        break;
      case 'j':
        if (!ReadNumber(value, 1, kMostJobs, options.jobs)) {
          error = "-j needs " + Needs('j');
          return CliAction::UsageError;
        }
        break;
      case kJsonOption:
        options.json = true;
        break;
      case kTotalOption:
        options.total = true;
        break;
      case 'h':
      case kHelpOption:
        return CliAction::Help;
      case kVersionOption:
        return CliAction::Version;
      case kEncodingOption:
        if (!TextEncodingNamed(value, options.tableEncoding)) {
          error = "unknown table encoding " + QuoteName(value) + " (" + Needs(c) + ")";
          return CliAction::UsageError;
        }
        break;
      case ':':
        if (const MeasureOption* measureOption = MeasureOptionOf(optopt)) {
          error = NeedsValueError(*measureOption);
        } else {
          error = OptionName(optopt) + " needs " + Needs(optopt);
        }
        return CliAction::UsageError;
      default:
        error = Refusal(args[at], optopt);
        return CliAction::UsageError;
    }
  }
  for (; optind < argc; ++optind) options.inputs.push_back(CliInput{args[optind], false});
  if (options.inputs.empty()) {
    error = "no file given";
    return CliAction::UsageError;
  }
  if (!measureOptions.CheckLimits(error)) return CliAction::UsageError;
  if (std::count_if(options.inputs.begin(), options.inputs.end(), [](const CliInput& input) {
        return !input.recursive && input.path == "-";
      }) > 1) {
    error = "standard input (-) named more than once";
    return CliAction::UsageError;
  }
  if (!measureOptions.CheckPage(error)) return CliAction::UsageError;
  if (!options.manuscriptPage.empty() &&
      (options.inputs.size() != 1 || options.inputs[0].recursive)) {
    error = "--manuscript takes exactly one FILE";
    return CliAction::UsageError;
  }
  // The page goes to a file of its own, bounded by --manuscript-limit.
  options.pageSink = [limit = options.manuscriptLimit]() -> std::unique_ptr<PageSink> {
    return std::make_unique<PageFile>(limit);
  };
  return CliAction::Measure;
}
