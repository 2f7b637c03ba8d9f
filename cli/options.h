// The command line of veltoma-cli: its options and the inputs it names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/manuscript_formats.h"
#include "analysis/style_stats.h"
#include "cli/checks.h"
#include "cli/codec.h"

// One input named on the command line.
struct CliInput {
  std::string path;        // a file, "-" for standard input, or a folder after -r
  bool recursive = false;  // named by -r: every .txt file below the folder
};

// Everything the command line asks for.
struct CliOptions {
  bool json = false;                                  // --json: one JSON object per line and file
  TableEncoding tableEncoding = TableEncoding::Utf8;  // --encoding=: the table's encoding
  InputEncoding from = InputEncoding::Auto;           // --from=: how the inputs are read
  bool aozora = false;                                // --aozora: strip Aozora Bunko markup first
  bool total = false;                                 // --total: sums over all files at the end
  int jobs = 0;                  // -j N: threads; 0 for the processors available
  bool allBracketPlaces = true;  // every lone bracket's place is kept, as JSON lists them
  std::string manuscriptPage;    // --manuscript=OUT.html: the page to write
  std::uint64_t manuscriptLimit = std::uint64_t{512} << 20;  // --manuscript-limit=SIZE, bytes
  std::vector<ManuscriptFormat> formats;  // --format=FORMAT: the page formats, in the order named
  bool style = false;                     // --style: dialogue, sentences, runs and readability
  StyleLimits styleLimits;                // --max-sentence=, --max-commas=, --max-kanji-run=
  CheckRules checks = 0;                  // --check[=RULE,...]: the rules asked; 0 for none
  CheckLimits checkLimits;                // --max-digits=, --max-same-endings=, --ending-length=
  std::vector<CliInput> inputs;           // in the order named
};

// What the command line asks the program to do.
enum class CliAction { Measure, Help, Version, UsageError };

// Reads the arguments into options, with getopt_long, from the first each time it is called;
// for UsageError, error says what is wrong in one line.
CliAction ParseArguments(int argc, const char* const* argv, CliOptions& options,
                         std::string& error);

// The text of --help.
extern const char kUsage[];

// The line after the reason of a usage error, which points to --help.
extern const char kTryHelp[];
