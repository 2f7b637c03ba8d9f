// The sums of --total over the files measured, and the line and block that show them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/style_stats.h"
#include "cli/measure.h"
#include "report/formats_report.h"
#include "report/result_format.h"
#include "report/style_report.h"

// The sums over the files measured.
struct CorpusTotals {
  std::int64_t files = 0;   // files measured, failed ones included
  std::int64_t failed = 0;  // files that could not be analysed
  std::array<std::int64_t, std::tuple_size<decltype(kTextStatsFields)>::value>
      stats{};  // each tally summed, in the order of kTextStatsFields
  // With --format: each format named, its lines and pages summed file by file (each file begins
  // a page of its own).
  std::vector<FormatFigure> formats;
  bool style = false;       // --style: the style's counts are summed too
  StyleCounts styleCounts;  // the style's counts summed over the files analysed
};

// Adds a report to the sums: one file more, and its tallies when it was analysed.
void AddToTotals(CorpusTotals& totals, const FileReport& report);

// The line that --json adds after the files, without a line end: {"total": {...}}.
std::string RenderTotalJson(const CorpusTotals& totals);

// The block that the table adds after the files: the heading 合計, "ファイル数: n (うち失敗 k)"
// and the labels with the sums.
std::string RenderTotalTable(const CorpusTotals& totals, TextEncoding encoding);

// The tallies of the sums that the style's figures are formed with.
StyleBasis TotalStyleBasis(const CorpusTotals& totals);

// The tallies of the sums, for the rows that the table formats one file with.
//
// Counts are summed in 64 bits; shares and averages are formed from the sums.
// The manuscript row shows the lines that the files fill, each analysed
// file's lines added up, split into sheets of 20 lines.
Tallies TotalTallies(const CorpusTotals& totals);
