// The command-line companion as a script runs it: output, messages, exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/text_stats.h"
#include "tests/cli/cli_run.h"
#include "tests/shift_jis.h"
#include "tests/test_files.h"

namespace {

// text converted by iconv from one encoding to another.
std::string Convert(const std::string& text, const char* from, const char* to) {
  // iconv_open takes the target first, the reverse of this function's parameters.
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
  // Four bytes of output for each byte of input, and 16 more for a byte-order mark, which keeps an
  // empty text from having no room at all.
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  // iconv moves outPtr on and lowers outLeft as it writes, so the length of the result is the
  // buffer's size less what is left. A character the target cannot express makes the call fail,
  // and the test with it.
  EXPECT_NE(iconv(cd, &in, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1)) << to;
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// The JSON object of each line of a --json run.
std::vector<nlohmann::json> JsonLines(const CliRun& run) {
  std::vector<nlohmann::json> objects;
  // parse throws on a line that is not JSON, so a stray message on standard output fails the
  // calling test.
  for (const std::string& line : Lines(run.out)) objects.push_back(nlohmann::json::parse(line));
  return objects;
}

// The tallies of AnalyzeFile, as --json gives them.
nlohmann::json StatsOfAnalyzeFile(const std::string& path) {
  TextStats stats{};
  EXPECT_EQ(AnalyzeFile(path.c_str(), stats), AnalyzeOk) << path;
  nlohmann::json object;
  // Each field entry pairs a name with a pointer to member, so the object gets the same keys as
  // the stats of --json and the two can be compared whole.
  for (const TextStatsField& field : kTextStatsFields) object[field.name] = stats.*field.value;
  return object;
}

// The bytes that base64 text stands for.
std::string FromBase64(const std::string& text) {
  // The position of a character in this string is its six-bit value, so the order must stay as it
  // is. The text passed in must consist of these characters and the closing =.
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    bits = (bits << 6) | static_cast<unsigned>(kAlphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

// The lines after the table's last grid row, where the sheets and the lone brackets are told.
std::vector<std::string> LinesUnderTheGrid(const std::string& table) {
  std::vector<std::string> lines = Lines(table);
  const auto last = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("鍵括弧で囲まれた文章の数:", 0) == 0;
  });
  // Without a grid there is nothing under it. The empty result is how
  // TheManuscriptPageAndItsFailures tells that no table was printed.
  if (last == lines.end()) return {};
  auto next = last + 1;
  if (next != lines.end() && next->rfind("!!", 0) == 0) ++next;  // the warning row
  return std::vector<std::string>(next, lines.end());
}

TEST(VeltomaCli, PrintsTheTable) {
  TempFile file(ShiftJis("「あい。」"));
  const CliRun run = RunCli({file.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 16U);
  EXPECT_EQ(lines[0], "全文字数（スペース,改行除く）:  5");
  EXPECT_EQ(lines[14], "鍵括弧で囲まれた文章の数:       1 (100.00%)");
  EXPECT_EQ(lines[15], "原稿用紙の使用枚数: 1枚 (1行)");
}

TEST(VeltomaCli, JsonLinesInTheOrderGivenAndTheExitStatus) {
  TempFile good("abc");
  // The NUL is appended as a character because a string built from a literal would end before it.
  TempFile nul(std::string("a") + '\0');
  const CliRun run = RunCli({"--json", good.path(), "/no/such/file.txt", nul.path(), good.path()});
  EXPECT_EQ(run.status, 1) << "a failure, the others still analysed";
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(nlohmann::json::parse(lines[0])["stats"]["latin"], 3);
  // A file that fails still gets its line, in its place, with the name and the result but no
  // stats.
  EXPECT_EQ(lines[1], R"({"file":"/no/such/file.txt","result":-2})");
  EXPECT_EQ(nlohmann::json::parse(lines[2])["result"], -4);
  // A regular file may be named twice and is analysed twice; OneStreamNamedTwiceIsAUsageError
  // covers the streams that may not.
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
    const char* err;  // the whole of standard error
  };
  const std::string tryHelp = "Try 'veltoma-cli --help' for more information.\n";
  // Long options may be shortened while the beginning fits one of them: --vers is enough for
  // --version, while --max- fits five and is refused with their names. --help wins over an unknown
  // option after it, and what follows -- is a file name, so "--json" there fails as a missing file
  // with status 1, not as usage.
  const UsageCase cases[] = {
      {{}, 2, "", "veltoma-cli: no file given\n"},
      {{"--bogus", "a.txt"}, 2, "", "veltoma-cli: unknown option --bogus\n"},
      {{"--bogus=1", "a.txt"}, 2, "", "veltoma-cli: unknown option '--bogus=1'\n"},
      {{"-x", "a.txt"}, 2, "", "veltoma-cli: unknown option -x\n"},
      {{"--json=1", "a.txt"}, 2, "", "veltoma-cli: --json takes no value\n"},
      {{"--max-", "a.txt"},
       2,
       "",
       "veltoma-cli: ambiguous option --max- (--max-sentence, --max-commas, --max-kanji-run, "
       "--max-digits, --max-same-endings)\n"},
      {{"--encoding=latin1", "a.txt"},
       2,
       "",
       "veltoma-cli: unknown table encoding latin1 (utf-8 or sjis)\n"},
      {{"--from", "latin1", "a.txt"},
       2,
       "",
       "veltoma-cli: unknown input encoding latin1 (auto, sjis, utf-8, utf-16le or utf-16be)\n"},
      {{"a.txt", "--from"},
       2,
       "",
       "veltoma-cli: --from needs auto, sjis, utf-8, utf-16le or utf-16be\n"},
      {{"a.txt", "-r"}, 2, "", "veltoma-cli: -r needs a folder\n"},
      {{"-j", "0", "a.txt"}, 2, "", "veltoma-cli: -j needs a number of threads from 1 to 1024\n"},
      {{"-j"}, 2, "", "veltoma-cli: -j needs a number of threads from 1 to 1024\n"},
      {{"--manuscript=a.html", "--manuscript", "b.html", "a.txt"},
       2,
       "",
       "veltoma-cli: --manuscript given more than once\n"},
      {{"--bogus\033[2J", "a.txt"}, 2, "", "veltoma-cli: unknown option '--bogus'$'\\033''[2J'\n"},
      {{"-", "a.txt", "-"}, 2, "", "veltoma-cli: standard input (-) named more than once\n"},
      {{"--help"}, 0, "Usage: veltoma-cli", ""},
      {{"-h", "--bogus"}, 0, "Usage: veltoma-cli", ""},
      {{"--vers"}, 0, "veltoma-cli " VELTOMA_VERSION "\n", ""},
      {{"--", "--json"}, 1, "", "veltoma-cli: --json: cannot open: No such file or directory\n"},
  };
  for (const UsageCase& c : cases) {
    const CliRun run = RunCli(c.args);
    const std::string shown = c.args.empty() ? "(no arguments)" : c.args[0];
    EXPECT_EQ(run.status, c.status) << shown;
    // rfind from position 0 tests for a prefix, so the help text need not be repeated here in
    // full.
    EXPECT_EQ(run.out.rfind(c.outStart, 0), 0U) << shown << ": " << run.out;
    // A usage error is its reason and the pointer to --help, nothing more.
    EXPECT_EQ(run.err, c.err + (c.status == 2 ? tryHelp : "")) << shown;
  }
  const std::string help = RunCli({"--help"}).out;
  // The help has to name each value that --from takes, so a new input encoding needs an entry
  // there too.
  for (const char* from :
       {"--from=auto", "--from=sjis", "--from=utf-8", "--from=utf-16le", "--from=utf-16be"}) {
    EXPECT_NE(help.find(from), std::string::npos) << from;
  }
}

TEST(VeltomaCli, AValueAfterEqualsAttachedOrApartIsTheSame) {
  TempFile text(ShiftJis("「あ」、い。\n"));
  const std::string folder = TempDir() + "/values";
  std::filesystem::create_directories(folder + "/t1");
  std::ofstream(folder + "/t1/a.txt") << ShiftJis("かな。");
  const std::string page = TempDir() + "/values.html";
  const std::string path = text.path();
  // Each pair must give the same output; the first of each is the form the manual shows.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> pairs = {
      {{"--from=sjis", "--json", path}, {"--from", "sjis", "--json", path}},
      {{"--encoding=sjis", path}, {"--encoding", "sjis", path}},
      {{"--format=20x20,genko", "--json", path}, {"--format", "20x20,genko", "--json", path}},
      {{"--style", "--max-sentence=2", "--json", path},
       {"--style", "--max-sentence", "2", "--json", path}},
      {{"-j", "4", "--json", "-r", folder}, {"-j4", "--json", "-r" + folder}},
      {{"--json", "--aozora", path}, {"--js", "--ao", path}},
      {{"--manuscript=" + page, "--json", path}, {"--manuscript", page, "--json", path}},
  };
  for (const auto& [equals, apart] : pairs) {
    const CliRun a = RunCli(equals);
    const std::string pageA = ReadFile(page);
    // The page is removed between the two runs so that the second must write its own; otherwise
    // the comparison below could read the first one's page again. In the pairs without
    // --manuscript there is no page, and remove does nothing.
    std::filesystem::remove(page);
    const CliRun b = RunCli(apart);
    EXPECT_EQ(a.status, 0) << equals[0] << ": " << a.err;
    EXPECT_FALSE(a.out.empty()) << equals[0];
    EXPECT_EQ(a.out, b.out) << apart[0];
    EXPECT_EQ(a.err, b.err) << apart[0];
    EXPECT_EQ(pageA, ReadFile(page)) << apart[0];
    std::filesystem::remove(page);
  }
  // -r with its folder attached, the folder's name beginning with t: a folder, not options.
  const CliRun attached = RunShell("cd " + Quote(folder) + " && " + CliCommand({"--json", "-rt1"}));
  EXPECT_EQ(attached.status, 0) << attached.err;
  // The name is relative because the shell changed into the folder first, and it begins with t1
  // because everything after -r was taken as the folder.
  EXPECT_EQ(nlohmann::json::parse(attached.out)["file"], "t1/a.txt");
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
  // Both runs get the files in the same order, so line i of the JSON output belongs to files[i].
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
    // The value stands at the end of its row, after a label and padding, so the tail of the row is
    // compared with the text from the JSON rows.
    EXPECT_EQ(head[1].substr(head[1].size() - total.size()), total);
    const std::string sheets = object["rows"]["29"];
    EXPECT_EQ(head[10].substr(head[10].size() - sheets.size()), sheets);
    if (object["rows"].contains("15")) {
      // This row is present for some texts only. It comes right under the fifteen grid rows, the
      // spot where LinesUnderTheGrid steps over a row that begins with !!.
      EXPECT_EQ(head[16], object["rows"]["15"]);
    }
  }
}

