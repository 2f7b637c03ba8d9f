// --check on the command line: its rules and limits, its JSON, its block under the table, its
// places in an Aozora Bunko file, its sums under --total, and the places of three rules in a
// real text, each checked by hand against the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/cli/cli_run.h"
#include "tests/shift_jis.h"
#include "tests/test_files.h"

namespace {

// The lines from 表記と作法 on.
std::vector<std::string> ChecksBlock(const std::string& out) {
  // Callers index into the result, so they check its size first: with no such heading in the
  // output, the block is empty.
  std::vector<std::string> lines = Lines(out);
  const auto first = std::find(lines.begin(), lines.end(), "表記と作法");
  return std::vector<std::string>(first, lines.end());
}

TEST(ChecksCli, BadRulesAndLimitsAreUsageErrors) {
  TempFile file(ShiftJis("あ。"));
  // In each case the option at fault stands last, since the loop takes args.back() as the one the
  // message has to name. A limit is refused not only for its value: --max-digits=3 is an error
  // without --check, and also when --check names only rules that it doesn't belong to.
  const std::vector<std::vector<std::string>> cases = {
      {"--check=bogus"},
      {"--check=indent,nope"},
      {"--check=indent,"},
      {"--check", "--max-digits=0"},
      {"--check", "--max-digits=101"},
      {"--check", "--max-digits=two"},
      {"--check", "--max-same-endings=0"},
      {"--check", "--max-same-endings=101"},
      {"--check", "--ending-length=0"},
      {"--check", "--ending-length=11"},
      {"--max-digits=3"},
      {"--check=indent", "--max-digits=3"},
      {"--check=long-numeral", "--ending-length=2"},
      {"--check=long-numeral", "--max-same-endings=2"},
  };
  for (std::vector<std::string> args : cases) {
    const std::string option = args.back();
    // The file itself can be read and analysed, so status 2 with empty standard output comes from
    // the options alone, before any report is written.
    args.push_back(file.path());
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 2) << option;
    EXPECT_EQ(run.out, "") << option;
    // The word the message must hold: for --check= the last rule in the list, else the option
    // without its value. So --check=indent,nope gives nope, --check=bogus gives bogus from
    // position 8, the length of --check=, and --max-digits=0 gives --max-digits.
    const std::string named =
        option.rfind("--check=", 0) == 0
            ? option.substr(option.rfind(',') == std::string::npos ? 8 : option.rfind(',') + 1)
            : option.substr(0, option.find('='));
    EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
  }
  // The outermost values still accepted, one step inside those refused above: 100 against 101, 1
  // against 0, 10 against 11. Both rules are named because each limit needs its own rule, and
  // --check given twice adds up.
  const CliRun bounds = RunCli({"--check=long-numeral", "--check=same-endings", "--max-digits=100",
                                "--max-same-endings=1", "--ending-length=10", file.path()});
  EXPECT_EQ(bounds.status, 0) << bounds.err;
  // The starts that stay unique.
  EXPECT_EQ(
      RunCli({"--c", "--max-d=3", "--max-sa=4", "--enc=utf-8", "--end=2", file.path()}).status, 0);
  // --max-s starts --max-sentence and --max-same-endings, --en --encoding and --ending-length.
  EXPECT_EQ(RunCli({"--style", "--max-s=3", file.path()}).status, 2);
  EXPECT_EQ(RunCli({"--en=utf-8", file.path()}).status, 2);
}

