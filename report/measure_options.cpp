/*
 * Turns option texts into MeasureSettings, led by one table of names, value kinds and ranges.
 * ReadMeasureArguments splits each argument at its equals sign, finds its entry and hands both to
 * a MeasureOptionReader, whose Read stores the value and remembers which limits were given.
 * Whether a limit has the option it depends on is asked after the last argument, by CheckLimits
 * and CheckPage, so the order of the options does not matter. The first failure ends the reading
 * with one error text; what earlier options stored stays in the settings.
 */
#include "report/measure_options.h"

#include <charconv>
#include <cstring>
#include <iterator>

#include "measure/codec.h"
#include "report/checks_measure.h"
#include "report/names.h"

// An empty text of needs makes MeasureOptionNeeds build the wording from low and high, the same
// bounds that Read passes to ReadNumber, so message and check agree. Entries with a text of their
// own, and those that can do without a value, leave the range at 0.
const MeasureOption kMeasureOptions[] = {
    {"from", OptionValue::Required, MeasureOptionId::From,
     "auto, sjis, utf-8, utf-16le or utf-16be", 0, 0},
    {"aozora", OptionValue::None, MeasureOptionId::Aozora, "", 0, 0},
    {"manuscript", OptionValue::Required, MeasureOptionId::Manuscript,
     "the name of the page to write", 0, 0},
    {"manuscript-limit", OptionValue::Required, MeasureOptionId::ManuscriptLimit,
     "a size in bytes from 1 to 1024G, with K, M or G for 1024s", 0, 0},
    {"format", OptionValue::Required, MeasureOptionId::Format,
     "genko, CxL, CxL:genko or CxL:wp, with C and L from 1 to 100", 0, 0},
    {"style", OptionValue::None, MeasureOptionId::Style, "", 0, 0},
    {"max-sentence", OptionValue::Required, MeasureOptionId::MaxSentence, "", kMaxSentenceLow,
     kMaxSentenceHigh},
    {"max-commas", OptionValue::Required, MeasureOptionId::MaxCommas, "", kMaxCommasLow,
     kMaxCommasHigh},
    {"max-kanji-run", OptionValue::Required, MeasureOptionId::MaxKanjiRun, "", kMaxKanjiRunLow,
     kMaxKanjiRunHigh},
    {"check", OptionValue::Optional, MeasureOptionId::Check, "", 0, 0},
    {"max-digits", OptionValue::Required, MeasureOptionId::MaxDigits, "", kMaxDigitsLow,
     kMaxDigitsHigh},
    {"max-same-endings", OptionValue::Required, MeasureOptionId::MaxSameEndings, "",
     kMaxSameEndingsLow, kMaxSameEndingsHigh},
    {"ending-length", OptionValue::Required, MeasureOptionId::EndingLength, "", kEndingLengthLow,
     kEndingLengthHigh},
};

const std::size_t kMeasureOptionCount = std::size(kMeasureOptions);

namespace {

// A size in bytes, a decimal number that K, M or G after it counts in 1024s (512M), from 1 to
// 1024G; value is left alone when the text is none.
bool ReadSize(const char* text, std::uint64_t& value) {
  const char* end = text + std::strlen(text);
  std::uint64_t number = 0;
  // For an unsigned type from_chars takes neither a sign nor leading spaces, so "-1" and " 5" fail
  // here, as does a number too large for 64 bits.
  const auto [ptr, ec] = std::from_chars(text, end, number);
  if (ec != std::errc() || ptr == text || number == 0) return false;
  int shift = 0;
  // Exactly one character is left after the digits, so *ptr is not the ending NUL, which strchr
  // would find in units as well. For 512M the unit is at index 1, the shift is 20 and the value
  // 536870912.
  if (ptr + 1 == end) {
    const char* const units = "KMG";
    const char* unit = std::strchr(units, *ptr);
    if (unit == nullptr) return false;
    shift = 10 * static_cast<int>(unit - units + 1);
  } else if (ptr != end) {
    return false;
  }
  constexpr std::uint64_t kMost = std::uint64_t{1} << 40;
  // Compared before shifting, so the shift below cannot overflow: with G, kMost >> 30 is 1024,
  // which lets 1024G through and refuses 1025G.
  if (number > (kMost >> shift)) return false;
  value = number << shift;
  return true;
}

// The limit of --style that an option fills; nullptr for another option.
std::int32_t StyleLimits::*StyleLimitOf(MeasureOptionId id) {
  switch (id) {
    case MeasureOptionId::MaxSentence:
      return &StyleLimits::sentence;
    case MeasureOptionId::MaxCommas:
      return &StyleLimits::commas;
    case MeasureOptionId::MaxKanjiRun:
      return &StyleLimits::kanjiRun;
    default:
      return nullptr;
  }
}

// The limit of --check that an option fills, and the rule it goes with; nullptr for another.
std::int32_t CheckLimits::*CheckLimitOf(MeasureOptionId id, CheckRule& rule) {
  // Two of the limits belong to the same rule, SameEndings. For an option that is no limit of
  // --check, rule keeps what the caller put in it.
  switch (id) {
    case MeasureOptionId::MaxDigits:
      rule = CheckRule::LongNumeral;
      return &CheckLimits::digits;
    case MeasureOptionId::MaxSameEndings:
      rule = CheckRule::SameEndings;
      return &CheckLimits::sameEndings;
    case MeasureOptionId::EndingLength:
      rule = CheckRule::SameEndings;
      return &CheckLimits::endingLength;
    default:
      return nullptr;
  }
}

// An option as written: "--from".
std::string OptionName(const MeasureOption& option) { return std::string("--") + option.name; }

}  // namespace

