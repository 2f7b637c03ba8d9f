// Many files at once: the folders of -r, the threads of -j, the sums of --total.
//
// The inputs of the command line expand to a list of files; MeasureAll
// measures them on a number of threads and hands the reports back one by one
// in the order of that list, as soon as each one and all before it are done.
// At most a window of kCorpusWindowPerJob files per thread is taken ahead of
// the report handed back last, so memory holds a bounded number of reports
// and no file's text, however many files there are.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/style_stats.h"
#include "cli/checks.h"
#include "cli/manuscript_formats_report.h"
#include "cli/measure.h"
#include "cli/options.h"
#include "cli/style.h"
#include "report/result_format.h"

// How many files per thread may be measured ahead of the report handed back last.
constexpr int kCorpusWindowPerJob = 4;

// One file to measure, as the inputs expand to.
struct CorpusEntry {
  std::string path;     // the file ("-" for standard input), or a folder that could not be read
  int systemError = 0;  // for a folder below -r that could not be read: why (errno); else 0
};

// The sums over the files measured.
struct CorpusTotals {
  std::int64_t files = 0;   // files measured, failed ones included
  std::int64_t failed = 0;  // files that could not be analysed
  std::array<std::int64_t, std::tuple_size<decltype(kTextStatsFields)>::value>
      stats{};  // each tally summed, in the order of kTextStatsFields
  // With --format: each format named, its lines and pages summed file by file (each file begins
  // a page of its own).
  std::vector<FormatFigure> formats;
  bool style = false;         // --style: the style's counts are summed too
  StyleCounts styleCounts;    // the style's counts summed over the files analysed
  CheckRules checkRules = 0;  // --check: the rules whose places are counted
  CheckLimits checkLimits;    // their limits
  CheckCounts checkCounts{};  // the places of each rule summed over the files analysed
};

// The files of the inputs in their order; each -r folder gives its .txt files in byte order.
//
// Below a folder, every regular file whose name ends in .txt in any case is
// taken, and symbolic links are not followed (the folder named after -r may
// itself be one). A folder that cannot be read becomes an entry with its
// reason; a name after -r that is not a folder is taken as a file. A file below a folder that
// is standard output is left out, its path added to leftOut when that is given.
std::vector<CorpusEntry> ExpandInputs(const std::vector<CliInput>& inputs,
                                      std::vector<std::string>* leftOut = nullptr);

// The threads to use for jobs (0: the processors available to the process) and count files.
int CorpusThreads(int jobs, std::size_t count);

// Adds a report to the sums: one file more, and its tallies when it was analysed.
void AddToTotals(CorpusTotals& totals, const FileReport& report);

// What the threads make of a report: its output text. Called on any thread, it must be
// thread-safe.
using CorpusRender = std::function<std::string(const FileReport& report)>;

// What becomes of a report and its output text, on the thread that called MeasureAll.
// It returns false to end the run: nothing further is measured or handed back.
using CorpusEmit = std::function<bool(const FileReport& report, const std::string& text)>;

// Measures the entries on the threads that options ask for, each report rendered there, and passes
// each to emit in the order of entries; shows a progress line on a terminal's standard error when
// the work takes long. Returns the sums over all entries.
CorpusTotals MeasureAll(const CliOptions& options, const std::vector<CorpusEntry>& entries,
                        const CorpusRender& render, const CorpusEmit& emit);

// The line that --json adds after the files, without a line end: {"total": {...}}, its
// "manuscript" the lines of TotalManuscriptLines and the sheets of 20 lines they take.
std::string RenderTotalJson(const CorpusTotals& totals);

// The block that the table adds after the files: the heading 合計, "ファイル数: n (うち失敗 k)"
// and the labels with the sums.
std::string RenderTotalTable(const CorpusTotals& totals, TableEncoding encoding);

// The tallies of the sums that the style's figures are formed with.
StyleBasis TotalStyleBasis(const CorpusTotals& totals);

// The lines that the files analysed fill on 20 x 20 manuscript paper, each file's added up, as the
// table's manuscript row shows them.
std::int64_t TotalManuscriptLines(const CorpusTotals& totals);

// The tallies of the sums, for the rows that the table formats one file with.
//
// Counts are summed in 64 bits; shares and averages are formed from the sums.
// The manuscript row shows the lines that the files fill, each analysed
// file's lines added up, split into sheets of 20 lines.
Tallies TotalTallies(const CorpusTotals& totals);
