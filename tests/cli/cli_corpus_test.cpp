// veltoma-cli over many files: -r, -j, --total, --aozora and the progress line, as scripts run it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_run.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

// A folder of n small texts of differing content, named so that byte order differs from n order.
std::string TextFolder(const std::string& name, int n) {
  std::string root = TempDir() + "/" + name;
  fs::remove_all(root);
  fs::create_directories(root + "/sub");
  for (int i = 0; i < n; ++i) {
    // 「あ」 i times, い。 and a line break every third file: every file's figures differ.
    std::string text = Repeat(Hex("81 75 82 A0 81 76"), i) + Hex("82 A2 81 42");
    if (i % 3 == 0) text += "\r\n" + std::to_string(i);
    std::ofstream(root + (i % 2 ? "/sub/" : "/") + std::to_string(i) + ".txt", std::ios::binary)
        << text;
  }
  return root;
}

TEST(VeltomaCliCorpus, ThreadsGiveTheOutputOfOneThread) {
  const std::string root = TextFolder("many", 60);
  TempFile nul(std::string("a") + '\0');
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{"--json", "--total"}, {"--total"}, {"--aozora"}}) {
    std::vector<std::string> args = mode;
    const std::string sub = root + "/sub";
    args.insert(args.end(), {"-r", root, nul.path(), "/no/such/file.txt", "-r", sub});
    std::vector<std::string> one = args;
    std::vector<std::string> eight = args;
    one.insert(one.begin(), "-j1");
    eight.insert(eight.begin(), {"-j", "8"});
    const CliRun a = RunCli(one);
    const CliRun b = RunCli(eight);
    EXPECT_EQ(a.status, 1) << mode[0];
    EXPECT_EQ(b.status, 1) << mode[0];
    EXPECT_EQ(a.out, b.out) << mode[0];
    EXPECT_EQ(a.err, b.err) << mode[0];
    EXPECT_GT(a.out.size(), 60 * 100U) << mode[0];
  }
}

TEST(VeltomaCliCorpus, TotalSumsTheFilesAnalysed) {
  const std::string root = TextFolder("sums", 7);
  const CliRun run = RunCli({"--json", "--total", "-r", root, "/no/such/file.txt"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 9U) << "seven files, the missing one, the total";
  std::int64_t total = 0;
  std::int64_t regions = 0;
  std::int64_t manuscriptLines = 0;
  for (size_t i = 0; i < 7; ++i) {
    const auto object = nlohmann::json::parse(lines[i]);
    total += object["stats"]["total"].get<std::int64_t>();
    manuscriptLines += object["manuscript"]["lines"].get<std::int64_t>();
    regions += object["stats"]["bracketRegions"].get<std::int64_t>();
  }
  const auto sums = nlohmann::json::parse(lines[8]);
  EXPECT_EQ(sums["total"]["files"], 8);
  EXPECT_EQ(sums["total"]["failed"], 1);
  EXPECT_EQ(sums["total"]["stats"]["total"], total);
  EXPECT_EQ(sums["total"]["stats"]["bracketRegions"], regions);
  EXPECT_EQ(regions, 0 + 1 + 2 + 3 + 4 + 5 + 6);
  // Each file fills its own lines: the sum is not the tally of new lines begun plus one.
  EXPECT_EQ(sums["total"]["manuscript"]["lines"], manuscriptLines) << lines[8];
  EXPECT_EQ(manuscriptLines, sums["total"]["stats"]["manuscriptLines"].get<std::int64_t>() + 7);

  // The table: every file under its name, then the block of sums.
  const std::vector<std::string> table =
      Lines(RunCli({"--total", "-r", root, "/no/such/file.txt"}).out);
  ASSERT_GE(table.size(), 17U);
  EXPECT_EQ(table[0], root + "/0.txt");
  EXPECT_EQ(table[table.size() - 17], "合計");
  EXPECT_EQ(table[table.size() - 16], "ファイル数: 8 (うち失敗 1)");
  EXPECT_EQ(table[table.size() - 15], "全文字数（スペース,改行除く）:  " + std::to_string(total));
}

TEST(VeltomaCliCorpus, TheTotalsManuscriptInJsonIsTheTables) {
  std::vector<std::string> folders = {TextFolder("sheets", 41)};
  if (!CorpusDir().empty()) folders.push_back(CorpusDir());
  for (const std::string& folder : folders) {
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{}, {"--aozora"}, {"-r", folder}}) {
      std::vector<std::string> args = {"--total", "-r", folder};
      args.insert(args.end(), more.begin(), more.end());
      std::vector<std::string> json = args;
      json.insert(json.begin(), "--json");
      const auto total = nlohmann::json::parse(Lines(RunCli(json).out).back())["total"];
      // 20×20原稿用紙における行数: D (原稿用紙S枚とR行)
      const std::vector<std::string> table = Lines(RunCli(args).out);
      long long shownLines = -1;
      long long wholeSheets = -1;
      long long rest = -1;
      for (const std::string& line : table) {
        if (line.rfind("20×20原稿用紙における行数:", 0) != 0) continue;
        std::sscanf(line.c_str() + line.find(':') + 1, " %lld (原稿用紙%lld枚と%lld行)",
                    &shownLines, &wholeSheets, &rest);
      }
      ASSERT_GE(rest, 0) << "the 合計 table's manuscript row in " << folder;
      EXPECT_EQ(total["manuscript"]["lines"], shownLines) << folder << " " << more.size();
      EXPECT_EQ(total["manuscript"]["sheets"], wholeSheets + (rest > 0 ? 1 : 0)) << folder;
      EXPECT_EQ(shownLines, wholeSheets * 20 + rest) << folder;
    }
  }
}

