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
#include "cli/options.h"
#include "report/totals.h"

// How many files per thread may be measured ahead of the report handed back last.
constexpr int kCorpusWindowPerJob = 4;

// One file to measure, as the inputs expand to.
struct CorpusEntry {
  std::string path;     // the file ("-" for standard input), or a folder that could not be read
  int systemError = 0;  // for a folder below -r that could not be read: why (errno); else 0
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