TEST(VeltomaCli, RealTextsInEveryEncodingGiveTheSameFigures) {
  const std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "no corpus of real texts at " << VELTOMA_CORPUS_DIR;
  std::vector<std::string> originals;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".txt") originals.push_back(entry.path().string());
  }
  ASSERT_FALSE(originals.empty());

  struct Copy {
    const char* encoding;  // as iconv names it
    const char* mark;      // the byte-order mark put before the text
    const char* reported;  // as --json names it
  };
  // iconv writes no byte-order mark for UTF-16LE and UTF-16BE, so the mark is put before the text
  // by hand. UTF-8 is tried with and without one; UTF-16 has to have it, as the program does not
  // detect it otherwise.
  const Copy copies[] = {{"UTF-8", "", "utf-8"},
                         {"UTF-8", "\xEF\xBB\xBF", "utf-8"},
                         {"UTF-16LE", "\xFF\xFE", "utf-16le"},
                         {"UTF-16BE", "\xFE\xFF", "utf-16be"}};
  for (const std::string& original : originals) {
    const std::string text = ReadFile(original);
    // The vector keeps each temporary file alive until the runs below have read it.
    std::vector<std::unique_ptr<TempFile>> files;
    std::vector<std::string> args = {"--json", original};
    for (const Copy& copy : copies) {
      files.push_back(std::make_unique<TempFile>(std::string(copy.mark, std::strlen(copy.mark)) +
                                                 Convert(text, "CP932", copy.encoding)));
      args.push_back(files.back()->path());
    }
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto objects = JsonLines(run);
    // Object 0 is the Shift_JIS original and object i + 1 is copies[i]. The originals are the
    // measure for the rest, so figures and shown rows must agree to the last digit.
    ASSERT_EQ(objects.size(), 1 + std::size(copies));
    EXPECT_EQ(objects[0]["encoding"], "shift_jis") << original;
    for (size_t i = 0; i < std::size(copies); ++i) {
      const std::string shows = original + " in " + copies[i].reported;
      EXPECT_EQ(objects[i + 1]["encoding"], copies[i].reported) << shows;
      EXPECT_EQ(objects[i + 1]["unmappable"], 0) << shows;
      EXPECT_EQ(objects[i + 1]["stats"], objects[0]["stats"]) << shows;
      EXPECT_EQ(objects[i + 1]["rows"], objects[0]["rows"]) << shows;
    }

    // --from=sjis reads the UTF-8 copy's bytes as the window does.
    const std::string utf8Copy = files[0]->path();
    const auto asShiftJis = JsonLines(RunCli({"--json", "--from=sjis", utf8Copy}));
    ASSERT_EQ(asShiftJis.size(), 1U);
    EXPECT_EQ(asShiftJis[0]["encoding"], "shift_jis");
    EXPECT_EQ(asShiftJis[0]["stats"], StatsOfAnalyzeFile(utf8Copy)) << original;
    // The wrong reading has to give other figures than the right one; if both agreed, the
    // comparison with AnalyzeFile would not show that --from=sjis had any effect.
    EXPECT_NE(asShiftJis[0]["stats"], objects[0]["stats"]) << original;
  }
}