TEST(VeltomaCliCorpus, AozoraFiguresOfTheRealTexts) {
  if (CorpusDir().empty()) GTEST_SKIP() << "no corpus of real texts at " << VELTOMA_CORPUS_DIR;
  struct Expected {
    const char* file;
    const char* aozora;
    int total;
    int lineBreaks;
  };
  // Worked out by the rules by a separate count of the files' lines.
  const Expected cases[] = {
      {"aozora-annotation-sample.txt",
       R"({"ruby":105,"annotations":440,"header_lines":27,"colophon_lines":0})", 8997, 916},
      {"dazai-outo.txt", R"({"ruby":56,"annotations":6,"header_lines":12,"colophon_lines":11})",
       4810, 68},
      {"dostoevsky-tsumi-to-batsu.txt",
       R"({"ruby":2220,"annotations":487,"header_lines":22,"colophon_lines":24})", 650269, 4123},
  };
  for (const Expected& c : cases) {
    const CliRun run = RunCli({"--json", "--aozora", CorpusPath(c.file)});
    EXPECT_EQ(run.status, 0) << c.file << run.err;
    const auto object = nlohmann::ordered_json::parse(run.out);
    EXPECT_EQ(object["aozora"].dump(), c.aozora) << c.file << ": the fields in their order";
    EXPECT_EQ(object["stats"]["total"], c.total) << c.file;
    EXPECT_EQ(object["stats"]["lineBreaks"], c.lineBreaks) << c.file;
    EXPECT_FALSE(
        nlohmann::json::parse(RunCli({"--json", CorpusPath(c.file)}).out).contains("aozora"))
        << "only with --aozora";
  }
}

// Reads what the descriptor offers until text holds needle count times, or 20 s have gone by
// without it.
bool ReadUntil(int fd, std::string& text, const std::string& needle, int count = 1) {
  const auto holds = [&] {
    int found = 0;
    for (size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
      ++found;
    }
    return found >= count;
  };
  for (int waited = 0; !holds(); ++waited) {
    pollfd p{fd, POLLIN, 0};
    if (waited > 200 || poll(&p, 1, 100) < 0) return false;
    if (p.revents & (POLLIN | POLLHUP)) {
      char buffer[512];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return holds();
      text.append(buffer, static_cast<size_t>(n));
    }
  }
  return true;
}

