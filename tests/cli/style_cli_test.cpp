// --style on the command line: its limits, its JSON, its block under the table, its places in an
// Aozora Bunko file, and its sums under --total.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/cli/cli_run.h"
#include "tests/shift_jis.h"
#include "tests/test_files.h"

namespace {

// The lines from the first that begins with 会話率 on.
std::vector<std::string> StyleBlock(const std::string& out) {
  // When no line begins this way, find_if gives end() and the block is empty, which JsonAndTable
  // relies on for a run without --style. The prefix is UTF-8, so a Shift_JIS table would not match
  // it.
  std::vector<std::string> lines = Lines(out);
  const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("会話率: ", 0) == 0;
  });
  return std::vector<std::string>(first, lines.end());
}

// Numbers one step outside each range, values that are no whole number, and a limit given without
// --style each end the run with status 2 and nothing on standard output.
TEST(StyleCli, BadLimitsAreUsageErrors) {
  TempFile file(ShiftJis("あ。"));
  const std::vector<std::vector<std::string>> cases = {
      {"--style", "--max-sentence=0"},   {"--style", "--max-sentence=100001"},
      {"--style", "--max-commas=-1"},    {"--style", "--max-commas=1001"},
      {"--style", "--max-kanji-run=0"},  {"--style", "--max-kanji-run=1001"},
      {"--style", "--max-sentence=ten"}, {"--style", "--max-sentence="},
      {"--style", "--max-commas=3x"},    {"--max-sentence=50"},
      {"--json", "--max-kanji-run=6"},
  };
  for (std::vector<std::string> args : cases) {
    // The option under test stands last in its case, so it is taken before the path is appended.
    const std::string option = args.back();
    args.push_back(file.path());
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 2) << option;
    EXPECT_EQ(run.out, "") << option;
    EXPECT_NE(run.err.find(option.substr(0, option.find('='))), std::string::npos) << run.err;
  }
  // The ends of the ranges themselves are accepted: 100000 and 1000 at the top, 0 commas at the
  // bottom.
  const CliRun bounds = RunCli(
      {"--style", "--max-sentence=100000", "--max-commas=0", "--max-kanji-run=1000", file.path()});
  EXPECT_EQ(bounds.status, 0) << bounds.err;
}

