// Where veltoma-cli's output goes and how a run that cannot write ends: the --manuscript page
// into a standard stream, near the longest name, over a page the user may not write and past
// its size; a closed pipe, a file size limit; standard output below a folder of -r.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/cli/cli_run.h"
#include "tests/shift_jis.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

// A new empty folder of the test's own.
std::string Folder(const std::string& name) {
  std::string folder = TempDir() + "/" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// The names of the entries of folder, hidden ones too, sorted.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The page that --manuscript writes for the text at path into a file of its own.
std::string PageOf(const std::string& path) {
  const std::string page = TempDir() + "/reference-page.html";
  EXPECT_EQ(RunCli({"--manuscript=" + page, path}).status, 0);
  return ReadFile(page);
}

// What a run in a child process gave: its wait status and standard error.
struct ChildRun {
  int status;
  std::string err;
};

// Runs veltoma-cli with args in a child whose standard output is out (a descriptor, left open in
// the child alone), after setup has run in the child.
ChildRun RunChild(const std::vector<std::string>& args, int out,
                  const std::function<void()>& setup) {
  const std::string errPath = TempDir() + "/child-stderr.txt";
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setup();
    std::vector<char*> argv{const_cast<char*>(VELTOMA_CLI)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(VELTOMA_CLI, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return {status, ReadFile(errPath)};
}

TEST(PageOutput, APageIntoAStandardStreamIsWrittenThereInPlace) {
  const std::string folder = Folder("stream-page");
  Write(folder + "/r.txt", ShiftJis("「あい。」\n2024年。\n"));
  const std::string page = PageOf(folder + "/r.txt");
  ASSERT_EQ(page.rfind("<!DOCTYPE html>", 0), 0U);
  const std::string table = RunCli({folder + "/r.txt"}).out;
  const std::string earlier = "earlier lines of the log\n";

  struct StreamCase {
    std::string page;      // --manuscript=
    std::string redirect;  // the shell's redirection, into log.txt
    bool pageInErr;        // the page goes to standard error, the table still to standard output
  };
  const StreamCase cases[] = {
      {"/dev/stdout", ">>log.txt", false},     {"/dev/fd/1", ">>log.txt", false},
      {"/proc/self/fd/1", ">>log.txt", false}, {"log.txt", ">>log.txt", false},
      {"/dev/stdout", "1<>log.txt", false},    {"/dev/stderr", "2>>log.txt", true},
      {"/proc/self/fd/2", "2>>log.txt", true},
  };
  for (const StreamCase& c : cases) {
    const std::string what = c.page + " " + c.redirect;
    Write(folder + "/log.txt", earlier);
    const std::string command = "cd " + Quote(folder) + " && " +
                                CliCommand({"--manuscript=" + c.page, "r.txt"}) + " " + c.redirect;
    const CliRun run = RunShell(command);
    EXPECT_EQ(run.status, 0) << what << ": " << run.err;
    EXPECT_EQ(run.out, c.pageInErr ? table : "") << what;
    // 1<> writes over the start in place, as the shell opened it; >> after what was there.
    const std::string expected = c.redirect[0] == '1' && c.redirect[1] == '<'
                                     ? page + earlier.substr(std::min(earlier.size(), page.size()))
                                     : earlier + page;
    EXPECT_EQ(ReadFile(folder + "/log.txt"), expected) << what;
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"log.txt", "r.txt"})) << what;
  }

  // Standard output a pipe or a new file: the page alone goes there.
  const std::string cli = CliCommand({"--manuscript=/dev/stdout", folder + "/r.txt"});
  EXPECT_EQ(RunShell(cli + " | cat").out, page);
  const CliRun toFile = RunShell(cli + " >" + Quote(folder + "/p.html"));
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(ReadFile(folder + "/p.html"), page);
}

TEST(PageOutput, APageNameNearTheLongestIsWritten) {
  const std::string folder = Folder("long-page-name");
  const std::string text = folder + "/r.txt";
  Write(text, ShiftJis("「あい。」\n"));
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 16);
  for (const long bytes : {longest - 8, longest - 7, longest - 1, longest}) {
    // Kanji of three bytes each, then as many ASCII letters as make the length.
    const std::size_t kanji = static_cast<std::size_t>(bytes - 5) / 3;
    std::string name = Repeat("漢", static_cast<int>(kanji));
    name.append(static_cast<std::size_t>(bytes - 5) - 3 * kanji, 'a').append(".html");
    ASSERT_EQ(name.size(), static_cast<std::size_t>(bytes));
    const std::string page = (fs::path(folder) / name).string();
    Write(page, "the page of an earlier run");
    const CliRun run = RunCli({"--manuscript=" + page, text});
    EXPECT_EQ(run.status, 0) << bytes << " bytes: " << run.err;
    EXPECT_EQ(ReadFile(page).rfind("<!DOCTYPE html>", 0), 0U) << bytes;
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"r.txt", name})) << bytes;
    fs::remove(page);
  }
}