TEST(VeltomaCli, CharactersWithoutAShiftJisFormCountAsGetaMarks) {
  // 𠮷 and 😀 lie outside Shift_JIS. Each counts as one 〓, however many bytes it takes, so the
  // second file, with 〓 typed in their places, must give equal stats.
  TempFile utf8("𠮷野家で😀を食べた。\n");
  TempFile shiftJis(ShiftJis("〓野家で〓を食べた。\n"));
  const CliRun run = RunCli({"--json", utf8.path(), shiftJis.path()});
  EXPECT_EQ(run.status, 0);
  const auto objects = JsonLines(run);
  ASSERT_EQ(objects.size(), 2U);
  EXPECT_EQ(objects[0]["encoding"], "utf-8");
  EXPECT_EQ(objects[0]["unmappable"], 2);
  EXPECT_EQ(objects[1]["unmappable"], 0);
  EXPECT_EQ(objects[0]["stats"], objects[1]["stats"]);
  EXPECT_EQ(run.err, "veltoma-cli: " + std::string(utf8.path()) +
                         ": 2 characters without a Shift_JIS form counted as U+3013 GETA MARK, "
                         "the first at line 1, column 1\n");

  TempFile later("ab\r\ncd😀\n");
  EXPECT_NE(RunCli({later.path()})
                .err.find("1 character without a Shift_JIS form counted as "
                          "U+3013 GETA MARK, the first at line 2, column 3\n"),
            std::string::npos);

  // The table tells the encoding in its last line, in the table's own encoding.
  const auto table = Lines(RunCli({utf8.path()}).out);
  // The sixteen lines of a one-file table and the line about the encoding, which is added after
  // the others.
  ASSERT_EQ(table.size(), 17U);
  EXPECT_EQ(table[16], "読み込んだ文字コード: UTF-8（Shift_JISにない2文字は〓として数えた）");
  const auto sjisTable = Lines(RunCli({"--encoding=sjis", utf8.path()}).out);
  ASSERT_EQ(sjisTable.size(), 17U);
  EXPECT_EQ(sjisTable[16], Convert(table[16], "UTF-8", "CP932"));
  EXPECT_EQ(Lines(RunCli({shiftJis.path()}).out).size(), 16U) << "no such line for Shift_JIS";
}

