// The one join of the language server to the command line's measuring code: a UTF-8 text with
// the command line's options in, the JSON line and every place with its extent out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the writer set: the options of veltoma-cli --json --from=utf-8 that the text is measured
// with, as the command line would be given them.
struct EditorSettings {
  std::vector<std::string> formats{"genko"};  // FORMAT strings, as --format takes them
  bool style = true;                          // the style's places
  std::optional<std::string> maxSentence;     // --max-sentence's value, when set
  std::optional<std::string> maxCommas;       // --max-commas's value, when set
  std::optional<std::string> maxKanjiRun;     // --max-kanji-run's value, when set
  bool aozora = false;                        // Aozora Bunko markup left out
  std::string checks = "*";  // the checks' rules: "*" for all, "" for none, else "rule,rule..."
  std::optional<std::string> maxDigits;       // --max-digits's value, when set
  std::optional<std::string> maxSameEndings;  // --max-same-endings's value, when set
  std::optional<std::string> endingLength;    // --ending-length's value, when set
};

// A character of the measured text: its line from 1 and its column from 1, counted in Unicode
// scalars with line ends left out, as veltoma-cli --from=utf-8 counts them.
struct CharPlace {
  std::int64_t line;    // 1 + the line ends before it
  std::int64_t column;  // 1 + the characters before it on its line
};

// One place that the measure found: the rule, the first character, the last one and its figure.
struct MeasuredPlace {
  std::string rule;     // lone-bracket, long-sentence, comma-heavy, kanji-run or a check's rule
  CharPlace first;      // the first character it covers
  CharPlace last;       // the last character it covers (first itself for a bracket)
  std::int64_t figure;  // the bracket's code point, the sentence's length, its commas, the run's
                        // length; a check's characters (same-endings: its sentences)
  std::string detail;   // same-endings: the ending; mixed-forms: the pair of forms; else ""
};

// One page format's figures, for the count in view.
struct FormatPages {
  std::string name;     // as --format names it: genko, CxL, CxL:wp
  int cells = 0;        // characters a line
  int lines = 0;        // lines a page
  bool preset = false;  // the 20 x 20 manuscript paper that the count shows anyway
  std::int64_t pages = 0;
};

// What one measure of a text gives.
struct MeasuredText {
  bool measured = false;              // false when the analysis refused the text (a NUL in it)
  std::string json;                   // veltoma-cli --json's line for it, without the line end
  std::vector<MeasuredPlace> places;  // in the order: brackets, long sentences, comma-heavy, runs,
                                      // then each check's rule in its order
  std::int64_t total = 0;             // counted characters
  std::int64_t sheets = 0;            // 20 x 20 manuscript sheets
  std::int64_t manuscriptLines = 0;   // their lines used
  std::vector<FormatPages> formats;   // each format of the options, in order
  std::int64_t maxSentence = 0;       // the limits the style was checked against
  std::int64_t maxCommas = 0;
  std::int64_t maxKanjiRun = 0;
  std::int64_t maxDigits = 0;  // the limits the checks were checked against
  std::int64_t maxSameEndings = 0;
};

// Whether the command line takes settings; false with error in its words when not (a limit is
// checked as with --style and every check, whichever of them are on).
bool CheckSettings(const EditorSettings& settings, std::string& error);

// Measures text (UTF-8, lone CRs already made LFs) as veltoma-cli --json --from=utf-8 with
// settings (which CheckSettings took) would measure a file named file.
MeasuredText MeasureUtf8Text(const std::string& text, const EditorSettings& settings,
                             const std::string& file);