TEST(ChecksCli, JsonAndTable) {
  TempFile file(ShiftJis("あった。いった。うった。\n　「はい。」と言った！それは……だ―。\n"));
  const auto object = nlohmann::ordered_json::parse(RunCli({"--json", "--check", file.path()}).out);
  EXPECT_EQ(object["endings"].dump(), R"([["た",4],["―",1]])");
  EXPECT_EQ(object["checks"].dump(),
            R"({"indent":[[1,1]],"punct-before-close":[[2,5]],"space-after-mark":[[2,11]],)"
            R"("odd-ellipsis":[],"odd-dash":[[2,18]],"doubled-punct":[],"interpunct-run":[],)"
            R"("choonpu-run":[],"minus":[],"long-numeral":[],"same-endings":[[1,1,3,"た"]],)"
            R"("mixed-forms":[]})");
  // The rules named, in the table's order whatever the order named; no endings without theirs.
  const auto some = nlohmann::ordered_json::parse(
      RunCli({"--json", "--check=odd-dash", "--check=indent", file.path()}).out);
  EXPECT_EQ(some["checks"].dump(), R"({"indent":[[1,1]],"odd-dash":[[2,18]]})");
  EXPECT_FALSE(some.contains("endings"));

  // The run of three た is within a limit of 3, so it is no longer reported. A rule that was asked
  // for keeps its row even at 0, with no places below it.
  const std::vector<std::string> shown = {
      "表記と作法",
      "段落の字下げなし: 1箇所",
      "  1行1字目",
      "同じ文末の連続（3文を超える）: 0箇所",
  };
  EXPECT_EQ(
      ChecksBlock(RunCli({"--check=indent,same-endings", "--max-same-endings=3", file.path()}).out),
      shown);
  // Shift_JIS tables hold the same block.
  const CliRun sjis = RunCli({"--encoding=sjis", "--check=indent", file.path()});
  // ChecksBlock looks for the heading in UTF-8 and would find nothing here, so the bytes are
  // sought in the whole output.
  EXPECT_NE(sjis.out.find(ShiftJis("段落の字下げなし: 1箇所\n  1行1字目\n")), std::string::npos);
}

TEST(ChecksCli, TheTableShowsTenPlacesAndCountsTheRest) {
  TempFile file(Repeat(ShiftJis("あ…\n"), 13));
  const std::vector<std::string> block =
      ChecksBlock(RunCli({"--check=odd-ellipsis", file.path()}).out);
  // The heading, the row with the count, ten places and the row for the rest: 1 + 1 + 10 + 1. The
  // tenth place is therefore block[11], and 13 - 10 leaves the 3 in the last row.
  ASSERT_EQ(block.size(), 13U);
  EXPECT_EQ(block[1], "三点リーダーが奇数: 13箇所");
  EXPECT_EQ(block[11], "  10行2字目");
  EXPECT_EQ(block[12], "  ほか 3 箇所");
  const auto object =
      nlohmann::json::parse(RunCli({"--json", "--check=odd-ellipsis", file.path()}).out);
  // The cut at ten is for the table alone; the JSON lists every place.
  EXPECT_EQ(object["checks"]["odd-ellipsis"].size(), 13U);
}

TEST(ChecksCli, TotalsSumTheCounts) {
  TempFile one(ShiftJis("あ…\n"));
  TempFile two(ShiftJis("　い…。。\n"));
  const CliRun json =
      RunCli({"--json", "--total", "--check=odd-ellipsis,doubled-punct", one.path(), two.path()});
  const auto total = nlohmann::ordered_json::parse(Lines(json.out).back());
  // In the sums a rule holds a plain count where a file's own report holds a list of places. Each
  // file has one lone …, which makes 2, and 。。 is in the second only.
  EXPECT_EQ(total["total"]["checks"].dump(), R"({"odd-ellipsis":2,"doubled-punct":1})");
  const std::vector<std::string> table =
      Lines(RunCli({"--total", "--check=odd-ellipsis", one.path(), two.path()}).out);
  // Searched from the end, because a file's own table can carry the same heading, and the block of
  // sums comes last.
  const auto heading = std::find(table.rbegin(), table.rend(), "表記と作法");
  ASSERT_NE(heading, table.rend());
  // The iterator runs backwards, so heading - 1 is the row after the heading in the output.
  EXPECT_EQ(*(heading - 1), "三点リーダーが奇数: 2箇所");
}

