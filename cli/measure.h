// One input through the whole analysis: read, decoded, analysed and formatted.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/style_stats.h"
#include "analysis/text_stats.h"
#include "cli/aozora.h"
#include "cli/brackets.h"
#include "cli/checks.h"
#include "cli/failure.h"
#include "cli/manuscript_formats_report.h"
#include "cli/options.h"

// The size of the blocks that the command line reads: large enough that the system calls cost
// little, small enough that a block stays in the processor's cache while the analysis and the
// taps read it (256 KiB blocks were a third slower than these on literature and English).
constexpr int kCliBlockSize = 64 * 1024;

// All that the command line reports of one input.
struct FileReport {
  std::string path;                  // the name as given; "-" for standard input
  AnalyzeResult result = AnalyzeOk;  // the analysis's result
  Failure failure;            // why the input could not be analysed; kind None after AnalyzeOk
  TextStats stats{};          // the tallies; complete only after AnalyzeOk
  BracketPositions brackets;  // the corner brackets without a partner, after AnalyzeOk
  InputEncoding encoding = InputEncoding::ShiftJis;  // how the input was read
  std::int64_t unmappable = 0;  // characters without a Shift_JIS form or ill formed: each a 〓
  TextPosition firstUnmappable{0, 0};  // where the first of them stands; {0, 0} when none
  InputEncoding utf16Guess = InputEncoding::Auto;  // Utf16Le or Utf16Be when it looks like that
  std::optional<AozoraCounts> aozora;              // what --aozora took out, after AnalyzeOk
  Failure pageFailure;                // why the --manuscript page was not written; None when it was
  std::vector<FormatFigure> formats;  // with --format, after AnalyzeOk: each format named, in order
  std::optional<StyleResult> style;   // with --style, after AnalyzeOk
  StyleLimits styleLimits;            // the limits that style was checked against
  std::optional<ChecksResult> checks;  // with --check, after AnalyzeOk
  CheckRules checkRules = 0;           // the rules asked
  CheckLimits checkLimits;             // the limits they were checked against
};

// Measures the input at path ("-" for standard input) as options ask; every byte read of it is
// added to bytesRead as it is read, when given.
FileReport MeasureFile(const CliOptions& options, const std::string& path,
                       std::atomic<std::int64_t>* bytesRead = nullptr);