std::string MeasureOptionNeeds(const MeasureOption& option) {
  if (*option.needs != '\0') return option.needs;
  return "a number from " + std::to_string(option.low) + " to " + std::to_string(option.high);
}

std::string NeedsValueError(const MeasureOption& option) {
  return OptionName(option) + " needs " + MeasureOptionNeeds(option);
}

std::string TakesNoValueError(const std::string& name) { return name + " takes no value"; }

std::string UnknownOptionError(const std::string& argument) {
  return "unknown option " + QuoteName(argument);
}

bool ReadNumber(const char* text, std::int32_t low, std::int32_t high, std::int32_t& value) {
  const char* end = text + std::strlen(text);
  std::int32_t number = 0;
  const auto [ptr, ec] = std::from_chars(text, end, number);
  // The whole text must be the number: "12x" stops before end and is refused. On failure value
  // keeps its earlier setting, because the result goes into number first.
  if (ec != std::errc() || ptr != end || *text == '\0' || number < low || number > high)
    return false;
  value = number;
  return true;
}

bool MeasureOptionReader::Read(const MeasureOption& option, const char* value, std::string& error) {
  MeasureSettings& settings = *settings_;
  // A null value means that no equals sign was written; "--style=" gives an empty text instead and
  // is refused here too.
  if (option.value == OptionValue::None && value != nullptr) {
    error = TakesNoValueError(OptionName(option));
    return false;
  }
  std::string bad;
  // The switches, and --check, whose value may be left out.
  switch (option.id) {
    case MeasureOptionId::Aozora:
      settings.aozora = true;
      return true;
    case MeasureOptionId::Style:
      settings.style = true;
      return true;
    case MeasureOptionId::Check:
      if (value == nullptr) {
        // Adds to the rules already set, so a bare --check after one with a list widens the choice
        // to all rules.
        settings.checks |= kAllCheckRules;
      } else if (!ParseCheckList(value, settings.checks, bad)) {
        error = "unknown rule " + QuoteName(bad) + " for --check";
        return false;
      }
      return true;
    default:
      break;
  }
  // Every other option needs its value.
  if (value == nullptr) {
    error = NeedsValueError(option);
    return false;
  }
  CheckRule rule{};
  // A null member pointer counts as false, so one branch serves the three limits of --style, and
  // other options fall through to the next test.
  if (std::int32_t StyleLimits::*limit = StyleLimitOf(option.id)) {
    if (!ReadNumber(value, option.low, option.high, settings.styleLimits.*limit)) {
      error = NeedsValueError(option);
      return false;
    }
    // The first one is enough for the message of CheckLimits, as these limits all need the same
    // switch, --style.
    if (styleLimitGiven_ == nullptr) styleLimitGiven_ = &option;
    return true;
  }
  if (std::int32_t CheckLimits::*limit = CheckLimitOf(option.id, rule)) {
    if (!ReadNumber(value, option.low, option.high, settings.checkLimits.*limit)) {
      error = NeedsValueError(option);
      return false;
    }
    // Each one is kept, unlike the limits of --style, because they depend on different rules that
    // CheckLimits has to test one by one.
    checkLimitsGiven_.push_back(&option);
    return true;
  }
  switch (option.id) {
    case MeasureOptionId::From:
      if (!InputEncodingNamed(value, settings.from)) {
        error = "unknown input encoding " + QuoteName(value) + " (" + option.needs + ")";
        return false;
      }
      return true;
    case MeasureOptionId::Manuscript:
      if (*value == '\0') {
        error = NeedsValueError(option);
        return false;
      }
      // A second page name is an error rather than a replacement, whereas a limit given twice
      // takes the later value.
      if (pageGiven_) {
        error = "--manuscript given more than once";
        return false;
      }
      if (std::strcmp(value, "-") == 0) {
        error =
            "--manuscript needs the name of a file, not - (standard output is "
            "--manuscript=/dev/stdout)";
        return false;
      }
      pageGiven_ = true;
      settings.manuscriptPage = value;
      return true;
    case MeasureOptionId::ManuscriptLimit:
      if (!ReadSize(value, settings.manuscriptLimit)) {
        error = NeedsValueError(option);
        return false;
      }
      pageLimitGiven_ = true;
      return true;
    case MeasureOptionId::Format:
      if (!ParsePaperList(value, settings.formats, bad)) {
        error = "unknown format " + QuoteName(bad) + " (" + option.needs + ")";
        return false;
      }
      // Counts the formats gathered so far in settings, not just those of this option, so several
      // --format options share one maximum.
      if (settings.formats.size() > kMostPapers) {
        error = "more than " + std::to_string(kMostPapers) +
                " formats named (the same format named twice counts once)";
        return false;
      }
      return true;
    default:
      return true;  // the switches and the limits, read above
  }
}

