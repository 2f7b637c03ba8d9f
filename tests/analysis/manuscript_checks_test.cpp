// The manuscript checks: each rule on a table of small texts at its edges, and every place against
// the naive reference on the real texts and on generated ones, in blocks of many sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "analysis/manuscript_checks.h"
#include "analysis/text_reader.h"
#include "tests/analysis/memory_source.h"
#include "tests/analysis/reference_checks.h"
#include "tests/shift_jis.h"
#include "tests/test_files.h"

namespace {

// The checks of a text as the command line follows it: the runs that a reader forms of it, its
// blocks read blockSize bytes at a time; checked against the reference on the way.
ChecksResult ChecksOf(const std::string& bytes, const CheckLimits& limits = {},
                      int blockSize = 64 * 1024) {
  ChecksTracker tracker(limits);
  // A small blockSize makes the source hand out short reads, so that two-byte characters and runs
  // of marks fall across two reads.
  HearText(bytes, blockSize, tracker);
  ChecksResult checks = tracker.Finish();
  // The reference works from the raw bytes, while the tracker hears only the runs that the reader
  // forms, so a difference can come from the rules or from the way the text was cut. EXPECT
  // records it and lets the caller still compare the returned checks with its own table.
  EXPECT_EQ(ChecksDifference(checks, ReferenceChecksOf(bytes, limits)), "");
  return checks;
}

// A place as the tables write it: line, column, length and detail.
using Places = std::vector<CheckPlace>;

TEST(ManuscriptChecks, EachRuleAtItsEdges) {
  struct Case {
    const char* what;
    CheckRule rule;
    const char* text;  // UTF-8, converted to Shift_JIS
    // The detail is 0 except in mixed-forms, where it tells the form that was reported: the single
    // ， beside two 、 has detail 2.
    Places places;
  } const cases[] = {
      {"indent: a paragraph without",
       CheckRule::Indent,
       "あ。\n　い。\n「う」\n｢え｣\n",
       {{1, 1, 1, 0}}},
      {"indent: a space of the other width, then text",
       CheckRule::Indent,
       " あ\n  \n\n　　\n",
       {{1, 1, 1, 0}}},
      {"indent: a line of spaces only and an empty line are fine",
       CheckRule::Indent,
       "　 \n\n",
       {}},
      {"indent: any opening bracket, one-byte too",
       CheckRule::Indent,
       "（あ）\n(a)\n“b”\n〈c〉\n",
       {}},
      {"punct-before-close: each closing bracket",
       CheckRule::PunctBeforeClose,
       "　「あ。」『い、』（う。）\n",
       {{1, 4, 1, 0}, {1, 8, 1, 0}, {1, 12, 1, 0}}},
      {"punct-before-close: 。」 inside 『』 and ！」 are",
       CheckRule::PunctBeforeClose,
       "　『「あ。」』「い！」\n",
       {{1, 5, 1, 0}}},
      {"punct-before-close: not across a line break",
       CheckRule::PunctBeforeClose,
       "　あ。\n」\n",
       {}},
      {"space-after-mark: fine neighbours",
       CheckRule::SpaceAfterMark,
       "　あ！　い！」う！？　え！\nお？",
       {}},
      {"space-after-mark: a run followed by text",
       CheckRule::SpaceAfterMark,
       "　あ！？い？う! え",
       {{1, 3, 2, 0}, {1, 6, 1, 0}}},
      {"odd-ellipsis: …… and an odd run at a block's end",
       CheckRule::OddEllipsis,
       "　あ……い…\n………",
       {{1, 6, 1, 0}, {2, 1, 3, 0}}},
      {"odd-dash: ―――― is fine, ――― is not", CheckRule::OddDash, "　――――あ―――", {{1, 7, 3, 0}}},
      {"doubled-punct: 。。 and 、、、, not 。、",
       CheckRule::DoubledPunct,
       "　あ。。い、、、う。、",
       {{1, 3, 2, 0}, {1, 6, 3, 0}}},
      {"interpunct-run", CheckRule::InterpunctRun, "　あ・い・・・", {{1, 5, 3, 0}}},
      {"choonpu-run", CheckRule::ChoonpuRun, "　カーテン、カーーー", {{1, 8, 3, 0}}},
      // The minus sign 817C is written as U+FF0D: Windows' code page 932 has no U+2212.
      {"minus: before ３, 1 and 五 fine; before ー, at the end not",
       CheckRule::Minus,
       "　－３－1－五－ー\n－",
       {{1, 8, 1, 0}, {2, 1, 1, 0}}},
      {"long-numeral: 12 fine, 123 and １２３ long, 1.25 and 1２3 short",
       CheckRule::LongNumeral,
       "　12 123 1.25 １２３ 1２3",
       {{1, 5, 3, 0}, {1, 14, 3, 0}}},
      {"mixed-forms: the rarer form of each pair",
       CheckRule::MixedForms,
       "　１２、3，、「a」ＢＣ｢d｣",
       {{1, 2, 2, 0}, {1, 6, 1, 2}, {1, 11, 2, 1}, {1, 13, 1, 8}, {1, 15, 1, 8}}},
      {"mixed-forms: a tie reports the second form",
       CheckRule::MixedForms,
       "　ー・ｰ･",
       {{1, 4, 1, 7}, {1, 5, 1, 6}}},
      {"mixed-forms: a form used never reports nothing", CheckRule::MixedForms, "　、、。！？", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChecksResult checks = ChecksOf(ShiftJis(c.text));
    // Only the rule of the case is compared with the table, since a text may break other rules as
    // well; those places are covered by the comparison with the reference inside ChecksOf.
    EXPECT_EQ(checks.places[static_cast<int>(c.rule)].kept, c.places);
  }
}

TEST(ManuscriptChecks, SameEndings) {
  struct Case {
    const char* what;
    const char* text;  // UTF-8
    // The third limit is how many characters make up an ending: with 1 it is た, with 2 it is です.
    CheckLimits limits;
    Places places;
    std::vector<std::string> endings;  // UTF-8, of the places
  } const cases[] = {
      {"three of た, more than two", "　あった。いった。うった。", {}, {{1, 2, 12, 3}}, {"た"}},
      {"two are not more than two", "　あった。いった。", {}, {}, {}},
      {"a dialogue sentence ends the run", "あた。いた。「うた。」えた。おた。", {2, 2, 1}, {}, {}},
      {"a line without characters ends it, one with some does not",
       "あた。いた。\n\nうた。えた。\n　\nおた。\n かた。きた。",
       {2, 2, 1},
       {{5, 1, 11, 3}},
       {"た"}},
      {"the ending passes the terminator, commas and closing brackets",
       "あ『本』。い本！？う、本」。",
       {2, 2, 1},
       {{1, 1, 13, 3}},
       {"本"}},
      {"two characters of it",
       "これです。あれです。それです。",
       {2, 2, 2},
       {{1, 1, 15, 3}},
       {"です"}},
      {"… is an ending", "だ……。だ……。だ……。", {2, 2, 1}, {{1, 1, 12, 3}}, {"…"}},
      {"a 「 never closed makes no region",
       "「あた。いた。うた。",
       {2, 2, 1},
       {{1, 1, 10, 3}},
       {"た"}},
      {"a sentence across lines begins where it begins",
       "あ\nた。いた。うた。",
       {2, 2, 1},
       {{1, 1, 10, 3}},
       {"た"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChecksResult checks = ChecksOf(ShiftJis(c.text), c.limits);
    EXPECT_EQ(checks.places[static_cast<int>(CheckRule::SameEndings)].kept, c.places);
    std::vector<std::string> endings;
    for (const std::string& e : c.endings) endings.push_back(ShiftJis(e));
    // The tracker gives one ending for each place of the rule, in Shift_JIS, so the expected ones
    // are converted before they are compared.
    EXPECT_EQ(checks.runEndings, endings);
  }
  // The endings of narration, the most first, a tie in the order of the bytes.
  const ChecksResult checks = ChecksOf(ShiftJis("う。あ。た。た。「か。」"));
  // Four narration sentences give three endings, た twice and あ and う once each; か is inside 「」 and
  // is not counted. あ (82A0) comes before う (82A4) although the text has them the other way round.
  // The size is asserted first because the lines below index the list.
  ASSERT_EQ(checks.endings.size(), 3U);
  EXPECT_EQ(checks.endings[0].ending, ShiftJis("た"));
  EXPECT_EQ(checks.endings[0].count, 2);
  EXPECT_EQ(checks.endings[1].ending, ShiftJis("あ"));
  EXPECT_EQ(checks.endings[2].ending, ShiftJis("う"));
}

TEST(ManuscriptChecks, TheReadersRules) {
  struct Case {
    const char* what;
    // Given as bytes and not as UTF-8, because a lone lead byte or a pair with a CR inside it
    // cannot be written as UTF-8 characters.
    std::string text;  // Shift_JIS bytes
    CheckRule rule;
    Places places;
  } const cases[] = {
      {"CR alone is left out: one line",
       ShiftJis("あ……\r…い"),
       CheckRule::OddEllipsis,
       {{1, 2, 3, 0}}},
      {"0x1A ends the text",
       ShiftJis("　あ…") + "\x1A" + ShiftJis("…"),
       CheckRule::OddEllipsis,
       {{1, 3, 1, 0}}},
      {"a lone lead byte at the end is a character",
       ShiftJis("　－") + "\x88",
       CheckRule::Minus,
       {{1, 2, 1, 0}}},
      {"a lead byte before 0x1A is the text's last character",
       ShiftJis("　あ\n") + "\x88\x1A" + ShiftJis("　"),
       CheckRule::Indent,
       {{2, 1, 1, 0}}},
      {"a pair split by CR",
       ShiftJis("　") + "\x81\r\x63" + ShiftJis("あ"),
       CheckRule::OddEllipsis,
       {{1, 2, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The places must not depend on where a read ends. With blocks of 1 the pair 81 63 with a CR
    // inside arrives in three reads, and it must still count as one … at column 2.
    for (const int block : {1, 2, 3, 64}) {
      const ChecksResult checks = ChecksOf(c.text, {}, block);
      EXPECT_EQ(checks.places[static_cast<int>(c.rule)].kept, c.places) << "blocks of " << block;
    }
  }
}

TEST(ManuscriptChecks, KeepsOnlyTheFirstPlacesButCountsAll) {
  // The second argument is the most places kept for each rule. The tracker is fed directly in one
  // run here, without the reader and without the reference.
  ChecksTracker tracker({}, 10);
  const std::string text = Repeat(ShiftJis("あ…"), 25) + ShiftJis("１a");
  tracker.Take(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  const ChecksResult checks = tracker.Finish();
  const CheckPlaces& odd = checks.places[static_cast<int>(CheckRule::OddEllipsis)];
  EXPECT_EQ(odd.count, 25);
  ASSERT_EQ(odd.kept.size(), 10U);
  // Each … stands alone after an あ, so it is an odd run of length 1, at columns 2, 4, 6 and so on.
  // The tenth and last one kept is therefore at column 20, while count goes on to 25.
  EXPECT_EQ(odd.kept[9], (CheckPlace{1, 20, 1, 0}));
}

// Generated texts of the characters that the rules single out, with quiet stretches between.
TEST(ManuscriptChecksReference, GeneratedTextsAgree) {
  // Most pieces are single marks, so that random neighbours form runs, pairs and mixed forms; the
  // longer ones supply the quiet stretches. The two with \x82 put a lead byte before whatever
  // piece comes next, or before a CR.
  const char* const pieces[] = {"あ",         "漢",
                                "カ",         "ー",
                                "ｰ",          "・",
                                "･",          "…",
                                "―",          "。",
                                "、",         "，",
                                "．",         "！",
                                "？",         "!",
                                "?",          "「",
                                "」",         "｢",
                                "｣",          "『",
                                "』",         "（",
                                ")",          "－",
                                "３",         "1",
                                "五",         "a",
                                "Ｚ",         "ｚ",
                                " ",          "　",
                                "\n",         "\r\n",
                                "\r",         ".",
                                "-",          "\x82",
                                "\x82\r\xA0", "あいうえお漢字",
                                "abc",        "abcdefghijklmnopqrstu",
                                "    ",       "x-y.z",
                                "ー・",       "。」",
                                "……",         "――",
                                "！　",       "！」",
                                "）",         "《",
                                "》",         "。）",
                                "、』"};
  // The fixed seed gives the same texts on every run, so a failing round can be repeated. Adding
  // or removing a draw or a piece changes the texts that follow.
  std::mt19937 random(28);
  for (int round = 0; round < 1000; ++round) {
    std::string text;
    // From 0 to 299 pieces, so an empty text can occur as well.
    const int length = static_cast<int>(random() % 300);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    // In every tenth round the text ends half way for the reader, and what follows the 0x1A must
    // add nothing to the checks.
    if (round % 10 == 9) text.insert(text.size() / 2, "\x1A");
    // Values in braces are evaluated from left to right, which keeps the three draws in a fixed
    // order. The ranges are 1 to 4, 1 to 3 and 1 to 3, so no limit is ever 0.
    const CheckLimits limits{static_cast<std::int32_t>(1 + random() % 4),
                             static_cast<std::int32_t>(1 + random() % 3),
                             static_cast<std::int32_t>(1 + random() % 3)};
    // The result is dropped because the comparison with the reference happens inside ChecksOf.
    ChecksOf(ShiftJis(text), limits, static_cast<int>(1 + random() % 64));
  }
}

TEST(ManuscriptChecksReference, RealTextsAgree) {
  const std::string dir = CorpusDir();
  // The corpus is optional: without it the test is reported as skipped, not as passed.
  if (dir.empty()) GTEST_SKIP() << "no corpus of real texts at " << VELTOMA_CORPUS_DIR;
  int texts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    SCOPED_TRACE(entry.path().string());
    const std::string bytes = ReadFile(entry.path().string());
    // The same limits at a small and a large block size, so that long texts are cut at many places
    // and at few.
    for (const int block : {512, 64 * 1024}) ChecksOf(bytes, {2, 1, 1}, block);
    // Other limits on the same text, with the default block size, so that longer endings are
    // compared on real prose too.
    ChecksOf(bytes, {4, 2, 3});
    ++texts;
  }
  // A corpus folder without a single .txt file fails here; otherwise the loop would compare
  // nothing and the test would still pass.
  EXPECT_GT(texts, 0);
}

}  // namespace