TEST(VeltomaCli, AUtf8MarkDecidesUtf8WhateverFollows) {
  // One stray byte early in a long UTF-8 text with its mark: the text is UTF-8, the byte a 〓.
  const std::string prose = Repeat("「朝の光が、窓から差し込んだ。」\n", 200);
  TempFile marked("\xEF\xBB\xBF" + prose + "ab\xFF" + prose);
  TempFile geta(ShiftJis(prose + "ab〓" + prose));
  const CliRun run = RunCli({"--json", marked.path(), geta.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto objects = JsonLines(run);
  ASSERT_EQ(objects.size(), 2U);
  EXPECT_EQ(objects[0]["encoding"], "utf-8");
  EXPECT_EQ(objects[0]["unmappable"], 1);
  EXPECT_EQ(objects[0]["stats"], objects[1]["stats"]);
  // Each line of the prose holds one sentence: 200 before the stray byte and 200 after it. Fewer
  // would mean that the byte had swallowed part of the text behind it.
  EXPECT_EQ(objects[0]["stats"]["sentences"], 400);
  EXPECT_EQ(run.err, "veltoma-cli: " + std::string(marked.path()) +
                         ": 1 character without a Shift_JIS form counted as U+3013 GETA MARK, "
                         "the first at line 201, column 3\n");
}

TEST(VeltomaCli, Utf16WithoutAMarkFailsAndSuggestsItsEncoding) {
  const std::string text = "「あい」\r\nabc\r\n";
  // The temporary file lives until the end of the whole expression, so it is still there while the
  // program reads it.
  const std::string sjisStats =
      nlohmann::json::parse(
          RunCli({"--json", TempFile(Convert(text, "UTF-8", "CP932")).path()}).out)["stats"]
          .dump();
  for (const char* encoding : {"utf-16le", "utf-16be"}) {
    // The letters and line breaks of the text have a zero byte in each UTF-16 unit, second in
    // little-endian and first in big-endian. Without a mark the run fails on them, but the message
    // can name the right one of the two encodings.
    TempFile file(Convert(text, "UTF-8", encoding));
    const CliRun run = RunCli({"--json", file.path()});
    EXPECT_EQ(run.status, 1) << encoding;
    EXPECT_EQ(nlohmann::json::parse(run.out)["result"], -4) << encoding;
    EXPECT_EQ(run.err, "veltoma-cli: " + std::string(file.path()) +
                           ": contains a NUL byte (UTF-16 without a byte-order mark? try --from=" +
                           encoding + ")\n");

    const CliRun named = RunCli({"--json", std::string("--from=") + encoding, file.path()});
    EXPECT_EQ(named.status, 0) << named.err;
    const auto object = nlohmann::json::parse(named.out);
    EXPECT_EQ(object["encoding"], encoding);
    // The encoding that the message suggested has to lead to the figures of the Shift_JIS text, so
    // following the advice works.
    EXPECT_EQ(object["stats"].dump(), sjisStats) << encoding;
  }

  // One NUL in a Shift_JIS text is no sign of UTF-16.
  TempFile nul(Convert(text, "UTF-8", "CP932") + '\0' +
               Convert(Repeat(text, 100), "UTF-8", "CP932"));
  // The result is the same failure, but the hint is left out: a single NUL among more than a
  // hundred repeats of the text does not look like UTF-16. In a file of just "a" and a NUL, as in
  // the test of the JSON lines, it does.
  const CliRun run = RunCli({"--json", nul.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "veltoma-cli: " + std::string(nul.path()) + ": contains a NUL byte\n");
}

TEST(VeltomaCli, StandardInputReadsAsTheFileDoes) {
  // Longer than the detection window, so that a pipe delivers it in many reads.
  const std::string prose = Repeat("「朝の光が、窓から差し込んだ。」\r\nabc 123\r\n", 3000);
  TempFile utf8(prose);
  TempFile shiftJis(Convert(prose, "UTF-8", "CP932"));
  TempFile utf16(Convert(prose, "UTF-8", "UTF-16"));  // with a mark
  for (const TempFile* file : {&utf8, &shiftJis, &utf16}) {
    // The run on the named file is the measure. Its file entry is replaced by "-" below, since the
    // name is the one thing in which the streams may differ.
    auto named = nlohmann::json::parse(RunCli({"--json", file->path()}).out);
    const CliRun redirected = RunCli({"--json", "-"}, file->path());
    const CliRun piped =
        RunShell("cat " + Quote(file->path()) + " | " + CliCommand({"--json", "-"}));
    EXPECT_EQ(redirected.status, 0) << redirected.err;
    EXPECT_EQ(piped.status, 0) << piped.err;
    named["file"] = "-";
    EXPECT_EQ(nlohmann::json::parse(redirected.out), named) << file->path();
    EXPECT_EQ(nlohmann::json::parse(piped.out), named) << file->path();
    // The tables can be compared as they are because a table for one input has no heading with its
    // name.
    EXPECT_EQ(RunCli({"-"}, file->path()).out, RunCli({file->path()}).out) << "the table too";
    // A FILE that is a pipe, as bash's <(...) names one, is read as a stream too.
    const CliRun substituted = RunShell(
        "bash -c " + Quote(CliCommand({"--json"}) + " <(cat " + Quote(file->path()) + ")"));
    EXPECT_EQ(substituted.status, 0) << substituted.err;
    auto streamed = nlohmann::json::parse(substituted.out);
    // The number after /dev/fd/ is chosen by bash, so just the prefix is checked before the name
    // is evened out. bash is called by name because a plain sh need not know <(...).
    EXPECT_EQ(streamed["file"].get<std::string>().rfind("/dev/fd/", 0), 0U) << substituted.out;
    streamed["file"] = "-";
    EXPECT_EQ(streamed, named) << file->path();
  }
}

TEST(VeltomaCli, OneStreamNamedTwiceIsAUsageError) {
  TempFile file(ShiftJis(Repeat("あい。\n", 5000)));
  const std::string fifo = TempDir() + "/twice-fifo";
  // mkfifo fails if the name exists, so what an earlier run may have left goes first.
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string cat = "cat " + Quote(file.path()) + " | ";
  struct Case {
    std::string command;
    int status;  // 2: refused before anything is read
  };
  // A pipe or device gives its data once, so a second name for it would find nothing left. It is
  // recognised under different spellings: /dev/stdin, /proc/self/fd/0 and - are one stream. The
  // last case is allowed: a regular file may be repeated, and /dev/null appears once beside the
  // pipe.
  const Case cases[] = {
      {cat + CliCommand({"--json", "-j4", "/dev/stdin", "-"}), 2},
      {cat + CliCommand({"--json", "/proc/self/fd/0", "/dev/stdin"}), 2},
      {CliCommand({"--json", fifo, "--", fifo}), 2},  // no writer: opening it would wait
      {CliCommand({"--json", "/dev/null", "/dev/null"}), 2},
      {cat + CliCommand({"--json", "-", file.path(), file.path(), "/dev/null"}), 0},
  };
  for (const Case& c : cases) {
    // If the run on the FIFO waited for a writer, timeout would end it with status 124, which
    // fails the check instead of hanging the test.
    const CliRun run = RunShell("timeout 20 " + c.command);
    EXPECT_EQ(run.status, c.status) << c.command << "\n" << run.err;
    if (c.status == 2) {
      EXPECT_TRUE(run.out.empty()) << c.command;
      EXPECT_NE(run.err.find("are the same pipe or device"), std::string::npos) << run.err;
    }
  }
  std::remove(fifo.c_str());
}

TEST(VeltomaCli, WhatCannotBeReadIsMinusTwoWithItsReason) {
  const std::string folder = TempDir();
  struct Case {
    std::string path;
    const char* reason;
  };
  // Two inputs fail when opened and one when first read. All give the result -2, and the message
  // tells the two stages apart.
  const Case cases[] = {
      {"/no/such/file.txt", "cannot open: No such file or directory"},
      {folder, "cannot open: Is a directory"},
      {"/proc/self/mem", "cannot read: Input/output error"},  // opens; its first read fails
  };
  for (const Case& c : cases) {
    const CliRun run = RunShell("timeout 30 " + CliCommand({"--json", c.path}) + " </dev/null");
    EXPECT_EQ(run.status, 1) << c.path;
    // The expected line is put together without escaping, so these paths must hold no quotes,
    // backslashes or control characters.
    const std::string line = R"({"file":")" + c.path + R"(","result":-2})";
    EXPECT_EQ(Lines(run.out), std::vector<std::string>{line});
    EXPECT_EQ(run.err, "veltoma-cli: " + c.path + ": " + c.reason + "\n");
  }
}

// The descriptor that holds the lease, and whether its holder was asked to give it back.
int leaseHolder = -1;
// A signal handler may portably write a variable of this type, and volatile makes the test read it
// anew after the run.
volatile std::sig_atomic_t leaseBroken = 0;

// This runs in the test's own process when another process opens the leased file. It keeps to
// fcntl and a plain store, which are allowed in a signal handler; returning the lease lets the
// waiting open go on.
void OnLeaseBreak(int /*signal*/) {
  fcntl(leaseHolder, F_SETLEASE, F_UNLCK);
  leaseBroken = 1;
}

TEST(VeltomaCli, AFileUnderALeaseIsReadOnceTheLeaseIsGivenBack) {
  TempFile file("abc\r\n");
  leaseHolder = open(file.path(), O_RDONLY);
  ASSERT_GE(leaseHolder, 0);
  struct sigaction onBreak {};
  struct sigaction before {};
  onBreak.sa_handler = OnLeaseBreak;
  // The signal arrives while the test waits for the program it started. SA_RESTART makes the
  // interrupted system call go on instead of failing with EINTR.
  onBreak.sa_flags = SA_RESTART;
  // The handler must be in place before the lease is taken, because SIGIO without one ends the
  // process. The old action is kept so that it can be put back.
  sigaction(SIGIO, &onBreak, &before);
  leaseBroken = 0;
  if (fcntl(leaseHolder, F_SETLEASE, F_WRLCK) != 0) {
    // errno is saved at once, since close and sigaction may change it before the message is built.
    const int why = errno;
    close(leaseHolder);
    sigaction(SIGIO, &before, nullptr);
    GTEST_SKIP() << "no write lease on the temporary folder: " << std::strerror(why);
  }

  const CliRun run = RunShell("timeout 60 " + CliCommand({"--json", file.path()}) + " </dev/null");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["stats"]["latin"], 3);
  // Without this the test would also pass if the program had never met the lease, for example
  // because it had already been lost.
  EXPECT_EQ(leaseBroken, 1) << "the open met the lease";
  // Closing the descriptor ends whatever lease is left, so no further SIGIO can come once the old
  // action is restored.
  close(leaseHolder);
  sigaction(SIGIO, &before, nullptr);
}

TEST(VeltomaCli, NamesNeverReachTheTerminalRaw) {
  TempFile hostile("abc", "a\033]0;owned\007b.txt");
  // The literal is split because \x9B31 would be read as one long escape. C2 9B is U+009B in
  // UTF-8, which some terminals take as the short form of ESC [, so it is as active as the escape
  // byte in the other names.
  TempFile other("xyz",
                 "\xC2\x9B"
                 "31m.txt");
  const std::string missing = TempDir() + "/x\033[31m.txt";
  for (const bool json : {false, true}) {
    std::vector<std::string> args = {hostile.path(), other.path(), missing};
    if (json) args.insert(args.begin(), "--json");
    const CliRun run = RunCli(args);
    // The missing file makes the status 1. It is there so that a name with an escape in it passes
    // through an error message as well as through headings and JSON.
    EXPECT_EQ(run.status, 1);
    for (const std::string* text : {&run.out, &run.err}) {
      EXPECT_EQ(text->find_first_of("\033\007"), std::string::npos) << *text;
      EXPECT_EQ(text->find("\xC2\x9B"), std::string::npos) << *text;
    }
    // The name is shown in shell quoting, with the control byte as $'\033' between the quoted
    // parts, so that it can be pasted back into a shell and still means the same file.
    EXPECT_EQ(run.err, "veltoma-cli: '" + TempDir() +
                           "/x'$'\\033''[31m.txt': cannot open: " + "No such file or directory\n");
    if (!json) {
      const auto lines = Lines(run.out);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0], "'" + TempDir() + "/a'$'\\033'']0;owned'$'\\a''b.txt'");
    } else {
      // Parsing undoes the JSON escapes, so the exact name comes back although the raw output
      // holds no control byte.
      EXPECT_EQ(JsonLines(run)[0]["file"], hostile.path()) << "JSON escapes it and keeps it";
    }
  }
}

