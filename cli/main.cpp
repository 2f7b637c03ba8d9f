// veltoma-cli: the statistics of Japanese text files, printed for people or for scripts.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>

#include "cli/corpus.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/page_file.h"
#include "measure/failure.h"
#include "measure/input_decode.h"
#include "report/names.h"
#include "report/render.h"
#include "report/totals.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int UsageError(const std::string& why) {
  std::cerr << "veltoma-cli: " << why << "\n" << kTryHelp;
  return kExitUsage;
}

// Tells of a failed write to standard output; the exit status then.
int WriteFailed(const ReportOutput& out) {
  std::cerr << "veltoma-cli: write error: " << SystemReason(out.Error()) << "\n";
  return kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe or a file size limit makes writes fail with EPIPE or EFBIG, told as any failed
  // write is, instead of ending the run without a word.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  CliOptions options;
  std::string error;
  const CliAction action = ParseArguments(argc, argv, options, error);
  switch (action) {
    case CliAction::UsageError:
      return UsageError(error);
    case CliAction::Help:
    case CliAction::Version: {
      ReportOutput out;
      out.Write(action == CliAction::Help ? kUsage : "veltoma-cli " VELTOMA_VERSION "\n");
      return out.Finish() ? kExitOk : WriteFailed(out);
    }
    case CliAction::Measure:
      break;
  }

  // One stream named twice would be read as two texts, each a part of it.
  std::vector<std::string> streams;  // the inputs named as files; "" for a folder
  for (const CliInput& input : options.inputs) streams.push_back(input.recursive ? "" : input.path);
  if (const RepeatedStream repeated = FindRepeatedStream(streams); repeated.again != 0) {
    return UsageError(QuoteName(options.inputs[repeated.first].path) + " and " +
                      QuoteName(options.inputs[repeated.again].path) +
                      " are the same pipe or device, which can be read only once");
  }
  options.allPlaces = options.json;  // the table shows only the first places
  // A page written to standard output is all that goes there.
  ReportOutput out(!options.manuscriptPage.empty() &&
                   PageStandardStream(options.manuscriptPage) == STDOUT_FILENO);
  // The files in the order named, each folder of -r as its .txt files; on -j threads.
  std::vector<std::string> leftOut;
  const std::vector<CorpusEntry> entries = ExpandInputs(options.inputs, &leftOut);
  for (const std::string& path : leftOut) {
    std::cerr << "veltoma-cli: " << QuoteName(path) << ": left out: it is standard output\n";
  }
  const bool named = entries.size() > 1 || options.inputs.size() > 1 ||
                     std::any_of(options.inputs.begin(), options.inputs.end(),
                                 [](const CliInput& input) { return input.recursive; });
  if (!options.manuscriptPage.empty()) {
    std::vector<std::string> paths;
    paths.reserve(entries.size());
    for (const CorpusEntry& entry : entries) paths.push_back(entry.path);
    // Refused before anything is read or written: the text would be lost.
    if (PageWouldOverwrite(options.manuscriptPage, paths)) {
      std::cerr << "veltoma-cli: " << QuoteName(options.manuscriptPage)
                << ": the page would overwrite the text itself\n";
      return kExitFailed;
    }
  }
  int status = kExitOk;
  bool first = true;
  // The threads render each report; this thread writes the reports and the messages, in order.
  const auto render = [&](const FileReport& report) {
    return options.json ? RenderJson(report) + "\n" : RenderReport(report, options.tableEncoding);
  };
  const auto emit = [&](const FileReport& report, const std::string& text) {
    for (const MeasureNotice& notice : NoticesOf(report)) {
      if (notice.failed) status = kExitFailed;
      std::cerr << "veltoma-cli: " << notice.message << "\n";
    }
    if (options.json) {
      out.Write(text);
    } else if (report.input.result == AnalyzeOk) {
      if (!first) out.Write("\n");
      if (named) out.Write(QuoteName(report.input.path, options.tableEncoding) + "\n");
      out.Write(text);
      first = false;
    }
    out.Flush();              // each report as soon as it is done, for whoever reads the stream
    return out.Error() == 0;  // a failed write ends the run at once
  };
  const CorpusTotals totals = MeasureAll(options, entries, render, emit);
  if (options.total) {
    if (options.json) {
      out.Write(RenderTotalJson(totals) + "\n");
    } else {
      if (!first) out.Write("\n");
      out.Write(RenderTotalTable(totals, options.tableEncoding));
    }
  }
  return out.Finish() ? status : WriteFailed(out);
}
