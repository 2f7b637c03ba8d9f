// veltoma-cli: the statistics of Shift_JIS text files, printed for people or for scripts.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "analysis/text_stats.h"
#include "cli/cli_report.h"
#include "ui/result_format.h"
#include "ui/result_grid.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage: veltoma-cli [--json] [--encoding=utf-8|sjis] [--] FILE...\n"
    "Measures Japanese plain-text files written in Shift_JIS (code page 932).\n"
    "\n"
    "  --json             one JSON object per line and file: the result code, the\n"
    "                     fourteen tallies and the formatted rows (always UTF-8)\n"
    "  --encoding=utf-8   print the table in UTF-8 (the default)\n"
    "  --encoding=sjis    print the table as the window's own Shift_JIS bytes\n"
    "  --help             show this text and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0 when every file was analysed, 1 when any could not be,\n"
    "2 for a usage error.\n";

int UsageError(const std::string& why) {
  std::cerr << "veltoma-cli: " << why << "\n" << kUsage;
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  TableEncoding encoding = TableEncoding::Utf8;
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--encoding=utf-8" || arg == "--encoding=utf8") {
      encoding = TableEncoding::Utf8;
    } else if (arg == "--encoding=sjis" || arg == "--encoding=shift_jis" ||
               arg == "--encoding=cp932") {
      encoding = TableEncoding::ShiftJis;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return kExitOk;
    } else if (arg == "--version") {
      std::cout << "veltoma-cli " VELTOMA_VERSION "\n";
      return kExitOk;
    } else {
      return UsageError("unknown option " + arg);
    }
  }
  if (files.empty()) return UsageError("no file given");

  int status = kExitOk;
  bool first = true;
  for (const std::string& path : files) {
    static TextStats stats;
    static ResultGrid grid;
    const AnalyzeResult result = AnalyzeFile(path.c_str(), stats);
    InitResultGrid(grid);  // each file is formatted into a fresh table
    if (result == AnalyzeOk) {
      FormatResults(stats, grid);
    } else {
      status = kExitFailed;
      std::cerr << "veltoma-cli: " << path << ": " << AnalyzeResultMessage(result) << "\n";
    }

    if (json) {
      std::cout << RenderJson(path, result, stats, grid) << "\n";
    } else if (result == AnalyzeOk) {
      if (!first) std::cout << "\n";
      if (files.size() > 1) std::cout << path << "\n";
      std::cout << RenderTable(grid, encoding);
      first = false;
    }
  }
  std::cout.flush();
  return std::cout ? status : kExitFailed;
}