TEST(PageOutput, APageTheUserMayNotWriteIsRefused) {
  // Root may write any file, as the shell's > lets it; the refusal is seen as another user.
  std::string asUser;
  if (geteuid() == 0) {
    asUser = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    if (RunShell(asUser + "true").status != 0) {
      GTEST_SKIP() << "running as root, and setpriv cannot run a command as the user nobody";
    }
  }
  const std::string folder = Folder("protected-page");
  fs::permissions(folder, fs::perms::all);  // the user may make files in it
  const std::string text = folder + "/r.txt";
  const std::string page = folder + "/p.html";
  Write(text, ShiftJis("「あい。」\n"));
  Write(page, "the page of an earlier run");
  chmod(text.c_str(), 0444);
  chmod(page.c_str(), 0444);
  const CliRun run = RunShell(asUser + CliCommand({"--manuscript=" + page, text}) + " </dev/null");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "veltoma-cli: " + page + ": cannot write the page: Permission denied\n");
  EXPECT_NE(run.out.find("原稿用紙の使用枚数"), std::string::npos) << "the figures are printed";
  EXPECT_EQ(ReadFile(page), "the page of an earlier run");
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{"p.html", "r.txt"}));
}

TEST(PageOutput, ThePageStopsAtItsSizeLimitAndTheFiguresStillPrint) {
  const std::string folder = Folder("page-limit");
  const std::string text = folder + "/r.txt";
  const std::string page = folder + "/p.html";
  Write(text, ShiftJis(Repeat("「あいうえお、かきくけこ。」\n", 200)));
  const std::string whole = PageOf(text);
  ASSERT_GT(whole.size(), 8192U);
  ASSERT_LT(whole.size(), 1U << 20);
  const std::string table = RunCli({text}).out;
  const std::string raise = " (--manuscript-limit=SIZE raises it)\n";

  // Into a file: nothing written, the file left as it was.
  Write(page, "the page of an earlier run");
  const CliRun cut = RunCli({"--manuscript-limit=8K", "--manuscript=" + page, text});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, "veltoma-cli: " + page +
                         ": the page passes its limit of 8 KiB and is not written" + raise);
  EXPECT_EQ(cut.out, table);
  EXPECT_EQ(ReadFile(page), "the page of an earlier run");
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{"p.html", "r.txt"}));

  // Into standard output: written up to the limit and told as cut.
  const CliRun stream =
      RunCli({"--manuscript=/dev/stdout", "--manuscript-limit=8192", text}, "/dev/null", page);
  EXPECT_EQ(stream.status, 1);
  EXPECT_EQ(stream.err, "veltoma-cli: /dev/stdout: the page is cut at its limit of 8 KiB" + raise);
  EXPECT_EQ(ReadFile(page), whole.substr(0, 8192));

  // A limit the page stays within, in each unit.
  for (const char* limit : {"1M", "1G", "1024K", "1048576"}) {
    const CliRun run = RunCli({"--manuscript-limit", limit, "--manuscript=" + page, text});
    EXPECT_EQ(run.status, 0) << limit << ": " << run.err;
    EXPECT_EQ(ReadFile(page), whole) << limit;
  }
}

TEST(PageOutput, ThePageIsBoundedTo512MiBByDefault) {
  // Empty lines on sheets of 100 x 100: each line of text some kilobytes of page.
  const std::string folder = Folder("page-default-limit");
  const std::string text = folder + "/empty-lines.txt";
  const std::string page = folder + "/p.html";
  Write(text, std::string(250000, '\n'));
  const CliRun run = RunCli({"--json", "--format=100x100", "--manuscript=" + page, text});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "veltoma-cli: " + page +
                         ": the page passes its limit of 512 MiB and is not written "
                         "(--manuscript-limit=SIZE raises it)\n");
  ASSERT_EQ(Lines(run.out).size(), 1U);
  EXPECT_EQ(nlohmann::json::parse(run.out)["result"], 0) << "the figures are told";
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"empty-lines.txt"});
}

