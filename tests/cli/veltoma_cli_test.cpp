// The command-line companion as a script runs it: output, messages, exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shift_jis.h"
#include "tests/test_files.h"

namespace {

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

CliRun RunCli(const std::vector<std::string>& args) {
  std::string command = Quote(VELTOMA_CLI);
  for (const std::string& a : args) command += " " + Quote(a);
  const std::string errPath = TempDir() + "/stderr.txt";
  command += " 2>" + Quote(errPath) + " </dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  CliRun run{};
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = ReadFile(errPath);
  return run;
}

TEST(VeltomaCli, PrintsTheTable) {
  TempFile file(ShiftJis("「あい。」"));
  const CliRun run = RunCli({file.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 15U);
  EXPECT_EQ(lines[0], "全文字数（スペース,改行除く）:  5");
  EXPECT_EQ(lines[14], "鍵括弧で囲まれた文章の数:       1 (100.00%)");
}

TEST(VeltomaCli, JsonLinesInTheOrderGivenAndTheExitStatus) {
  TempFile good("abc");
  TempFile nul(std::string("a") + '\0');
  const CliRun run = RunCli({"--json", good.path(), "/no/such/file.txt", nul.path(), good.path()});
  EXPECT_EQ(run.status, 1) << "a failure, the others still analysed";
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(nlohmann::json::parse(lines[0])["stats"]["latin"], 3);
  EXPECT_EQ(lines[1], R"({"file":"/no/such/file.txt","result":-2})");
  EXPECT_EQ(nlohmann::json::parse(lines[2])["result"], -4);
  EXPECT_EQ(lines[3], lines[0]);
  EXPECT_EQ(
      run.err,
      "veltoma-cli: /no/such/file.txt: cannot open: No such file or directory\nveltoma-cli: " +
          std::string(nul.path()) +
          ": contains a NUL byte (UTF-16 without a byte-order mark? try --from=utf-16le)\n");
}

TEST(VeltomaCli, UsageAndVersion) {
  struct UsageCase {
    std::vector<std::string> args;
    int status;
    const char* outStart;
    const char* errStart;
  };
  const UsageCase cases[] = {
      {{}, 2, "", "veltoma-cli: no file given\nUsage: "},
      {{"--bogus", "a.txt"}, 2, "", "veltoma-cli: unknown option --bogus\nUsage: "},
      {{"--encoding=latin1", "a.txt"}, 2, "", "veltoma-cli: unknown table encoding latin1"},
      {{"--help"}, 0, "Usage: veltoma-cli", ""},
      {{"--version"}, 0, "veltoma-cli " VELTOMA_VERSION "\n", ""},
      {{"--", "--json"}, 1, "", "veltoma-cli: --json: cannot open: No such file or directory\n"},
  };
  for (const UsageCase& c : cases) {
    const CliRun run = RunCli(c.args);
    const std::string shown = c.args.empty() ? "(no arguments)" : c.args[0];
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_EQ(run.out.rfind(c.outStart, 0), 0U) << shown << ": " << run.out;
    EXPECT_EQ(run.err.rfind(c.errStart, 0), 0U) << shown << ": " << run.err;
  }
}

TEST(VeltomaCli, RealTextsInBothForms) {
  const std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "no corpus of real texts at " << VELTOMA_CORPUS_DIR;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path().string());
  }
  ASSERT_FALSE(files.empty());

  std::vector<std::string> args = {"--json"};
  args.insert(args.end(), files.begin(), files.end());
  const CliRun json = RunCli(args);
  EXPECT_EQ(json.status, 0) << json.err;
  const auto lines = Lines(json.out);
  ASSERT_EQ(lines.size(), files.size());

  const CliRun table = RunCli(files);
  EXPECT_EQ(table.status, 0) << table.err;
  const auto tableLines = Lines(table.out);
  for (size_t i = 0; i < files.size(); ++i) {
    const auto object = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(object["file"], files[i]);
    EXPECT_EQ(object["result"], 0);
    EXPECT_LE(object["stats"]["bracketedChars"], object["stats"]["total"]);
    // Each table is headed by its path and shows the same value texts as the JSON rows.
    const auto head = std::find(tableLines.begin(), tableLines.end(), files[i]);
    ASSERT_NE(head, tableLines.end()) << files[i];
    const std::string total = object["rows"]["20"];
    EXPECT_EQ(head[1].substr(head[1].size() - total.size()), total);
    const std::string sheets = object["rows"]["29"];
    EXPECT_EQ(head[10].substr(head[10].size() - sheets.size()), sheets);
    if (object["rows"].contains("15")) {
      EXPECT_EQ(head[16], object["rows"]["15"]);
    }
  }
}

}  // namespace