// Call this after the last Read: settings_->style and settings_->checks must be final, or a limit
// written before its --style or --check would be refused.
bool MeasureOptionReader::CheckLimits(std::string& error) const {
  if (styleLimitGiven_ != nullptr && !settings_->style) {
    error = OptionName(*styleLimitGiven_) + " needs --style";
    return false;
  }
  for (const MeasureOption* given : checkLimitsGiven_) {
    CheckRule rule{};
    // Called for rule alone. It is set for each entry here, since Read adds an option to the list
    // just when CheckLimitOf found a limit for it.
    CheckLimitOf(given->id, rule);
    if (!HasRule(settings_->checks, rule)) {
      error = OptionName(*given) + " needs --check with " + CheckRuleName(rule);
      return false;
    }
  }
  return true;
}

bool MeasureOptionReader::CheckPage(std::string& error) const {
  if (pageLimitGiven_ && settings_->manuscriptPage.empty()) {
    error = "--manuscript-limit needs --manuscript";
    return false;
  }
  return true;
}

bool ReadMeasureArguments(const std::vector<std::string>& arguments, MeasureSettings& settings,
                          std::string& error) {
  MeasureOptionReader reader(settings);
  for (const std::string& argument : arguments) {
    const std::string::size_type equals = argument.find('=');
    // For "--max-commas=5" equals is 12, so substr(2, 10) gives "max-commas". Without an equals
    // sign npos - 2 is still longer than any argument, and the rest of the text is taken. An
    // argument that does not begin with "--" gets an empty name, which matches no entry and ends
    // as an unknown option.
    const std::string name =
        argument.compare(0, 2, "--") == 0 ? argument.substr(2, equals - 2) : std::string();
    const MeasureOption* option = nullptr;
    for (std::size_t i = 0; i < kMeasureOptionCount && !name.empty(); ++i) {
      if (name == kMeasureOptions[i].name) option = &kMeasureOptions[i];
    }
    if (option == nullptr) {
      error = UnknownOptionError(argument);
      return false;
    }
    // Points into argument, just past the equals sign, so it holds for the call to Read. "--from"
    // gives null and "--from=" an empty text, a difference that Read relies on. Later equals signs
    // stay part of the value.
    const char* value = equals == std::string::npos ? nullptr : argument.c_str() + equals + 1;
    if (!reader.Read(*option, value, error)) return false;
  }
  // CheckPage is asked only when CheckLimits passes, so error holds one message.
  return reader.CheckLimits(error) && reader.CheckPage(error);
}