TEST(VeltomaCli, NamesInShiftJisTablesAndPageTitles) {
  // The headers of a Shift_JIS table are Shift_JIS too; what has no form there is escaped.
  TempFile kana("abc", "ソ.txt");
  TempFile accent("abc", "é.txt");
  const std::vector<std::string> lines =
      Lines(RunCli({"--encoding=sjis", kana.path(), accent.path()}).out);
  // ソ is 83 5C in Shift_JIS, and 5C is also the backslash. The name is therefore shown in quotes
  // but with its two bytes unbroken.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "'" + TempDir() + "/" + Hex("83 5C") + ".txt'"),
            lines.end());
  // é has no form in Shift_JIS, so its UTF-8 bytes C3 A9 appear as the octal escapes 303 and 251.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "'" + TempDir() + "/'$'\\303\\251''.txt'"),
            lines.end());

  // A control of writing direction or a line separator in a name never reaches the page raw.
  TempFile turned("abc", "a\u202Eb\u2028c\u061C.txt");
  const std::string page = TempDir() + "/turned.html";
  ASSERT_EQ(RunCli({"--manuscript=" + page, turned.path()}).status, 0);
  // The title holds the file name without its folder, and each of the three invisible characters
  // has become one U+FFFD, while the letters around them stay.
  EXPECT_NE(ReadFile(page).find("<title>a\uFFFDb\uFFFDc\uFFFD.txt（原稿用紙）</title>"),
            std::string::npos);
  std::remove(page.c_str());
}

TEST(VeltomaCli, ANameInShiftJisRoundTripsThroughItsBytes) {
  TempFile file("abc", Hex("82 A0 82 A2 2E 74 78 74"));  // あい.txt in Shift_JIS
  const auto object = nlohmann::json::parse(RunCli({"--json", file.path()}).out);
  // A byte 82 cannot begin a character in UTF-8, so the file entry cannot carry this name
  // unchanged. The extra entry gives its bytes in base64.
  ASSERT_TRUE(object.contains("file_bytes"));
  const std::string name = FromBase64(object["file_bytes"]);
  EXPECT_EQ(name, file.path());
  // The decoded bytes are used as an argument again: a script can get from the JSON back to the
  // file.
  const auto again = nlohmann::json::parse(RunCli({"--json", name}).out);
  EXPECT_EQ(again["stats"]["latin"], 3);

  TempFile utf8("abc", "あい.txt");
  EXPECT_FALSE(nlohmann::json::parse(RunCli({"--json", utf8.path()}).out).contains("file_bytes"))
      << "a name in UTF-8 is readable as it is";
}

TEST(VeltomaCli, AFailedWriteToStandardOutputIsTold) {
  TempFile file("abc");
  const std::vector<std::string> cases[] = {
      {file.path()}, {"--json", file.path()}, {"--help"}, {"--version"}};
  for (const auto& args : cases) {
    // /dev/full accepts being opened and fails each write with ENOSPC. Output is often buffered,
    // so the error may first show when it is flushed at the end; the status has to reflect it even
    // for --help and --version.
    const CliRun run = RunCli(args, "/dev/null", "/dev/full");
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.err, "veltoma-cli: write error: No space left on device\n") << args[0];
  }
}