TEST(StyleCli, JsonAndTable) {
  // A dialogue line, a narration line, then twelve sentences each one long kanji run.
  TempFile file(ShiftJis("「雨だ」\n彼は空を見上げた。\n" + Repeat("漢字漢字漢字漢。", 12)));
  const auto object = nlohmann::ordered_json::parse(RunCli({"--json", "--style", file.path()}).out);
  // Each pair in runs is characters, then runs. Kanji: 雨, 彼, 空 and 見上 make 5 in 4, and the third
  // line adds 12 × 7 = 84 in 12, so 89 in 16. Those sentences take 8 columns with their 。, hence
  // 1, 9, 17 up to 89. The score comes from 109 characters in 14 sentences: -0.93 + 9.25 - 128.94
  // + 115.79 = -4.83.
  EXPECT_EQ(object["style"].dump(),
            R"({"dialogue_lines":1,"narration_lines":2,)"
            R"("runs":{"hiragana":[5,4],"katakana":[0,0],"kanji":[89,16],"latin":[0,0]},)"
            R"("readability":-4.83,"long_sentences":[],"comma_heavy":[],)"
            R"("kanji_runs":[[3,1],[3,9],[3,17],[3,25],[3,33],[3,41],[3,49],[3,57],[3,65],)"
            R"([3,73],[3,81],[3,89]],"limits":{"sentence":100,"commas":3,"kanji_run":6}})");

  // The table shows ten of the twelve places and counts the other two, while the JSON above lists
  // all twelve.
  const std::vector<std::string> shown = {
      "会話率: 33.33% (会話 1行 / 地の文 2行)",
      "読みやすさ: -4.83 (森岡: 文長 易しい, 漢字 難しい / 安本: 文長 短い, 漢字 多い)",
      "長い文（100字を超える）: 0箇所",
      "読点の多い文（3個を超える）: 0箇所",
      "長い漢字の連なり（6字を超える）: 12箇所",
      "  3行1字目",
      "  3行9字目",
      "  3行17字目",
      "  3行25字目",
      "  3行33字目",
      "  3行41字目",
      "  3行49字目",
      "  3行57字目",
      "  3行65字目",
      "  3行73字目",
      "  ほか 2 箇所"};
  EXPECT_EQ(StyleBlock(RunCli({"--style", file.path()}).out), shown);
  const CliRun sjis = RunCli({"--style", "--encoding=sjis", file.path()});
  EXPECT_EQ(Lines(sjis.out).back(), ShiftJis("  ほか 2 箇所"));

  // The limits as given; without --style the output has no trace of it.
  const auto limited =
      nlohmann::ordered_json::parse(RunCli({"--json", "--style", "--max-sentence=7",
                                            "--max-commas=0", "--max-kanji-run=7", file.path()})
                                        .out);
  // A sentence's length includes its 。: the twelve have 8 characters and exceed 7, 「雨だ」 with 4
  // does not. A run of exactly 7 kanji is not over a limit of 7, so the next list is empty.
  EXPECT_EQ(limited["style"]["long_sentences"].size(), 13U) << "彼は空を見上げた。 and the 12";
  EXPECT_EQ(limited["style"]["kanji_runs"].size(), 0U);
  EXPECT_EQ(limited["style"]["limits"].dump(), R"({"sentence":7,"commas":0,"kanji_run":7})");
  EXPECT_FALSE(nlohmann::json::parse(RunCli({"--json", file.path()}).out).contains("style"));
  EXPECT_EQ(StyleBlock(RunCli({file.path()}).out), std::vector<std::string>{});
}

// A heading without 。 gives no sentence and counts as neither dialogue nor narration, so the ratio
// is shown without a percentage and the score is null.
TEST(StyleCli, WithoutSentencesNoScore) {
  TempFile file(ShiftJis("第一章\n\n"));
  const auto object = nlohmann::json::parse(RunCli({"--json", "--style", file.path()}).out);
  EXPECT_TRUE(object["style"]["readability"].is_null());
  EXPECT_EQ(StyleBlock(RunCli({"--style", file.path()}).out)[0], "会話率: 会話 0行 / 地の文 0行");
  EXPECT_EQ(StyleBlock(RunCli({"--style", file.path()}).out)[1],
            "読みやすさ: 文がないため出せない");
}

TEST(StyleCli, AozoraPlacesAreInTheFile) {
  // A header, a note before the run and a reading inside it, which the run goes on across.
  const std::string rule(55, '-');
  TempFile file(ShiftJis(rule + "\n注記\n" + rule + "\n［＃ここから２字下げ］東京《とうきょう》" +
                         "特許許可局長の話。\n底本：なにか\n"));
  const auto object =
      nlohmann::json::parse(RunCli({"--json", "--style", "--aozora", file.path()}).out);
  EXPECT_EQ(object["style"]["kanji_runs"].dump(), "[[4,12]]");
  // The 8 kanji of that run and 話 make 9 in 2 runs; those of the header, the note and the 底本 line
  // are left out.
  EXPECT_EQ(object["style"]["runs"]["kanji"].dump(), "[9,2]");
  const auto plain =
      nlohmann::json::parse(RunCli({"--json", "--style", "--max-kanji-run=5", file.path()}).out);
  // Read as plain text, the reading splits the run. The 6 kanji after 》 start at column 21 and
  // need the limit of 5 to be listed.
  EXPECT_EQ(plain["style"]["kanji_runs"].dump(), "[[4,21]]") << "without --aozora: 特許許可局長";
}

