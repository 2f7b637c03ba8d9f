// The one join of the language server to the command line's measuring code: a UTF-8 text with
// the command line's options in, the JSON line and every place with its extent out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"

// A character of the measured text: its line from 1 and its column from 1, counted in Unicode
// scalars with line ends left out, as veltoma-cli --from=utf-8 counts them.
struct CharPlace {
  std::int64_t line;    // 1 + the line ends before it
  std::int64_t column;  // 1 + the characters before it on its line
};

// One place that the measure found: the rule, the first character, the last one and its figure.
struct MeasuredPlace {
  std::string rule;  // lone-bracket, long-sentence, comma-heavy or kanji-run
  CharPlace first;   // the first character it covers
  CharPlace last;    // the last character it covers (first itself for a bracket)
  std::int64_t
      figure;  // the bracket's code point, the sentence's length, its commas, the run's length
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
  std::vector<MeasuredPlace> places;  // in the order: brackets, long sentences, comma-heavy, runs
  std::int64_t total = 0;             // counted characters
  std::int64_t sheets = 0;            // 20 x 20 manuscript sheets
  std::int64_t manuscriptLines = 0;   // their lines used
  std::vector<FormatPages> formats;   // each format of the options, in order
};

// Measures text (UTF-8, lone CRs already made LFs) as veltoma-cli --from=utf-8 with options
// would measure a file named file; options.json and allBracketPlaces are taken as set.
MeasuredText MeasureUtf8Text(const std::string& text, const CliOptions& options,
                             const std::string& file);