TEST(VeltomaCli, PlacesOfLoneBracketsInJsonAndTable) {
  struct BracketCase {
    const char* what;
    std::string text;  // Shift_JIS bytes
    const char* unopened;
    const char* unclosed;
    std::vector<std::string> shown;  // the lines of the table after the sheets used
  };
  const BracketCase cases[] = {
      {"balanced, nested", ShiftJis("「あ「い」う」\n「え」"), "[]", "[]", {}},
      {"」「 with a depth of 0",
       ShiftJis("」「"),
       "[[1,1]]",
       "[[1,2]]",
       {"対応する「のない」: 1箇所", "  1行1字目 」", "対応する」のない「: 1箇所",
        "  1行2字目 「"}},
      {"surplus closers",
       ShiftJis("あ」」\n「い」」"),
       "[[1,2],[1,3],[2,4]]",
       "[]",
       {"対応する「のない」: 3箇所", "  1行2字目 」", "  1行3字目 」", "  2行4字目 」"}},
      {"openers never closed, the inner one closed",
       ShiftJis("「あ\n　「い「う」"),
       "[]",
       "[[1,1],[2,2]]",
       {"対応する」のない「: 2箇所", "  1行1字目 「", "  2行2字目 「"}},
      {"at line starts and after ideographic spaces",
       ShiftJis("「\n」\n　」\n　　｢\r\n"),
       "[[3,2]]",
       "[[4,3]]",
       {"対応する「のない」: 1箇所", "  3行2字目 」", "対応する」のない「: 1箇所", "  4行3字目 ｢"}},
      {"every character one column: spaces, digits, a tab, half-width ones",
       ShiftJis("1234 ｱ\t｣"),
       "[[1,8]]",
       "[]",
       {"対応する「のない」: 1箇所", "  1行8字目 ｣"}},
      {"a 0x0A that is a trail byte breaks no line",
       Hex("82 0A 81 76"),
       "[[1,2]]",
       "[]",
       {"対応する「のない」: 1箇所", "  1行2字目 」"}},
      {"an opener any closer closes", ShiftJis("｢あ」「い｣"), "[]", "[]", {}},
  };
  for (const BracketCase& c : cases) {
    TempFile file(c.text);
    const CliRun json = RunCli({"--json", file.path()});
    ASSERT_EQ(json.status, 0) << c.what << ": " << json.err;
    const auto object = nlohmann::ordered_json::parse(json.out);
    EXPECT_EQ(object["brackets"]["unopened"].dump(), c.unopened) << c.what;
    EXPECT_EQ(object["brackets"]["unclosed"].dump(), c.unclosed) << c.what;

    const CliRun table = RunCli({file.path()});
    ASSERT_EQ(table.status, 0) << c.what;
    const std::vector<std::string> under = LinesUnderTheGrid(table.out);
    // The sheets line is always expected first, and the check must stop here if it is missing,
    // since the next line steps past it with begin() + 1.
    ASSERT_FALSE(under.empty()) << c.what;
    EXPECT_EQ(std::vector<std::string>(under.begin() + 1, under.end()), c.shown) << c.what;
  }
}

TEST(VeltomaCli, TheFirstTenPlacesThenTheRestCounted) {
  TempFile file(ShiftJis("「" + Repeat("」", 13) + "\n" + Repeat("「", 11)));
  const CliRun table = RunCli({file.path()});
  const std::vector<std::string> under = LinesUnderTheGrid(table.out);
  // One line of sheets, then for each of the two lists a heading, ten places and the count of the
  // rest.
  ASSERT_EQ(under.size(), 1U + 12 + 12);
  EXPECT_EQ(under[1], "対応する「のない」: 12箇所");
  // The first line has 「 at column 1 and 」 at columns 2 to 14. The one at 2 has a partner, so the
  // lone ones run from 3 to 14, twelve in number, and the tenth shown is at 12.
  EXPECT_EQ(under[2], "  1行3字目 」") << "the first 」 closes the 「";
  EXPECT_EQ(under[11], "  1行12字目 」");
  EXPECT_EQ(under[12], "  ほか 2 箇所");
  EXPECT_EQ(under[13], "対応する」のない「: 11箇所");
  EXPECT_EQ(under[23], "  2行10字目 「");
  EXPECT_EQ(under[24], "  ほか 1 箇所");

  const auto object = nlohmann::json::parse(RunCli({"--json", file.path()}).out);
  EXPECT_EQ(object["brackets"]["unopened"].size(), 12U) << "JSON lists every place";
  EXPECT_EQ(object["brackets"]["unclosed"].back().dump(), "[2,11]");

  // As Shift_JIS, the same lines in the window's own bytes.
  const CliRun sjis = RunCli({"--encoding=sjis", file.path()});
  const std::vector<std::string> sjisLines = Lines(sjis.out);
  // The position is counted from the end here: the 25 lines that were checked above are the last
  // of the table, so size - 25 is the sheets line and size - 13 the count that closes the first
  // list.
  ASSERT_GE(sjisLines.size(), 25U);
  EXPECT_EQ(sjisLines[sjisLines.size() - 25], ShiftJis("原稿用紙の使用枚数: 1枚 (2行)"));
  EXPECT_EQ(sjisLines[sjisLines.size() - 13], ShiftJis("  ほか 2 箇所"));
  EXPECT_EQ(sjisLines.back(), ShiftJis("  ほか 1 箇所"));

  // The 「 shown are the bottom of the stack at the end: after it shrank below ten and grew again,
  // the places closed since are gone from the table as from JSON.
  TempFile deep(ShiftJis(Repeat("「", 12) + "\n" + Repeat("」", 5) + Repeat("「", 4)));
  const auto deepJson = nlohmann::json::parse(RunCli({"--json", deep.path()}).out);
  EXPECT_EQ(deepJson["brackets"]["unclosed"].dump(),
            "[[1,1],[1,2],[1,3],[1,4],[1,5],[1,6],[1,7],[2,6],[2,7],[2,8],[2,9]]");
  const std::vector<std::string> deepUnder = LinesUnderTheGrid(RunCli({deep.path()}).out);
  ASSERT_EQ(deepUnder.size(), 1U + 12);
  EXPECT_EQ(deepUnder[1], "対応する」のない「: 11箇所");
  EXPECT_EQ(deepUnder[7], "  1行6字目 「");
  EXPECT_EQ(deepUnder[8], "  1行7字目 「");
  EXPECT_EQ(deepUnder[9], "  2行6字目 「");
  EXPECT_EQ(deepUnder[11], "  2行8字目 「");
  EXPECT_EQ(deepUnder[12], "  ほか 1 箇所");
}

TEST(VeltomaCli, LinesAndSheetsOfManuscriptPaper) {
  struct SheetCase {
    std::string text;
    int lines;
    int sheets;
  };
  const SheetCase cases[] = {
      {"", 1, 1},
      {ShiftJis("「") + Repeat(ShiftJis("あ"), 19) + ShiftJis("。」"), 1, 1},
      {Repeat("\n", 19), 20, 1},
      {Repeat("\n", 20), 21, 2},
      {Repeat(ShiftJis("あ"), 801), 41, 3},
  };
  for (const SheetCase& c : cases) {
    TempFile file(c.text);
    const auto object = nlohmann::ordered_json::parse(RunCli({"--json", file.path()}).out);
    EXPECT_EQ(object["manuscript"].dump(), "{\"lines\":" + std::to_string(c.lines) +
                                               ",\"sheets\":" + std::to_string(c.sheets) + "}")
        << c.lines;
    const std::vector<std::string> under = LinesUnderTheGrid(RunCli({file.path()}).out);
    ASSERT_EQ(under.size(), 1U) << "no bracket lines for a text without brackets";
    EXPECT_EQ(under[0], "原稿用紙の使用枚数: " + std::to_string(c.sheets) + "枚 (" +
                            std::to_string(c.lines) + "行)");
  }
  // The figures follow the rows and come before anything else.
  TempFile file("abc");
  // Key order matters in this check, so the object is read with ordered_json; the plain json type
  // would sort the keys and put brackets first.
  const auto object = nlohmann::ordered_json::parse(RunCli({"--json", file.path()}).out);
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  const auto rows = std::find(keys.begin(), keys.end(), "rows");
  ASSERT_LT(rows + 2, keys.end());
  EXPECT_EQ(rows[1], "manuscript");
  EXPECT_EQ(rows[2], "brackets");
}

