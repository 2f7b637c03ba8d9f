// Many files: the expansion of -r folders and the sums of --total.
#include "cli/corpus.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/cli_report.h"
#include "report/result_format.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder below the test's temporary folder.
std::string NewFolder(const std::string& name) {
  std::string path = TempDir() + "/" + name;
  // What an earlier run left behind would otherwise turn up as extra entries.
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

std::vector<std::string> Paths(const std::vector<CorpusEntry>& entries) {
  std::vector<std::string> paths;
  paths.reserve(entries.size());
  for (const CorpusEntry& entry : entries) paths.push_back(entry.path);
  return paths;
}

TEST(ExpandInputs, TextFilesBelowAFolderInByteOrderWithoutLinks) {
  const std::string root = NewFolder("tree");
  fs::create_directories(root + "/a-b");
  fs::create_directories(root + "/a/deep/er");
  // Six of these nine are taken: the ending counts in any case, and .txt alone is enough. Left out
  // are notes.md, txt without its dot and c.txt.bak, where .txt is not at the end.
  for (const char* name : {"a.txt", "a-b/z.TXT", "a/deep/er/x.Txt", "a/b.txt", "B.txt", "notes.md",
                           "txt", "a/.txt", "a/c.txt.bak"}) {
    Touch(root + "/" + name);
  }
  // Neither link is followed when met inside the folder, else a.txt and the files below a would
  // come twice. The folder named folder.txt is no text either, despite its ending.
  fs::create_symlink(root + "/a.txt", root + "/linked.txt");
  fs::create_directory_symlink(root + "/a", root + "/linked-folder");
  fs::create_directory(root + "/folder.txt");

  // Sorting folder by folder would put a before a-b, and so all files of a before a-b/z.TXT.
  // Comparing whole paths sets a-b/ and a.txt ahead of a/.
  const std::vector<std::string> expected = {root + "/B.txt",   root + "/a-b/z.TXT",
                                             root + "/a.txt",   root + "/a/.txt",
                                             root + "/a/b.txt", root + "/a/deep/er/x.Txt"};
  EXPECT_EQ(Paths(ExpandInputs({{root, true}})), expected)
      << "byte order of the whole path: - (2D) before . (2E) before / (2F), capitals first";
  EXPECT_EQ(Paths(ExpandInputs({{root + "/", true}}))[0], root + "/B.txt") << "no doubled /";

  // Mixed with files; a file after -r is itself; a linked folder named after -r is followed.
  const std::vector<std::string> mixed = Paths(ExpandInputs({{"one.txt", false},
                                                             {root + "/a/deep", true},
                                                             {root + "/notes.md", true},
                                                             {root + "/linked-folder/deep", true},
                                                             {"-", false}}));
  // The inputs keep the order they were given in; sorting is only within one folder. A file named
  // outright needs no .txt ending, as notes.md shows.
  const std::vector<std::string> expectedMixed = {"one.txt", root + "/a/deep/er/x.Txt",
                                                  root + "/notes.md",
                                                  root + "/linked-folder/deep/er/x.Txt", "-"};
  EXPECT_EQ(mixed, expectedMixed);
}

TEST(ExpandInputs, AFolderThatCannotBeReadIsAnEntryWithItsReason) {
  // A folder that is not there still gives one entry, which carries the error, so it can be
  // reported as a failure instead of vanishing from the list.
  const std::vector<CorpusEntry> missing = ExpandInputs({{TempDir() + "/no-such-folder", true}});
  ASSERT_EQ(missing.size(), 1U);
  EXPECT_EQ(missing[0].systemError, ENOENT);

  if (geteuid() == 0) GTEST_SKIP() << "running as root, which may read any folder";
  const std::string root = NewFolder("locked");
  fs::create_directory(root + "/closed");
  Touch(root + "/closed/hidden.txt");
  Touch(root + "/open.txt");
  chmod((root + "/closed").c_str(), 0);
  const std::vector<CorpusEntry> entries = ExpandInputs({{root, true}});
  // Opened again before the first ASSERT, which would leave the test at once: a closed folder with
  // a file in it would make remove_all in NewFolder fail on the next run.
  chmod((root + "/closed").c_str(), 0700);
  // The closed folder stands as an entry at its own sorted place, hidden.txt stays unknown, and
  // the reading goes on to open.txt.
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].path, root + "/closed");
  EXPECT_EQ(entries[0].systemError, EACCES);
  EXPECT_EQ(entries[1].path, root + "/open.txt");
  EXPECT_EQ(entries[1].systemError, 0);
}

// The totals of files with these tallies, all analysed.
CorpusTotals TotalsOf(const std::vector<TextStats>& files) {
  CorpusTotals totals;
  for (const TextStats& stats : files) {
    // The result is left at its default, which counts as a file analysed.
    FileReport report;
    report.stats = stats;
    AddToTotals(totals, report);
  }
  return totals;
}