TEST(StyleCli, AozoraPlacesInARealText) {
  const std::string path = CorpusPath("aozora-annotation-sample.txt");
  if (path.empty()) GTEST_SKIP() << "no corpus of real texts at " << VELTOMA_CORPUS_DIR;
  const auto object = nlohmann::json::parse(
      RunCli({"--json", "--style", "--aozora", "--max-kanji-run=2", "--max-sentence=20", path})
          .out);
  // Each place in the file is where a kanji, or a character that begins a sentence, stands.
  const std::vector<std::vector<std::string>> lines = CharactersByLine(ReadFile(path));
  // Places count lines and columns from 1, the vectors from 0. The character returned is in the
  // file's own Shift_JIS bytes.
  const auto at = [&](const nlohmann::json& place) {
    const std::size_t line = place[0];
    const std::size_t column = place[1];
    EXPECT_LE(line, lines.size());
    EXPECT_LE(column, lines[line - 1].size());
    return lines[line - 1][column - 1];
  };
  const auto& runs = object["style"]["kanji_runs"];
  ASSERT_GT(runs.size(), 0U);
  for (const auto& place : runs) {
    const std::string c = at(place);
    // Shift_JIS kanji take two bytes, the first of them 0x88 or higher; kana and punctuation have
    // lower lead bytes.
    EXPECT_TRUE(c.size() == 2 && static_cast<unsigned char>(c[0]) >= 0x88) << place.dump();
  }
  const auto& sentences = object["style"]["long_sentences"];
  ASSERT_GT(sentences.size(), 0U);
  for (const auto& place : sentences) {
    const std::string c = at(place);
    EXPECT_TRUE(c != ShiftJis("、") && c != ShiftJis("。") && c != " " && c != ShiftJis("　"))
        << place.dump();
  }
}

TEST(StyleCli, TotalsSumTheCountsAndScoreTheSums) {
  TempFile one(ShiftJis("「雨だ」\nあい、うえ。\n"));
  TempFile two(ShiftJis("漢字カナ。\n"));
  const std::vector<std::string> lines =
      Lines(RunCli({"--json", "--style", "--total", one.path(), two.path()}).out);
  ASSERT_EQ(lines.size(), 3U);
  // Sums: 15 characters, 3 sentences, 1 comma; hiragana 5 in 3, kanji 3 in 2, katakana 2 in 1.
  const double score = -0.12 * (15.0 / 3) + 7.4 * (5.0 / 3) - 23.18 * (3.0 / 2) - 5.4 * (2.0 / 1) -
                       4.67 * (1.0 / 3) + 115.79;
  const auto total = nlohmann::json::parse(lines[2])["total"];
  EXPECT_EQ(total["stats"]["total"], 15);
  EXPECT_EQ(total["style"]["dialogue_lines"], 1);
  EXPECT_EQ(total["style"]["narration_lines"], 2);
  // This parser sorts keys by name, which puts kanji before katakana, unlike the ordered_json dump
  // in JsonAndTable.
  EXPECT_EQ(total["style"]["runs"].dump(),
            R"({"hiragana":[5,3],"kanji":[3,2],"katakana":[2,1],"latin":[0,0]})");
  // The printed score is rounded to two decimals, so it may differ from the exact one by up to
  // half a hundredth.
  EXPECT_NEAR(total["style"]["readability"].get<double>(), score, 0.005);
  EXPECT_FALSE(total["style"].contains("limits"));

  const std::vector<std::string> table =
      StyleBlock(RunCli({"--style", "--total", one.path(), two.path()}).out);
  ASSERT_GE(table.size(), 2U);
  // The block starts at the first file's ratio, so the ratio of the totals is found from the end:
  // it is the last line but one, with no lists of places after the score.
  EXPECT_EQ(table[table.size() - 2], "会話率: 33.33% (会話 1行 / 地の文 2行)");
}

}  // namespace