TEST(VeltomaCli, PlacesOfLoneBracketsInRealTexts) {
  const std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "no corpus of real texts at " << VELTOMA_CORPUS_DIR;
  int lone = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    const std::string path = entry.path().string();
    const auto object = nlohmann::json::parse(RunCli({"--json", path}).out);
    const auto& brackets = object["brackets"];
    // An opener raises the depth and a closer lowers it. Matched pairs cancel out, which leaves
    // the lone openers less the lone closers; for two unclosed and five unopened that is -3.
    EXPECT_EQ(static_cast<int>(brackets["unclosed"].size()) -
                  static_cast<int>(brackets["unopened"].size()),
              object["stats"]["bracketDepth"])
        << path;

    // Each place is that of a bracket of its kind, the places in text order; the table shows
    // the sheets, then each list that is not empty with its first ten places and brackets.
    const auto lines = CharactersByLine(ReadFile(path));
    // The first of each pair is the bracket in the file's Shift_JIS bytes, for finding its kind,
    // and the second the same bracket in UTF-8, as the table prints it.
    const std::vector<std::pair<std::string, std::string>> closers = {{ShiftJis("」"), "」"},
                                                                      {ShiftJis("｣"), "｣"}};
    const std::vector<std::pair<std::string, std::string>> openers = {{ShiftJis("「"), "「"},
                                                                      {ShiftJis("｢"), "｢"}};
    // The expected block is built from the JSON of the same file, so the two forms of output are
    // held against each other.
    std::vector<std::string> shown = {
        "原稿用紙の使用枚数: " + std::to_string(object["manuscript"]["sheets"].get<int>()) +
        "枚 (" + std::to_string(object["manuscript"]["lines"].get<int>()) + "行)"};
    for (const char* list : {"unopened", "unclosed"}) {
      const bool unopened = std::string(list) == "unopened";
      const auto& kinds = unopened ? closers : openers;
      const auto& places = brackets[list];
      if (!places.empty()) {
        shown.push_back(std::string(unopened ? "対応する「のない」: " : "対応する」のない「: ") +
                        std::to_string(places.size()) + "箇所");
      }
      std::vector<std::pair<int, int>> sorted;
      for (const auto& place : places) {
        const int line = place[0];
        const int column = place[1];
        sorted.emplace_back(line, column);
        // These checks stop the test before a place outside the text is used as an index two lines
        // further on.
        ASSERT_LE(line, static_cast<int>(lines.size())) << path;
        ASSERT_LE(column, static_cast<int>(lines[line - 1].size())) << path;
        const std::string& character = lines[line - 1][column - 1];
        const auto kind = std::find_if(kinds.begin(), kinds.end(),
                                       [&](const auto& k) { return k.first == character; });
        ASSERT_NE(kind, kinds.end()) << path << ": " << list << " " << line << ":" << column;
        // sorted already contains the current place, so the places numbered 1 to 10 are shown and
        // the eleventh is the first to be left to the count.
        if (sorted.size() <= 10) {
          shown.push_back("  " + std::to_string(line) + "行" + std::to_string(column) + "字目 " +
                          kind->second);
        }
      }
      if (places.size() > 10)
        shown.push_back("  ほか " + std::to_string(places.size() - 10) + " 箇所");
      // Pairs compare by line first and by column within a line, which is the order of the text.
      EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end())) << path << ": " << list;
      lone += static_cast<int>(sorted.size());
    }
    EXPECT_EQ(LinesUnderTheGrid(RunCli({path}).out), shown) << path;
  }
  // Guards against a corpus in which every list is empty, where the loop above would have checked
  // no place at all.
  EXPECT_GT(lone, 0) << "the corpus has a text whose brackets do not balance";
}

TEST(VeltomaCli, TheManuscriptPageAndItsFailures) {
  // The text brings together what the page must treat specially: the HTML characters <, & and >, a
  // tab, the code 81 AD that stands for no character, and a number of several digits at the start
  // of a line.
  TempFile text(ShiftJis("「あ<&>\t") + Hex("81 AD") + ShiftJis("\n2024年。"));
  const std::string page = TempDir() + "/page.html";
  std::remove(page.c_str());

  const CliRun run = RunCli({"--manuscript=" + page, text.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  // The page is an addition to the normal output and does not replace it.
  EXPECT_FALSE(LinesUnderTheGrid(run.out).empty()) << "the table is printed as well";
  const std::string html = ReadFile(page);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0U);
  EXPECT_NE(html.find("<title>" + std::filesystem::path(text.path()).filename().string()),
            std::string::npos);
  EXPECT_NE(html.find(R"(<span class="cell">「</span><span class="cell">あ</span>)"
                      R"(<span class="cell">&lt;</span><span class="cell">&amp;</span>)"
                      R"(<span class="cell">&gt;</span><span class="cell">␉</span>)"
                      R"(<span class="cell">〓</span><span class="cell"></span>)"),
            std::string::npos)
      << "escaped, a control picture, 〓 for a code that is no character, empty cells after";
  EXPECT_NE(html.find(R"(<div class="line"><span class="cell"></span>)"
                      R"(<span class="cell digits">2024</span><span class="cell">年</span>)"),
            std::string::npos)
      << "the blank first cell after a line break, the digits in one cell";

  struct FailureCase {
    const char* what;
    std::vector<std::string> args;
    std::string err;  // the start of the message
    bool tablePrinted;
  };
  TempFile withNul(std::string("ab") + '\0');
  // In the first two cases the text itself is good, so the table is still printed and the page
  // alone fails. In the last two there are no figures to print, and no page may appear either.
  // Each case ends with status 1.
  const FailureCase failures[] = {
      {"no such folder",
       {"--manuscript=/no/such/folder/p.html", text.path()},
       "veltoma-cli: /no/such/folder/p.html: cannot create the page: No such file or directory",
       true},
      {"a device that cannot be written",
       {"--manuscript=/dev/full", text.path()},
       "veltoma-cli: /dev/full: cannot write the page: No space left on device",
       true},
      {"a text that cannot be counted",
       {"--manuscript=" + page, withNul.path()},
       "veltoma-cli: " + std::string(withNul.path()) + ": contains a NUL byte",
       false},
      {"a text that cannot be opened",
       {"--manuscript=" + page, "/no/such/text.txt"},
       "veltoma-cli: /no/such/text.txt: cannot open",
       false},
  };
  for (const FailureCase& c : failures) {
    // The page of the good run, or of an earlier case, must be gone first, or the check that no
    // page exists would find that one.
    std::remove(page.c_str());
    const std::string before = ReadFile(text.path());
    const CliRun failed = RunCli(c.args);
    EXPECT_EQ(failed.status, 1) << c.what;
    EXPECT_EQ(failed.err.rfind(c.err, 0), 0U) << c.what << ": " << failed.err;
    EXPECT_EQ(!LinesUnderTheGrid(failed.out).empty(), c.tablePrinted) << c.what;
    EXPECT_FALSE(std::filesystem::exists(page)) << c.what << ": no partial page is left";
    EXPECT_EQ(ReadFile(text.path()), before) << c.what;
  }
}

// The names of the entries of folder, sorted.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // The order of directory entries is not specified, so they are sorted to be compared with a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(VeltomaCli, APageThatWouldOverwriteItsTextIsRefusedBeforeAnythingIsRead) {
  const std::string folder = TempDir() + "/own-page";
  std::filesystem::create_directories(folder);
  const std::string text = folder + "/r.txt";
  const std::string bytes = ShiftJis("「あい。」\n");
  const std::string cli = CliCommand({});
  // The page and the text are one file under different names: as a path, as redirected standard
  // input, or through /dev/stdin and /proc. Comparing the spellings would not be enough to notice
  // it. The paths are pasted in without quotes, so the folder's name must hold no spaces or shell
  // characters.
  const std::string commands[] = {
      cli + " --json --manuscript=" + text + " - <" + text,
      cli + " --manuscript=" + text + " " + text,
      cli + " --manuscript=/dev/stdin - <" + text,
      cli + " --manuscript=/proc/self/fd/0 - <" + text,
      cli + " --manuscript=/dev/stdin " + text + " <" + text,
      "cat " + text + " | " + cli + " --manuscript=/dev/stdin -",  // the pipe: no wait on it
  };
  for (const std::string& command : commands) {
    // The text is written anew for each command, so damage by one cannot affect the next. The
    // stream is a temporary and is closed at the end of the statement, before the program starts.
    std::ofstream(text, std::ios::binary) << bytes;
    const CliRun run = RunShell("timeout 30 " + command);
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_EQ(run.out, "") << command;
    EXPECT_NE(run.err.find(": the page would overwrite the text itself\n"), std::string::npos)
        << command << ": " << run.err;
    // The refusal has to come before the page is opened for writing, because opening would already
    // have emptied the text.
    EXPECT_EQ(ReadFile(text), bytes) << command;
  }
}

