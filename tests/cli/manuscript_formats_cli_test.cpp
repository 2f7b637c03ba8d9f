// --format as a script runs it: the figures of each format in JSON, in the table, in the sums,
// over the stripped text of --aozora, on real texts, and the usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/manuscript_formats.h"
#include "tests/analysis/format_reference.h"
#include "tests/cli/cli_run.h"
#include "tests/shift_jis.h"
#include "tests/test_files.h"

namespace {

nlohmann::ordered_json JsonOf(const CliRun& run) {
  return nlohmann::ordered_json::parse(Lines(run.out).at(0));
}

TEST(VeltomaCliFormats, ABadSpecIsAUsageErrorThatNamesIt) {
  TempFile file(ShiftJis("あ"));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--format=0x20", "0x20"},
      {"--format=20x0", "20x0"},
      {"--format=101x20", "101x20"},
      {"--format=20*20", "'20*20'"},
      {"--format=x20", "x20"},
      {"--format=20x20:word", "20x20:word"},
      {"--format=", "''"},
      {"--format=genko,,42x34", "''"},
      {"--format=genko,42x34,7", "7"},
  };
  for (const auto& [arg, named] : cases) {
    const CliRun run = RunCli({arg, "--json", file.path()});
    EXPECT_EQ(run.status, 2) << arg;
    EXPECT_EQ(run.out, "") << arg;
    EXPECT_NE(run.err.find("unknown format " + named + " "), std::string::npos) << run.err;
  }
}

TEST(VeltomaCliFormats, AFormatNamedAgainIsCountedOnceInItsFirstPlace) {
  TempFile file(ShiftJis("あい。\n"));
  // genko is 20x20:genko and 30x40 is 30x40:wp; 20x20 (the word processor's) is another.
  const CliRun run = RunCli(
      {"--json", "--format=30x40,20x20:genko,30x40:wp", "--format=genko,20x20,30x40", file.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto formats = JsonOf(run)["formats"];
  ASSERT_EQ(formats.size(), 3u) << formats.dump();
  EXPECT_EQ(formats[0]["format"], "30x40");
  EXPECT_EQ(formats[1]["format"], "20x20") << "as first written, not as genko";
  EXPECT_EQ(formats[1]["rule"], "genko");
  EXPECT_EQ(formats[2]["format"], "20x20");
  EXPECT_EQ(formats[2]["rule"], "wp");
  EXPECT_EQ(Lines(RunCli({"--format=genko,genko,20x20:genko", file.path()}).out).size(),
            Lines(RunCli({"--format=genko", file.path()}).out).size())
      << "the table shows it once";

  // A hundred distinct formats are counted; one more is a usage error, however many repeats.
  std::string hundred = "30x1:genko";
  for (int lines = 2; lines <= 100; ++lines) hundred += ",30x" + std::to_string(lines) + ":genko";
  std::vector<std::string> args = {"--json", "--format=" + hundred};
  for (int i = 0; i < 1000; ++i) args.push_back("--format=30x40:genko,30x7:genko");
  args.push_back(file.path());
  const CliRun counted = RunCli(args);
  ASSERT_EQ(counted.status, 0) << counted.err;
  EXPECT_EQ(JsonOf(counted)["formats"].size(), 100u);
  const CliRun refused = RunCli({"--format=" + hundred + ",1x1", file.path()});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.out.empty());
  EXPECT_NE(refused.err.find("more than 100 formats"), std::string::npos) << refused.err;
}

TEST(VeltomaCliFormats, EachFormatInJsonTableAndSums) {
  // Two half-width letters fill the 20th cell of the word processor's first line; the next
  // line is full and 。 hangs beyond it. The manuscript has one character more than a line.
  const std::string text = ShiftJis(Repeat("あ", 19) + "ab" + Repeat("あ", 20) + "。\nえ");
  TempFile file(text);
  const std::vector<std::string> formats = {"--format=genko,20x20", "--format=17x2:genko",
                                            "--format=040x001:wp"};
  std::vector<std::string> args = formats;
  args.insert(args.end(), {"--json", file.path()});
  const auto object = JsonOf(RunCli(args));
  EXPECT_EQ(object["formats"].dump(), R"([{"format":"genko","rule":"genko","lines":4,"pages":1},)"
                                      R"({"format":"20x20","rule":"wp","lines":3,"pages":1},)"
                                      R"({"format":"17x2","rule":"genko","lines":4,"pages":2},)"
                                      R"({"format":"40x1","rule":"wp","lines":2,"pages":2}])");
  EXPECT_EQ(object["formats"][0]["lines"], object["manuscript"]["lines"]);
  // Without --format there is no such key.
  EXPECT_FALSE(JsonOf(RunCli({"--json", file.path()})).contains("formats"));

  args = formats;
  args.push_back(file.path());
  const std::vector<std::string> lines = Lines(RunCli(args).out);
  const std::vector<std::string> want = {"20字×20行 原稿用紙: 1枚 (4行)",
                                         "20字×20行: 1ページ (3行)", "17字×2行 原稿用紙: 2枚 (4行)",
                                         "40字×1行: 2ページ (2行)"};
  ASSERT_GE(lines.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), want);

  // The sums add each file's lines and pages: each file begins a page.
  args = formats;
  args.insert(args.end(), {"--json", "--total", file.path(), file.path()});
  const auto total = nlohmann::ordered_json::parse(Lines(RunCli(args).out).at(2));
  EXPECT_EQ(total["total"]["formats"].dump(),
            R"([{"format":"genko","rule":"genko","lines":8,"pages":2},)"
            R"({"format":"20x20","rule":"wp","lines":6,"pages":2},)"
            R"({"format":"17x2","rule":"genko","lines":8,"pages":4},)"
            R"({"format":"40x1","rule":"wp","lines":4,"pages":4}])");
  args = formats;
  args.insert(args.end(), {"--total", file.path(), file.path()});
  const std::vector<std::string> sums = Lines(RunCli(args).out);
  EXPECT_EQ(sums.back(), "40字×1行: 4ページ (4行)");
  EXPECT_EQ(sums.end()[-4], "20字×20行 原稿用紙: 2枚 (8行)");
}

