// The measures' options: one table of them, the reading of one option's value into the
// MeasureSettings, the checks across options, and the reading of a whole list of options as the
// page's module and the language server write them (--name or --name=value). The command line
// hands these options to the same reading, so that each value is read one way and each error has
// one text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/measure_base.h"

// Whether an option takes a value.
enum class OptionValue {
  None,      // --name alone
  Required,  // --name=value (or, on the command line, --name value)
  Optional,  // --name or --name=value
};

// The setting that a measure's option fills.
enum class MeasureOptionId {
  From,             // --from=ENCODING: how the input is read
  Aozora,           // --aozora: Aozora Bunko markup left out
  Manuscript,       // --manuscript=OUT.html: the page to write
  ManuscriptLimit,  // --manuscript-limit=SIZE: the most bytes of the page
  Format,           // --format=FORMAT[,FORMAT...]: the page formats
  Style,            // --style: the style's figures
  MaxSentence,      // --max-sentence=N: the style's long sentence
  MaxCommas,        // --max-commas=K: the style's comma-heavy sentence
  MaxKanjiRun,      // --max-kanji-run=R: the style's long kanji run
  Check,            // --check[=RULE,...]: the manuscript conventions
  MaxDigits,        // --max-digits=N: long-numeral's limit
  MaxSameEndings,   // --max-same-endings=M: same-endings' limit
  EndingLength,     // --ending-length=K: same-endings' ending
};

// One option of the measures.
struct MeasureOption {
  const char* name;    // as written after --
  OptionValue value;   // whether it takes a value
  MeasureOptionId id;  // the setting it fills
  const char* needs;   // what the value must be, as an error tells it; "" for a number's bounds
  std::int32_t low;    // a number's bounds; 0 and 0 for a value that is no number
  std::int32_t high;
};

// The measures' options in the order that --help lists them and a shortened name is matched.
extern const MeasureOption kMeasureOptions[];

// The number of entries of kMeasureOptions.
extern const std::size_t kMeasureOptionCount;

// What an option's value must be, as an error tells it: "a number from 1 to 100", "utf-8 or sjis".
std::string MeasureOptionNeeds(const MeasureOption& option);

// The error for an option whose value is missing or refused: "--max-digits needs ...".
std::string NeedsValueError(const MeasureOption& option);

// The error for an option given a value it takes none of: "--style takes no value".
std::string TakesNoValueError(const std::string& name);

// The error for an argument that names no option: "unknown option '--x'".
std::string UnknownOptionError(const std::string& argument);

// A decimal number from low to high, the whole text; value is left alone when it is not one.
bool ReadNumber(const char* text, std::int32_t low, std::int32_t high, std::int32_t& value);

// Reads the measures' options one by one into settings, and checks them against each other once
// all are read.
class MeasureOptionReader {
 public:
  // A reader that fills settings, which must outlive it.
  explicit MeasureOptionReader(MeasureSettings& settings) : settings_(&settings) {}

  // Reads option with its value (nullptr when none was given) into the settings; false, with
  // error telling why in one line, when the value is refused.
  bool Read(const MeasureOption& option, const char* value, std::string& error);

  // Whether each limit has what it goes with: a limit of --style needs --style, a limit of
  // --check needs its rule; false with error for the first that has not.
  bool CheckLimits(std::string& error) const;

  // Whether --manuscript-limit has --manuscript; false with error when not.
  bool CheckPage(std::string& error) const;

 private:
  MeasureSettings* settings_;
  bool pageGiven_ = false;                              // --manuscript named
  bool pageLimitGiven_ = false;                         // --manuscript-limit named
  const MeasureOption* styleLimitGiven_ = nullptr;      // the first limit of --style named
  std::vector<const MeasureOption*> checkLimitsGiven_;  // the limits of --check, in order named
};

// Reads arguments written out whole, each --name or --name=value of kMeasureOptions, into
// settings in order, then checks them against each other; false, with error as the command line
// words it, at the first refused.
bool ReadMeasureArguments(const std::vector<std::string>& arguments, MeasureSettings& settings,
                          std::string& error);
