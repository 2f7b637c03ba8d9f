// veltoma-cli: the statistics of Japanese text files, printed for people or for scripts.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>

#include "cli/cli_report.h"
#include "cli/corpus.h"
#include "cli/measure.h"
#include "cli/options.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int UsageError(const std::string& why) {
  std::cerr << "veltoma-cli: " << why << "\n" << kUsage;
  return kExitUsage;
}

// The message for an input that could not be analysed: what failed and the system's reason.
std::string FailureMessage(const FileReport& report) {
  std::string message = "veltoma-cli: " + report.path + ": " + AnalyzeResultMessage(report.result);
  if (report.systemError != 0) message += std::string(": ") + std::strerror(report.systemError);
  return message;
}

}  // namespace

int main(int argc, char** argv) {
  CliOptions options;
  std::string error;
  switch (ParseArguments(argc, argv, options, error)) {
    case CliAction::UsageError:
      return UsageError(error);
    case CliAction::Help:
      std::cout << kUsage;
      std::cout.flush();
      return std::cout ? kExitOk : kExitFailed;
    case CliAction::Version:
      std::cout << "veltoma-cli " VELTOMA_VERSION "\n";
      std::cout.flush();
      return std::cout ? kExitOk : kExitFailed;
    case CliAction::Measure:
      break;
  }

  // The files in the order named, each folder of -r as its .txt files; on -j threads.
  const std::vector<CorpusEntry> entries = ExpandInputs(options.inputs);
  const bool named = entries.size() > 1 || options.inputs.size() > 1 ||
                     std::any_of(options.inputs.begin(), options.inputs.end(),
                                 [](const CliInput& input) { return input.recursive; });
  int status = kExitOk;
  bool first = true;
  // The threads render each report; this thread writes them out in order, and alone writes the
  // messages (strerror is not safe on several threads).
  const auto render = [&](const FileReport& report) {
    if (options.json) return RenderJson(report) + "\n";
    return report.result == AnalyzeOk ? RenderTable(report.grid, options.tableEncoding)
                                      : std::string();
  };
  const auto emit = [&](const FileReport& report, const std::string& text) {
    if (report.result != AnalyzeOk) {
      status = kExitFailed;
      std::cerr << FailureMessage(report) << "\n";
    }
    if (options.json) {
      std::cout << text;
    } else if (report.result == AnalyzeOk) {
      if (!first) std::cout << "\n";
      if (named) std::cout << report.path << "\n";
      std::cout << text;
      first = false;
    }
    std::cout.flush();  // each report as soon as it is done, for whoever reads the stream
  };
  const CorpusTotals totals = MeasureAll(options, entries, render, emit);
  if (options.total) {
    if (options.json) {
      std::cout << RenderTotalJson(totals) << "\n";
    } else {
      if (!first) std::cout << "\n";
      std::cout << RenderTotalTable(totals, options.tableEncoding);
    }
  }
  std::cout.flush();
  return std::cout ? status : kExitFailed;
}
