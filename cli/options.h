// The command line of veltoma-cli: its options and the inputs it names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "measure/codec.h"
#include "report/measure_list.h"
#include "report/table_texts.h"

// One input named on the command line.
struct CliInput {
  std::string path;        // a file, "-" for standard input, or a folder after -r
  bool recursive = false;  // named by -r: every .txt file below the folder
};

// Everything the command line asks for: the measures' settings, and how the reports are shown.
struct CliOptions : MeasureSettings {
  bool json = false;                                // --json: one JSON object per line and file
  TextEncoding tableEncoding = TextEncoding::Utf8;  // --encoding=: the table's encoding
  bool total = false;                               // --total: sums over all files at the end
  int jobs = 0;                                     // -j N: threads; 0 for the processors available
  std::vector<CliInput> inputs;                     // in the order named
};

// What the command line asks the program to do.
enum class CliAction { Measure, Help, Version, UsageError };

// Reads the arguments into options, with getopt_long, from the first each time it is called,
// the measures' options through MeasureOptionReader (report/measure_options.h); for UsageError,
// error says what is wrong in one line.
CliAction ParseArguments(int argc, const char* const* argv, CliOptions& options,
                         std::string& error);

// The text of --help.
extern const char kUsage[];

// The line after the reason of a usage error, which points to --help.
extern const char kTryHelp[];