TEST(PageOutput, PageOptionsRefusedAndTheirShortenings) {
  TempFile text(ShiftJis("「あい。」\n"));
  const std::string tryHelp = "Try 'veltoma-cli --help' for more information.\n";
  const std::string needs =
      "veltoma-cli: --manuscript-limit needs a size in bytes from 1 to 1024G, with K, M or G for "
      "1024s\n";
  struct RefusedCase {
    std::vector<std::string> args;
    std::string err;
  };
  const RefusedCase cases[] = {
      {{"--manuscript", "-"},
       "veltoma-cli: --manuscript needs the name of a file, not - (standard output is "
       "--manuscript=/dev/stdout)\n"},
      {{"--manuscript-limit=0", "--manuscript=p.html"}, needs},
      {{"--manuscript-limit=1025G", "--manuscript=p.html"}, needs},
      {{"--manuscript-limit=1T", "--manuscript=p.html"}, needs},
      {{"--manuscript-limit=1KB", "--manuscript=p.html"}, needs},
      {{"--manuscript-limit=K", "--manuscript=p.html"}, needs},
      {{"--manuscript-limit=-1", "--manuscript=p.html"}, needs},
      {{"--manuscript-limit=1m", "--manuscript=p.html"}, needs},
      {{"--manuscript-limit=1M"}, "veltoma-cli: --manuscript-limit needs --manuscript\n"},
      {{"--manu=p.html"},
       "veltoma-cli: ambiguous option '--manu=p.html' (--manuscript, --manuscript-limit)\n"},
  };
  const std::string folder = Folder("refused-page");
  for (const RefusedCase& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(text.path());
    const CliRun run = RunShell("cd " + Quote(folder) + " && " + CliCommand(args));
    EXPECT_EQ(run.status, 2) << c.args[0];
    EXPECT_EQ(run.err, c.err + tryHelp) << c.args[0];
    EXPECT_TRUE(Entries(folder).empty()) << c.args[0] << ": nothing written";
  }
  // The starts that stay unique: the whole --manuscript, and --manuscript- for the limit.
  const std::string page = folder + "/p.html";
  const CliRun shortened = RunCli({"--manuscript-=1M", "--manuscript=" + page, text.path()});
  EXPECT_EQ(shortened.status, 0) << shortened.err;
  EXPECT_EQ(ReadFile(page).rfind("<!DOCTYPE html>", 0), 0U);
}

TEST(PageOutput, AClosedPipeIsAFailedWrite) {
  TempFile text(ShiftJis("「あい。」\n"));
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);  // nobody reads: every write fails
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{text.path()}, {"--json", text.path()}, {"--help"}}) {
    // SIGPIPE's default action, whatever the test runner was given.
    const ChildRun run = RunChild(args, ends[1], [] { std::signal(SIGPIPE, SIG_DFL); });
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1)
        << args[0] << ": signalled " << WIFSIGNALED(run.status) << " " << WTERMSIG(run.status);
    EXPECT_EQ(run.err, "veltoma-cli: write error: Broken pipe\n") << args[0];
  }
  close(ends[1]);
}

TEST(PageOutput, AFileSizeLimitIsToldAndLeavesThePageAsItWas) {
  const std::string folder = Folder("page-file-size");
  const std::string text = TempDir() + "/file-size-text.txt";
  const std::string page = folder + "/p.html";
  Write(text, ShiftJis(Repeat("「あいうえお、かきくけこ。」\n", 2000)));
  Write(page, "the page of an earlier run");
  const int out = open("/dev/null", O_WRONLY);
  const ChildRun run = RunChild({"--manuscript=" + page, text}, out, [] {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{rlim_t{64} << 10, rlim_t{64} << 10};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  close(out);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1)
      << "signalled " << WIFSIGNALED(run.status) << " " << WTERMSIG(run.status);
  EXPECT_EQ(run.err, "veltoma-cli: " + page + ": cannot write the page: File too large\n");
  EXPECT_EQ(ReadFile(page), "the page of an earlier run");
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"p.html"});
}

TEST(PageOutput, StandardOutputIsLeftOutOfAFolder) {
  const std::string folder = Folder("output-in-folder");
  Write(folder + "/a.txt", ShiftJis("「あい。」\n"));
  for (const char* out : {"all.txt", "b/all.txt"}) {
    fs::create_directories(folder + "/b");
    const CliRun run = RunShell("cd " + Quote(folder) + " && " +
                                CliCommand({"--json", "--total", "-r", "."}) + " >" + out);
    EXPECT_EQ(run.status, 0) << out;
    EXPECT_EQ(run.err,
              std::string("veltoma-cli: ./") + out + ": left out: it is standard output\n");
    const std::vector<std::string> lines = Lines(ReadFile(folder + "/" + out));
    ASSERT_EQ(lines.size(), 2U) << out;
    EXPECT_EQ(nlohmann::json::parse(lines[0])["file"], "./a.txt") << out;
    EXPECT_EQ(nlohmann::json::parse(lines[1])["total"]["files"], 1) << out;
    fs::remove_all(folder + "/b");
    fs::remove(folder + "/all.txt");
  }
}

}  // namespace