TEST(VeltomaCliCorpus, EachReportIsWrittenAsSoonAsItAndAllBeforeItAreDone) {
  // The first file's line comes out while the input after it, standard input, is still open.
  TempFile first("abc");
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    close(input[1]);
    close(output[0]);
    execl(VELTOMA_CLI, VELTOMA_CLI, "-j", "4", "--json", first.path(), "-",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  std::string out;
  EXPECT_TRUE(ReadUntil(output[0], out, "\n")) << "the first report waits for the second";
  EXPECT_EQ(nlohmann::json::parse(out)["file"], first.path());
  EXPECT_EQ(write(input[1], "de", 2), 2);
  close(input[1]);
  ReadUntil(output[0], out, "\n", 2);  // both lines whole, however long
  int status = 0;
  waitpid(child, &status, 0);
  close(output[0]);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(nlohmann::json::parse(lines[1])["stats"]["latin"], 2);
}

TEST(VeltomaCliCorpus, ProgressOnATerminalOnlyAndClearedAtTheEnd) {
  // Standard error on a terminal, the run kept going by standard input held open.
  int terminal = -1;
  int follower = -1;
  ASSERT_EQ(openpty(&terminal, &follower, nullptr, nullptr, nullptr), 0);
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(input[0], 0);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(follower, 2);
    close(input[1]);  // else standard input would never end
    close(terminal);
    execl(VELTOMA_CLI, VELTOMA_CLI, "--json", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(follower);
  close(input[0]);
  std::string shown;
  EXPECT_TRUE(ReadUntil(terminal, shown, "0/1 files")) << shown;
  EXPECT_EQ(write(input[1], "abc", 3), 3);
  close(input[1]);
  int status = 0;
  waitpid(child, &status, 0);
  std::string rest;
  ReadUntil(terminal, rest, "\x1B[K");
  close(terminal);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(shown.rfind("\rveltoma-cli: 0/1 files, 0.0 MiB, 0.0 MiB/s\x1B[K", 0), 0U) << shown;
  const std::string all = shown + rest;
  EXPECT_EQ(all.substr(all.size() - 4), "\r\x1B[K") << "the line is taken off at the end";

  // Standard error into a file: never a progress line, however long the run.
  const std::string errPath = TempDir() + "/progress-stderr.txt";
  const std::string command =
      Quote(VELTOMA_CLI) + " --json - >/dev/null 2>" + Quote(errPath) + " < <(sleep 1.5; echo abc)";
  const std::string bash = "bash -c " + Quote(command);
  EXPECT_EQ(std::system(bash.c_str()), 0);
  EXPECT_EQ(ReadFile(errPath), "");
}

TEST(VeltomaCliCorpus, ThreadsRefusedByTheSystemMeanFewerWorkers) {
  // A limit of one process for the user lets no thread start beside the program's own. It binds
  // only a user without the right to pass it: root runs the program as nobody.
  std::string folder = TempDir() + "/unprivileged";
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 0; i < 300; ++i) std::ofstream(folder + "/" + std::to_string(i) + ".txt") << i;
  fs::permissions(TempDir(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  std::string as;
  if (geteuid() == 0) {
    if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0) {
      GTEST_SKIP() << "root, and setpriv cannot run the program as the user nobody";
    }
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  // The leak check of a sanitized build runs on a thread of its own, which the limit refuses.
  const std::string limited =
      "ulimit -u 1 && export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 && exec " +
      CliCommand({"--json", "-j", "64", "--total", "-r", folder});
  const CliRun run = RunShell(as + "bash -c " + Quote(limited) + " </dev/null");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out).size(), 301U);
  EXPECT_NE(run.out.find(R"({"total":{"files":300,"failed":0,)"), std::string::npos);
  EXPECT_EQ(run.err,
            "veltoma-cli: cannot start another thread: Resource temporarily unavailable; going on "
            "with 1\n");
}

TEST(VeltomaCliCorpus, AFailedWriteEndsTheRunAtOnce) {
  // A FIFO that nobody writes to stands among the files: a run that went on would wait on it.
  const std::string folder = TextFolder("to-full", 300);
  const std::string fifo = folder + "/never-written";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> args{"--json", "-j", "2"};
  for (int i = 0; i < 300; i += 2) {
    if (i == 200) args.push_back(fifo);
    args.push_back(folder + "/" + std::to_string(i) + ".txt");
  }
  const CliRun run = RunShell("timeout 30 " + CliCommand(args) + " </dev/null >/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "veltoma-cli: write error: No space left on device\n");
}

}  // namespace
