#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/page_file.h"
#include "report/checks_measure.h"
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

// The value of each long option without a short form, as getopt_long returns it: above every
// byte, so that it never reads as a short option.
enum LongOption : int {
  kJsonOption = 256,
  kEncodingOption,
  kFromOption,
  kAozoraOption,
  kManuscriptOption,
  kManuscriptLimitOption,
  kFormatOption,
  kStyleOption,
  kMaxSentenceOption,
  kMaxCommasOption,
  kMaxKanjiRunOption,
  kCheckOption,
  kMaxDigitsOption,
  kMaxSameEndingsOption,
  kEndingLengthOption,
  kTotalOption,
  kHelpOption,
  kVersionOption,
};

// The long options as getopt_long reads them: a value after = or as the next argument, and the
// name shortened to any part that starts no other.
constexpr option kLongOptions[] = {
    {"json", no_argument, nullptr, kJsonOption},
    {"encoding", required_argument, nullptr, kEncodingOption},
    {"from", required_argument, nullptr, kFromOption},
    {"aozora", no_argument, nullptr, kAozoraOption},
    {"manuscript", required_argument, nullptr, kManuscriptOption},
    {"manuscript-limit", required_argument, nullptr, kManuscriptLimitOption},
    {"format", required_argument, nullptr, kFormatOption},
    {"style", no_argument, nullptr, kStyleOption},
    {"max-sentence", required_argument, nullptr, kMaxSentenceOption},
    {"max-commas", required_argument, nullptr, kMaxCommasOption},
    {"max-kanji-run", required_argument, nullptr, kMaxKanjiRunOption},
    {"check", optional_argument, nullptr, kCheckOption},
    {"max-digits", required_argument, nullptr, kMaxDigitsOption},
    {"max-same-endings", required_argument, nullptr, kMaxSameEndingsOption},
    {"ending-length", required_argument, nullptr, kEndingLengthOption},
    {"total", no_argument, nullptr, kTotalOption},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

// The short options: -h, and -j and -r with the value attached (-j4) or apart (-j 4). The
// leading - hands each FILE over in its place among the options (so that the inputs keep the
// order named, -r folders among them); the : tells a missing value from an unknown option.
constexpr char kShortOptions[] = "-:hj:r:";

// The most threads that -j may ask for.
constexpr int kMostJobs = 1024;

// A number from low to high, the whole text a decimal number; value is left alone when it is not.
bool ParseNumber(const char* text, std::int32_t low, std::int32_t high, std::int32_t& value) {
  const char* end = text + std::strlen(text);
  std::int32_t number = 0;
  const auto [ptr, ec] = std::from_chars(text, end, number);
  if (ec != std::errc() || ptr != end || *text == '\0' || number < low || number > high)
    return false;
  value = number;
  return true;
}

// A size in bytes, a decimal number that K, M or G after it counts in 1024s (512M), from 1 to
// 1024G; value is left alone when the text is none.
bool ParseSize(const char* text, std::uint64_t& value) {
  const char* end = text + std::strlen(text);
  std::uint64_t number = 0;
  const auto [ptr, ec] = std::from_chars(text, end, number);
  if (ec != std::errc() || ptr == text || number == 0) return false;
  int shift = 0;
  if (ptr + 1 == end) {
    const char* const units = "KMG";
    const char* unit = std::strchr(units, *ptr);
    if (unit == nullptr) return false;
    shift = 10 * static_cast<int>(unit - units + 1);
  } else if (ptr != end) {
    return false;
  }
  constexpr std::uint64_t kMost = std::uint64_t{1} << 40;
  if (number > (kMost >> shift)) return false;
  value = number << shift;
  return true;
}

// A limit option of --style: its option, bounds and field.
struct LimitOption {
  int option;
  std::int32_t low;
  std::int32_t high;
  std::int32_t StyleLimits::*limit;
};

constexpr LimitOption kLimitOptions[] = {
    {kMaxSentenceOption, kMaxSentenceLow, kMaxSentenceHigh, &StyleLimits::sentence},
    {kMaxCommasOption, kMaxCommasLow, kMaxCommasHigh, &StyleLimits::commas},
    {kMaxKanjiRunOption, kMaxKanjiRunLow, kMaxKanjiRunHigh, &StyleLimits::kanjiRun},
};

// A limit option of --check: its option, bounds, field and the rule it belongs to.
struct CheckLimitOption {
  int option;
  std::int32_t low;
  std::int32_t high;
  std::int32_t CheckLimits::*limit;
  CheckRule rule;
};

constexpr CheckLimitOption kCheckLimitOptions[] = {
    {kMaxDigitsOption, kMaxDigitsLow, kMaxDigitsHigh, &CheckLimits::digits, CheckRule::LongNumeral},
    {kMaxSameEndingsOption, kMaxSameEndingsLow, kMaxSameEndingsHigh, &CheckLimits::sameEndings,
     CheckRule::SameEndings},
    {kEndingLengthOption, kEndingLengthLow, kEndingLengthHigh, &CheckLimits::endingLength,
     CheckRule::SameEndings},
};

// The limit option of --check that option is; nullptr for another option.
const CheckLimitOption* CheckLimitOptionOf(int option) {
  for (const CheckLimitOption& limit : kCheckLimitOptions) {
    if (limit.option == option) return &limit;
  }
  return nullptr;
}

// The limit option of --style that option is; nullptr for another option.
const LimitOption* LimitOptionOf(int option) {
  for (const LimitOption& limit : kLimitOptions) {
    if (limit.option == option) return &limit;
  }
  return nullptr;
}

// An option as written on the command line: "-j", "--from".
std::string OptionName(int option) {
  if (option < kJsonOption) return std::string("-") + static_cast<char>(option);
  for (const struct option& o : kLongOptions) {
    if (o.name != nullptr && o.val == option) return std::string("--") + o.name;
  }
  return "";
}

// What the value of an option that takes one must be, as a usage error tells it.
std::string Needs(int option) {
  if (const LimitOption* limit = LimitOptionOf(option)) {
    return "a number from " + std::to_string(limit->low) + " to " + std::to_string(limit->high);
  }
  if (const CheckLimitOption* limit = CheckLimitOptionOf(option)) {
    return "a number from " + std::to_string(limit->low) + " to " + std::to_string(limit->high);
  }
  switch (option) {
    case 'j':
      return "a number of threads from 1 to " + std::to_string(kMostJobs);
    case 'r':
      return "a folder";
    case kEncodingOption:
      return "utf-8 or sjis";
    case kFromOption:
      return "auto, sjis, utf-8, utf-16le or utf-16be";
    case kManuscriptOption:
      return "the name of the page to write";
    case kManuscriptLimitOption:
      return "a size in bytes from 1 to 1024G, with K, M or G for 1024s";
    case kFormatOption:
      return "genko, CxL, CxL:genko or CxL:wp, with C and L from 1 to 100";
    default:
      return "a value";
  }
}

// Why an argument that getopt_long did not take is wrong: an option unknown, or shortened to
// the start of more than one, or given a value it takes none of.
std::string Refusal(const std::string& arg, int option) {
  if (option >= kJsonOption) return OptionName(option) + " takes no value";
  if (option == 0 && arg.rfind("--", 0) == 0) {
    const std::string name = arg.substr(2, arg.find('=') - 2);
    std::string starts;  // the long options that name starts, when more than one
    int count = 0;
    for (const struct option& o : kLongOptions) {
      if (o.name == nullptr || name.empty() ||
          std::strncmp(o.name, name.c_str(), name.size()) != 0) {
        continue;
      }
      starts += std::string(count == 0 ? "" : ", ") + "--" + o.name;
      ++count;
    }
    if (count > 1) return "ambiguous option " + QuoteName(arg) + " (" + starts + ")";
  }
  return "unknown option " + QuoteName(arg);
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
  optind = 0;  // from the start, however often the program parses (the page does, each time)
  opterr = 0;  // the messages are the program's own
  bool pageGiven = false;
  bool limitOfPage = false;           // --manuscript-limit named
  int limitGiven = 0;                 // the first limit of --style named
  std::vector<int> checkLimitsGiven;  // the limits of --check named, in order
  for (;;) {
    const int at = optind == 0 ? 1 : optind;  // the argument read next, which holds one option
    const int c = getopt_long(argc, args.data(), kShortOptions, kLongOptions, nullptr);
    if (c == -1) {
      if (optind == at + 1 && std::strcmp(args[at], "--") == 0) break;  // FILEs alone follow
      // A - alone, which the browser's getopt_long stops at where glibc's hands it over.
      if (optind < argc && std::strcmp(args[optind], "-") == 0) {
        options.inputs.push_back(CliInput{args[optind++], false});
        continue;
      }
      break;
    }
    const char* value = optarg;
    switch (c) {
      case 1:
        options.inputs.push_back(CliInput{value, false});
        break;
      case 'r':
        options.inputs.push_back(CliInput{value, true});
        break;
      case 'j':
        if (!ParseNumber(value, 1, kMostJobs, options.jobs)) {
          error = "-j needs " + Needs('j');
          return CliAction::UsageError;
        }
        break;
      case kJsonOption:
        options.json = true;
        break;
      case kAozoraOption:
        options.aozora = true;
        break;
      case kTotalOption:
        options.total = true;
        break;
      case kStyleOption:
        options.style = true;
        break;
      case kMaxSentenceOption:
      case kMaxCommasOption:
      case kMaxKanjiRunOption: {
        const LimitOption& o = *LimitOptionOf(c);
        if (!ParseNumber(value, o.low, o.high, options.styleLimits.*o.limit)) {
          error = OptionName(c) + " needs " + Needs(c);
          return CliAction::UsageError;
        }
        if (limitGiven == 0) limitGiven = c;
        break;
      }
      case kCheckOption: {
        std::string bad;
        if (value == nullptr) {
          options.checks |= kAllCheckRules;
        } else if (!ParseCheckList(value, options.checks, bad)) {
          error = "unknown rule " + QuoteName(bad) + " for --check";
          return CliAction::UsageError;
        }
        break;
      }
      case kMaxDigitsOption:
      case kMaxSameEndingsOption:
      case kEndingLengthOption: {
        const CheckLimitOption& o = *CheckLimitOptionOf(c);
        if (!ParseNumber(value, o.low, o.high, options.checkLimits.*o.limit)) {
          error = OptionName(c) + " needs " + Needs(c);
          return CliAction::UsageError;
        }
        checkLimitsGiven.push_back(c);
        break;
      }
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
      case kFromOption:
        if (!InputEncodingNamed(value, options.from)) {
          error = "unknown input encoding " + QuoteName(value) + " (" + Needs(c) + ")";
          return CliAction::UsageError;
        }
        break;
      case kManuscriptOption:
        if (*value == '\0') {
          error = "--manuscript needs " + Needs(c);
          return CliAction::UsageError;
        }
        if (pageGiven) {
          error = "--manuscript given more than once";
          return CliAction::UsageError;
        }
        if (std::strcmp(value, "-") == 0) {
          error =
              "--manuscript needs the name of a file, not - (standard output is "
              "--manuscript=/dev/stdout)";
          return CliAction::UsageError;
        }
        pageGiven = true;
        options.manuscriptPage = value;
        break;
      case kManuscriptLimitOption:
        if (!ParseSize(value, options.manuscriptLimit)) {
          error = "--manuscript-limit needs " + Needs(c);
          return CliAction::UsageError;
        }
        limitOfPage = true;
        break;
      case kFormatOption: {
        std::string bad;
        if (!ParsePaperList(value, options.formats, bad)) {
          error = "unknown format " + QuoteName(bad) + " (" + Needs(c) + ")";
          return CliAction::UsageError;
        }
        if (options.formats.size() > kMostPapers) {
          error = "more than " + std::to_string(kMostPapers) +
                  " formats named (the same format named twice counts once)";
          return CliAction::UsageError;
        }
        break;
      }
      case ':':
        error = OptionName(optopt) + " needs " + Needs(optopt);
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
  if (limitGiven != 0 && !options.style) {
    error = OptionName(limitGiven) + " needs --style";
    return CliAction::UsageError;
  }
  for (const int given : checkLimitsGiven) {
    const CheckRule rule = CheckLimitOptionOf(given)->rule;
    if (!HasRule(options.checks, rule)) {
      error = OptionName(given) + " needs --check with " + CheckRuleName(rule);
      return CliAction::UsageError;
    }
  }
  if (std::count_if(options.inputs.begin(), options.inputs.end(), [](const CliInput& input) {
        return !input.recursive && input.path == "-";
      }) > 1) {
    error = "standard input (-) named more than once";
    return CliAction::UsageError;
  }
  if (limitOfPage && options.manuscriptPage.empty()) {
    error = "--manuscript-limit needs --manuscript";
    return CliAction::UsageError;
  }
  if (!options.manuscriptPage.empty() &&
      (options.inputs.size() != 1 || options.inputs[0].recursive)) {
    error = "--manuscript takes exactly one FILE";
    return CliAction::UsageError;
  }
  // The page goes to a file of its own, bounded by --manuscript-limit, for the command line and
  // for the page's module alike.
  options.pageSink = [limit = options.manuscriptLimit]() -> std::unique_ptr<PageSink> {
    return std::make_unique<PageFile>(limit);
  };
  return CliAction::Measure;
}