TEST(ChecksCli, AozoraPlacesAreInTheFile) {
  // A header, then a line with a note and a reading before the faults.
  const std::string rule(55, '-');
  TempFile file(ShiftJis(rule + "\n注記\n" + rule + "\n［＃ここから２字下げ］東京《とうきょう》" +
                         "特許。」…\n底本：なにか\n"));
  for (const bool style : {false, true}) {
    std::vector<std::string> args = {"--json", "--aozora", "--check", file.path()};
    if (style) args.insert(args.begin(), "--style");  // both read the places from the filter
    const auto object = nlohmann::json::parse(RunCli(args).out);
    EXPECT_EQ(object["checks"]["punct-before-close"].dump(), "[[4,23]]") << style;
    EXPECT_EQ(object["checks"]["odd-ellipsis"].dump(), "[[4,25]]") << style;
    // The paragraph begins at 東, the first character after the note, not at the note's own ［ in
    // column 1.
    EXPECT_EQ(object["checks"]["indent"].dump(), "[[4,12]]") << style;
    if (style) {
      EXPECT_EQ(object["style"]["long_sentences"].dump(), "[]");
    }
  }
}

TEST(ChecksCli, AozoraPlacesInARealText) {
  const std::string path = CorpusPath("aozora-annotation-sample.txt");
  if (path.empty()) GTEST_SKIP() << "no corpus of real texts at " << VELTOMA_CORPUS_DIR;
  const auto object =
      nlohmann::json::parse(RunCli({"--json", "--aozora", "--style",
                                    "--check=punct-before-close,odd-ellipsis,indent", path})
                                .out);
  // Each place in the file is where the character its rule names stands.
  const std::vector<std::vector<std::string>> lines = CharactersByLine(ReadFile(path));
  // The character at a place, or "" when the place lies outside the file, so that a wrong place
  // fails the comparison below instead of reading past the end. The characters are the file's own
  // Shift_JIS bytes, hence ShiftJis() around what they are compared with.
  const auto at = [&](const nlohmann::json& place) -> std::string {
    const std::size_t line = place[0];
    const std::size_t column = place[1];
    if (line == 0 || line > lines.size() || column == 0 || column > lines[line - 1].size())
      return "";
    return lines[line - 1][column - 1];
  };
  const auto& checks = object["checks"];
  // Without a place found, the loop below would check nothing and still pass; the same holds for
  // the two other rules.
  ASSERT_GT(checks["punct-before-close"].size(), 0U);
  for (const auto& place : checks["punct-before-close"]) {
    const std::string c = at(place);
    EXPECT_TRUE(c == ShiftJis("。") || c == ShiftJis("、")) << place.dump();
  }
  ASSERT_GT(checks["odd-ellipsis"].size(), 0U);
  for (const auto& place : checks["odd-ellipsis"])
    EXPECT_EQ(at(place), ShiftJis("…")) << place.dump();
  ASSERT_GT(checks["indent"].size(), 0U);
  for (const auto& place : checks["indent"]) {
    const std::string c = at(place);
    // A paragraph reported as not indented must start with something other than the full-width
    // space. The test for empty is needed because "" also differs from that space.
    EXPECT_TRUE(!c.empty() && c != ShiftJis("　")) << place.dump();
  }
}

TEST(ChecksCli, ThreeRulesInARealText) {
  const std::string path = CorpusPath("dostoevsky-tsumi-to-batsu.txt");
  if (path.empty()) GTEST_SKIP() << "no corpus of real texts at " << VELTOMA_CORPUS_DIR;
  // The places are fixed numbers for this copy of the text: one line more at its top would turn
  // 2696 into 2697 and move all the others too.
  const auto object = nlohmann::json::parse(
      RunCli({"--json", "--check=punct-before-close,odd-ellipsis,odd-dash", path}).out);
  // 風であった。） 読み上げた。） そう言った。） 持ち上げた。）: 。 before ）, each in its line.
  EXPECT_EQ(object["checks"]["punct-before-close"].dump(),
            "[[2696,65],[2704,59],[2729,364],[3303,127]]");
  // じゃないか…これは: the one … alone among 2425 pairs and three runs of 38.
  EXPECT_EQ(object["checks"]["odd-ellipsis"].dump(), "[[680,237]]");
  // Every ― of the text stands in a pair.
  EXPECT_EQ(object["checks"]["odd-dash"].dump(), "[]");
}

}  // namespace
