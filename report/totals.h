// The sums of --total over the files measured, and the line and block that show them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "report/measure_list.h"

// The sums over the files measured.
struct CorpusTotals {
  std::int64_t files = 0;                          // files measured, failed ones included
  std::int64_t failed = 0;                         // files that could not be analysed
  std::vector<std::unique_ptr<Measure>> measures;  // the sums of each measure of the list
};

// Sums of nothing yet, for the measures of settings.
CorpusTotals TotalsFor(const MeasureSettings& settings);

// Adds a report to the sums: one file more, and what its measures found when it was analysed.
void AddToTotals(CorpusTotals& totals, const FileReport& report);

// The line that --json adds after the files, without a line end: {"total": {...}}.
std::string RenderTotalJson(const CorpusTotals& totals);

// The block that the table adds after the files: the heading 合計, "ファイル数: n (うち失敗 k)"
// and the blocks of the measures with the sums.
std::string RenderTotalTable(const CorpusTotals& totals, TextEncoding encoding);
