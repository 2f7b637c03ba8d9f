// veltoma-cli: the statistics of Japanese text files, printed for people or for scripts.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <string>

#include "cli/checks.h"
#include "cli/cli_report.h"
#include "cli/corpus.h"
#include "cli/input_decode.h"
#include "cli/manuscript_page.h"
#include "cli/measure.h"
#include "cli/names.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/sheets_and_brackets.h"
#include "cli/style.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int UsageError(const std::string& why) {
  std::cerr << "veltoma-cli: " << why << "\n" << kTryHelp;
  return kExitUsage;
}

// The message for an input that could not be analysed: what failed and the system's reason.
std::string FailureMessage(const FileReport& report) {
  return "veltoma-cli: " + QuoteName(report.path) + ": " + FailureText(report.failure);
}

// The notice for an input with characters that have no Shift_JIS form; "" when it has none.
std::string UnmappableNotice(const FileReport& report) {
  if (report.result != AnalyzeOk || report.unmappable == 0) return "";
  return "veltoma-cli: " + QuoteName(report.path) + ": " + std::to_string(report.unmappable) +
         (report.unmappable == 1 ? " character" : " characters") +
         " without a Shift_JIS form counted as U+3013 GETA MARK, the first at line " +
         std::to_string(report.firstUnmappable.line) + ", column " +
         std::to_string(report.firstUnmappable.column);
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
  if (const RepeatedStream repeated = FindRepeatedStream(options.inputs); repeated.again != 0) {
    return UsageError(QuoteName(options.inputs[repeated.first].path) + " and " +
                      QuoteName(options.inputs[repeated.again].path) +
                      " are the same pipe or device, which can be read only once");
  }
  options.allBracketPlaces = options.json;  // the table shows only the first places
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
    if (options.json) return RenderJson(report) + "\n";
    return report.result == AnalyzeOk
               ? RenderTable(TalliesOf(report.stats), options.tableEncoding) +
                     RenderSheetsAndBrackets(report.stats, report.brackets, options.tableEncoding) +
                     RenderFormats(report.formats, options.tableEncoding) +
                     (report.style ? RenderStyle(*report.style, StyleBasisOf(report.stats),
                                                 report.styleLimits, options.tableEncoding)
                                   : std::string()) +
                     (report.checks ? RenderChecks(*report.checks, report.checkRules,
                                                   report.checkLimits, options.tableEncoding)
                                    : std::string()) +
                     RenderEncodingLine(report, options.tableEncoding)
               : std::string();
  };
  const auto emit = [&](const FileReport& report, const std::string& text) {
    if (report.result != AnalyzeOk) {
      status = kExitFailed;
      std::cerr << FailureMessage(report) << "\n";
    }
    if (const std::string notice = UnmappableNotice(report); !notice.empty()) {
      std::cerr << notice << "\n";
    }
    if (report.pageFailure.kind != FailureKind::None) {
      status = kExitFailed;
      std::cerr << "veltoma-cli: " << QuoteName(options.manuscriptPage) << ": "
                << FailureText(report.pageFailure) << "\n";
    }
    if (options.json) {
      out.Write(text);
    } else if (report.result == AnalyzeOk) {
      if (!first) out.Write("\n");
      if (named) out.Write(QuoteName(report.path, options.tableEncoding) + "\n");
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