TEST(VeltomaCli, APageIsWrittenWholeOrNotAtAll) {
  const std::string folder = TempDir() + "/whole-page";
  // Leftovers would make symlink fail and would show up among the entries that are compared below.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string target = folder + "/target.html";
  const std::string link = folder + "/link.html";
  const std::string oldPage = "the page of an earlier run";
  TempFile good(ShiftJis("「あい。」"));
  TempFile withNul(std::string("ab") + '\0');
  // The link's target is relative and is resolved from the folder of the link, so it leads to the
  // file beside it.
  ASSERT_EQ(symlink("target.html", link.c_str()), 0);
  // Listed in sorted order, as Entries returns them. A third name means that an unfinished page
  // was left behind.
  const std::vector<std::string> expected{"link.html", "target.html"};

  // A failed run leaves the page that was there, through a link too, and nothing beside it.
  for (const std::string& page : {target, link}) {
    std::ofstream(target, std::ios::binary) << oldPage;
    const CliRun run = RunCli({"--manuscript=" + page, withNul.path()});
    EXPECT_EQ(run.status, 1) << page;
    EXPECT_EQ(ReadFile(target), oldPage) << page;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Entries(folder), expected) << page;
  }
  // A good run through the link replaces the file it leads to; the link stays.
  EXPECT_EQ(RunCli({"--manuscript=" + link, good.path()}).status, 0);
  // Putting the new page in place under the link's own name would turn the link into a plain file;
  // it has to replace the file at the link's end.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(target).rfind("<!DOCTYPE html>", 0), 0U);
  EXPECT_EQ(Entries(folder), expected);

  // A run stopped by a signal while the text still comes in, from a FIFO: each signal that ends
  // the run unless caught (SIGPIPE and SIGXFSZ, ignored, make writes fail instead).
  const std::string fifo = TempDir() + "/page-fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                           SIGPROF, SIGXCPU, SIGSYS, SIGRTMIN, SIGRTMAX}) {
    std::ofstream(target, std::ios::binary) << oldPage;
    const pid_t child = fork();
    // The program is started with fork and execl, not through a shell, so child is its own
    // process: kill reaches it directly, and waitpid reports how it ended and not how a shell did.
    if (child == 0) {
      const rlimit noCore{0, 0};  // SIGQUIT and SIGSYS would leave a core file
      setrlimit(RLIMIT_CORE, &noCore);
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      execl(VELTOMA_CLI, VELTOMA_CLI, ("--manuscript=" + link).c_str(), fifo.c_str(),
            static_cast<char*>(nullptr));
      // Reached when execl fails. _exit leaves without running the exit handlers or flushing the
      // buffers that the child copied from the test process.
      _exit(127);
    }
    // Opening a FIFO for writing waits until someone opens it for reading, so from here on the
    // program is known to be at its text.
    const int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const std::string part = ShiftJis(Repeat("「あい。」\n", 2000));
    // 2000 lines of 11 bytes are 22,000 bytes, which a Linux pipe takes at its default size, so
    // the write does not wait for the reader. The writer stays open, and the program goes on
    // waiting for more text.
    EXPECT_EQ(write(writer, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    // Wait until the page has begun beside its target, then stop the run.
    for (int tries = 0; tries < 1000 && Entries(folder).size() < 3; ++tries) usleep(10000);
    // The third entry is the unfinished page. Its name is not fixed here, so it is recognised by
    // the number of entries; the wait above gives up after 1000 tries of 10 ms, about ten seconds.
    EXPECT_EQ(Entries(folder).size(), 3U) << "the page being written";
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    // The writer is closed after the program has ended. Closed sooner, it would give the program
    // the end of its text, and the run could finish the page before the signal.
    close(writer);
    // The program must clean up and still end by the signal itself, so that whoever started it
    // sees the signal and not an ordinary exit status.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
    // Through the link, the earlier page must be untouched, and the next line checks that the
    // unfinished one has been removed.
    EXPECT_EQ(ReadFile(target), oldPage) << signal;
    EXPECT_EQ(Entries(folder), expected) << signal;
  }
  unlink(fifo.c_str());
}

}  // namespace