TEST(TotalTallies, OneFileIsFormattedAsTheWindowFormatsIt) {
  // The values follow the order of the stats in the JSON, from total and hiragana to
  // bracketedSentences. In the second case 1 of 32 is 3.125% and 3 of 32 is 9.375%, both halfway
  // at two decimals, so a difference in rounding between the two ways of formatting would show.
  const TextStats cases[] = {
      {},                                            // nothing: no shares, no averages
      {32, 1, 3, 0, 0, 0, 5, 3, 19, 4, 2, 7, 1, 1},  // halfway shares, more openers
      {7, 7, 0, 0, 0, 0, 0, 0, 45, 0, -3, 0, 0, 0},  // no sentence, more closers
      {kTallyLimit, 1, 0, 0, 0, 0, 9, 7, kTallyLimit, 8, 0, 100, 2, 3},
  };
  for (const TextStats& stats : cases) {
    ResultGrid grid;
    InitResultGrid(grid);
    FormatResults(stats, grid);
    // Asked for in Shift_JIS so that the rows can be compared byte for byte with those of the
    // grid.
    const ResultRows rows = FormatRows(TotalTallies(TotalsOf({stats})), TextEncoding::ShiftJis);
    for (int r = 0; r < kLabelRows; ++r) {
      EXPECT_EQ(rows.values[r], RowText(grid, kValueRow + r))
          << "total " << stats.total << " row " << r;
    }
    EXPECT_EQ(rows.warning, RowText(grid, kWarningRow)) << "total " << stats.total;
  }
}

TEST(TotalTallies, SumsBeyondThirtyTwoBitsAndTheLinesOfEveryFile) {
  // One file's 2000000000 still fits in a signed 32-bit number, whose highest value is 2147483647;
  // the sum of three, 6000000000, does not.
  const TextStats big = {2000000000, 1000000000, 0, 0, 0, 0, 0, 1, 18, 0, 1, 0, 0, 0};
  const CorpusTotals totals = TotalsOf({big, big, big});
  EXPECT_EQ(totals.stats[0], 6000000000);
  const ResultRows rows = FormatRows(TotalTallies(totals), TextEncoding::ShiftJis);
  const std::array<std::string, kLabelRows>& values = rows.values;
  EXPECT_EQ(values[0], "6000000000");
  EXPECT_EQ(values[1], "3000000000 (50.00%)");
  EXPECT_EQ(values[6],
            "3 (\x95\xBD\x8B\xCF\x95\xB6\x92\xB7\x81\x46"
            "2000000000.00)")  // 平均文長：
      << "the average over the sums";
  // A file fills one line more than its manuscriptLines, here 18 + 1. Adding the one only after
  // summing would give 3 × 18 + 1 = 55.
  EXPECT_EQ(values[9].substr(0, 3), "57 ") << "three files of 19 lines each";
  EXPECT_NE(rows.warning.find('3'), std::string::npos) << "the depths summed";

  const std::string table = RenderTotalTable(totals, TableEncoding::Utf8);
  const std::vector<std::string> lines = Lines(table);
  // The warning about brackets is the eighteenth row, there because the depths add up to 3 and not
  // 0.
  ASSERT_EQ(lines.size(), 18U);
  EXPECT_EQ(lines[0], "合計");
  EXPECT_EQ(lines[1], "ファイル数: 3 (うち失敗 0)");
  EXPECT_EQ(lines[2], "全文字数（スペース,改行除く）:  6000000000");
  // A sheet holds 20 lines: 57 = 2 × 20 + 17.
  EXPECT_EQ(lines[11], "20×20原稿用紙における行数:      57 (原稿用紙2枚と17行)");
  EXPECT_EQ(lines[17], "!!鍵括弧が不正!!： <「> が <」> より3個多いです");
}

TEST(TotalTallies, FailedFilesAreCountedButNotSummed) {
  CorpusTotals totals = TotalsOf({{5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
  FileReport failed;
  failed.result = AnalyzeContainsNul;
  failed.stats.total = 99;  // partial tallies of a failed file are left out
  AddToTotals(totals, failed);
  // The failed file raises files and failed and nothing else, so its 99 is missing from total. The
  // lines are 1 although manuscriptLines is 0, as the text's first line is not in that tally, and
  // a sheet begun counts as a whole one.
  EXPECT_EQ(RenderTotalJson(totals),
            R"({"total":{"files":2,"failed":1,"stats":{"total":5,"hiragana":5,"katakana":0,)"
            R"("kanji":0,"latin":0,"digits":0,"commas":0,"sentences":0,"manuscriptLines":0,)"
            R"("lineBreaks":0,"bracketDepth":0,"bracketedChars":0,"bracketRegions":0,)"
            R"("bracketedSentences":0},"manuscript":{"lines":1,"sheets":1}}})")
      << "the failed file fills no lines";
}

}  // namespace