TEST(VeltomaCliFormats, AozoraCountsTheStrippedText) {
  // 20 characters of text and a reading of 10: one line once the reading is gone.
  TempFile file(ShiftJis(Repeat("漢", 20) + "《" + Repeat("か", 10) + "》"));
  const auto plain = JsonOf(RunCli({"--json", "--format=genko,10x10", file.path()}));
  const auto stripped = JsonOf(RunCli({"--json", "--aozora", "--format=genko,10x10", file.path()}));
  EXPECT_EQ(plain["formats"][0]["lines"], 2);
  EXPECT_EQ(stripped["formats"][0]["lines"], 1);
  EXPECT_EQ(stripped["formats"][1]["lines"], 2);
  EXPECT_EQ(stripped["formats"][0]["lines"], stripped["manuscript"]["lines"]);
}

// On every real text: genko is the manuscript count, and every format is what the reference
// gives, one character at a time, over the file's bytes.
TEST(VeltomaCliFormats, RealTextsAgreeWithTheManuscriptCountAndTheReference) {
  const std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "no corpus of real texts at " << VELTOMA_CORPUS_DIR;
  const std::string formatTexts = "genko,20x20,30x40,42x34,40x40:genko,1x1,100x100:genko";
  std::vector<ManuscriptFormat> formats;
  for (const char* formatText :
       {"genko", "20x20", "30x40", "42x34", "40x40:genko", "1x1", "100x100:genko"}) {
    formats.emplace_back();
    ASSERT_TRUE(ParseFormat(formatText, formats.back()));
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    ++files;
    const std::string path = entry.path().string();
    const CliRun run = RunCli({"--json", "--from=sjis", "--format=" + formatTexts, path});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto object = JsonOf(run);
    EXPECT_EQ(object["formats"][0]["lines"], object["manuscript"]["lines"]) << path;
    EXPECT_EQ(object["formats"][0]["pages"], object["manuscript"]["sheets"]) << path;
    const std::string bytes = ReadFile(path);
    for (size_t f = 0; f < formats.size(); ++f) {
      const FormatCount want = ReferenceFormatCount(bytes, formats[f]);
      EXPECT_EQ(object["formats"][f]["lines"], want.lines) << path << " " << f;
      EXPECT_EQ(object["formats"][f]["pages"], want.pages) << path << " " << f;
    }
    const auto stripped =
        JsonOf(RunCli({"--json", "--from=sjis", "--aozora", "--format=genko", path}));
    EXPECT_EQ(stripped["formats"][0]["lines"], stripped["manuscript"]["lines"]) << path;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
