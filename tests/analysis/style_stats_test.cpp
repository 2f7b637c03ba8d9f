// The style of a text: each definition on a table of small texts, the readability score, and
// every figure against the naive reference on the real texts and on generated ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "analysis/style_stats.h"
#include "tests/analysis/memory_source.h"
#include "tests/analysis/reference_style.h"
#include "tests/shift_jis.h"
#include "tests/test_files.h"

namespace {

// Hands tracker the text of bytes run after run as a reader of source blocks of blockSize bytes
// forms it, as the command line does; calls after(run) after each run taken.
template <typename After>
void TakeFromReader(StyleTracker& tracker, const std::string& bytes, int blockSize,
                    TextStats* stats, After after) {
  struct Hearer {
    StyleTracker& tracker;
    After& after;
  } hearer{tracker, after};
  MemorySource source{bytes, blockSize};
  TextReader reader;
  reader.OpenSource(MemorySource::Read, &source);
  reader.HearRuns(
      [](void* context, const unsigned char* run, std::size_t count) {
        auto& h = *static_cast<Hearer*>(context);
        h.tracker.Take(run, count);
        h.after(count);
      },
      &hearer);
  if (stats != nullptr) {
    EXPECT_EQ(AnalyzeText(reader, *stats), AnalyzeOk);
  } else {
    while (reader.Next() != kEndOfText) {
    }
  }
}

// The style of a text as the command line follows it, from the runs of a reader of blocks of
// blockSize bytes, with the analysis's tallies; checked against the reference on the way.
StyleResult StyleOf(const std::string& bytes, const StyleLimits& limits = {},
                    TextStats* stats = nullptr, int blockSize = kReaderBlockSize) {
  StyleTracker tracker(limits);
  TakeFromReader(tracker, bytes, blockSize, stats, [](std::size_t) {});
  StyleResult style = tracker.Finish();
  EXPECT_EQ(StyleDifference(style, ReferenceStyleOf(bytes, limits)), "");
  return style;
}

std::vector<TextPosition> Places(std::initializer_list<TextPosition> places) { return places; }

TEST(StyleLines, DialogueNarrationOrNeither) {
  struct Case {
    const char* what;
    const char* text;  // UTF-8, converted to Shift_JIS
    std::int64_t dialogue;
    std::int64_t narration;
  } const cases[] = {
      {"a closing bracket ends the line", "「はい」\n", 1, 0},
      {"spaces after it, both widths", "「はい」 　 \n", 1, 0},
      {"the half-width bracket", "｢はい｣", 1, 0},
      {"a closing bracket before a mark is narration", "「はい」と言った。\n", 0, 1},
      {"』 ends no dialogue; with no mark it is neither", "『本』\n", 0, 0},
      {"』 after a mark", "『本。』\n", 0, 1},
      {"each narration mark", "あ、\nい。\nう・\nえ…\nお！\nか？\nき!\nく?\n", 0, 8},
      {"narration without a mark is neither", "雨が降る\n", 0, 0},
      {"a heading and blank lines", "第一章\n\n　\n本文。\n", 0, 1},
      {"the last piece without a line break", "はい。\n「いいえ」", 1, 1},
      {"a comma of another width is no mark", "あ，い\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StyleResult style = StyleOf(ShiftJis(c.text));
    EXPECT_EQ(style.counts.dialogueLines, c.dialogue);
    EXPECT_EQ(style.counts.narrationLines, c.narration);
  }
}

TEST(StyleSentences, LongAndCommaHeavy) {
  const std::string ten = "あいうえおかきくけこ";
  struct Case {
    const char* what;
    std::string text;  // UTF-8
    StyleLimits limits;
    std::vector<TextPosition> longSentences;
    std::vector<TextPosition> commaHeavy;
    std::vector<std::int64_t> lengths = {};  // of the long sentences, then the comma-heavy ones
  } const cases[] = {
      {"exactly the limit is not long", ten + "。", {11, 3, 6}, {}, {}},
      {"one more is", ten + "。", {10, 3, 6}, Places({{1, 1}}), {}, {11}},
      {"spaces and line breaks are not counted",
       "あい　う\nえ。",
       {4, 3, 6},
       Places({{1, 1}}),
       {},
       {7}},
      {"the 」 after 。 belongs to no sentence",
       "「あい。」うえ。",
       {3, 3, 6},
       Places({{1, 1}}),
       {},
       {4}},
      {"？！ ends one sentence", "あい？！うえお。", {3, 3, 6}, Places({{1, 5}}), {}, {4}},
      {"leading commas belong to no sentence",
       "、、あい、う。",
       {3, 0, 6},
       Places({{1, 3}}),
       Places({{1, 3}}),
       {5, 5}},
      {"more commas than the limit",
       "あ、い、う、え。お、か、き。",
       {100, 2, 6},
       Places({}),
       Places({{1, 1}}),
       {8}},
      {"a comma before a terminator keeps the sentence open",
       "あ、。いう。",
       {4, 0, 6},
       Places({{1, 1}}),
       Places({{1, 1}}),
       {6, 6}},
      {"a text without an end is no sentence", ten + ten, {1, 0, 6}, {}, {}},
      {"the sentence after the last end is none",
       "あい。" + ten + "、",
       {1, 0, 6},
       Places({{1, 1}}),
       {},
       {3}},
      {"a sentence goes on across lines", "あい\nうえ\nお。", {4, 3, 6}, Places({{1, 1}}), {}, {8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StyleResult style = StyleOf(ShiftJis(c.text), c.limits);
    EXPECT_EQ(style.longSentences.kept, c.longSentences);
    EXPECT_EQ(style.commaHeavy.kept, c.commaHeavy);
    std::vector<std::int64_t> lengths = style.longSentences.lengths;
    lengths.insert(lengths.end(), style.commaHeavy.lengths.begin(), style.commaHeavy.lengths.end());
    EXPECT_EQ(lengths, c.lengths);
  }
}

TEST(StyleRuns, KindsAndLongKanjiRuns) {
  // Characters and runs of hiragana, katakana, kanji, Latin.
  using Runs = std::array<std::array<std::int64_t, 2>, kRunKinds>;
  struct Case {
    const char* what;
    const char* text;  // UTF-8
    Runs runs;
    std::vector<TextPosition> longKanjiRuns;  // with a limit of 3
    std::vector<std::int64_t> lengths = {};   // of the long kanji runs
  } const cases[] = {
      {"each kind, one run each", "あいカナ漢字ＡＢab", {{{2, 1}, {2, 1}, {2, 1}, {4, 1}}}, {}},
      {"a space breaks a run", "あい　うえ", {{{4, 2}, {0, 0}, {0, 0}, {0, 0}}}, {}},
      {"a line break and a digit too", "漢字\n漢字1漢字", {{{0, 0}, {0, 0}, {6, 3}, {0, 0}}}, {}},
      {"ー after katakana goes on the run", "カーード", {{{0, 0}, {4, 1}, {0, 0}, {0, 0}}}, {}},
      {"ー after hiragana is on no run", "あーい", {{{2, 2}, {0, 0}, {0, 0}, {0, 0}}}, {}},
      {"々 after kanji goes on the run",
       "人々時々刻々",
       {{{0, 0}, {0, 0}, {6, 1}, {0, 0}}},
       Places({{1, 1}}),
       {6}},
      {"々 at the start is on no run", "々人", {{{0, 0}, {0, 0}, {1, 1}, {0, 0}}}, {}},
      {"ヰ is katakana here", "ヰ漢", {{{0, 0}, {1, 1}, {1, 1}, {0, 0}}}, {}},
      {"half-width katakana with ｰ; ﾞ is none", "ｶｰﾄﾞ", {{{0, 0}, {3, 1}, {0, 0}, {0, 0}}}, {}},
      {"exactly the limit is not long, one more is",
       "漢字漢。\n　漢字漢字",
       {{{0, 0}, {0, 0}, {7, 2}, {0, 0}}},
       Places({{2, 2}}),
       {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StyleResult style = StyleOf(ShiftJis(c.text), {100, 3, 3});
    for (int k = 0; k < kRunKinds; ++k) {
      EXPECT_EQ(style.counts.runs[k].chars, c.runs[k][0]) << "kind " << k;
      EXPECT_EQ(style.counts.runs[k].runs, c.runs[k][1]) << "kind " << k;
    }
    EXPECT_EQ(style.longKanjiRuns.kept, c.longKanjiRuns);
    EXPECT_EQ(style.longKanjiRuns.lengths, c.lengths);
  }
}

TEST(StyleReadability, FromTheTalliesAndRuns) {
  TextStats stats{};
  // 2 sentences, 12 characters, 1 comma; runs: hiragana 3+2 in 2, kanji 4 in 2, katakana 2 in 1.
  const StyleResult style = StyleOf(ShiftJis("あいう漢字、カナ。えお漢字。"), {}, &stats);
  ASSERT_EQ(stats.sentences, 2);
  const double want = -0.12 * (14.0 / 2) - 1.37 * 0 + 7.4 * (5.0 / 2) - 23.18 * (4.0 / 2) -
                      5.4 * (2.0 / 1) - 4.67 * (1.0 / 2) + 115.79;
  const std::optional<double> got =
      Readability(stats.total, stats.sentences, stats.commas, style.counts);
  ASSERT_TRUE(got.has_value());
  EXPECT_DOUBLE_EQ(*got, want);
  EXPECT_EQ(stats.total, 14);

  // Without sentences there is no score.
  const StyleResult none = StyleOf(ShiftJis("雨が降る"), {}, &stats);
  EXPECT_FALSE(Readability(stats.total, stats.sentences, stats.commas, none.counts));
}

TEST(StyleTracker, KeepsOnlyTheFirstPlacesButCountsAll) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += ShiftJis("漢字漢字漢字漢。");
  StyleTracker tracker({100, 3, 6}, 10);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    tracker.Character(static_cast<unsigned char>(text[i]) * 256 +
                      static_cast<unsigned char>(text[i + 1]));
  }
  const StyleResult style = tracker.Finish();
  EXPECT_EQ(style.longKanjiRuns.count, 25);
  ASSERT_EQ(style.longKanjiRuns.kept.size(), 10U);
  EXPECT_EQ(style.longKanjiRuns.kept[9], (TextPosition{1, 73}));
}

// Generated texts of the characters that the definitions single out, in blocks of many sizes.
TEST(StyleReference, GeneratedTextsAgree) {
  const char* const pieces[] = {"あ", "ア", "ー", "々",   "漢",        "ヰ",   "Ａ", "a", "1",
                                "、", "，", "。", "？",   "！",        "」",   "「", "｣", "』",
                                "・", "…",  " ",  "　",   "\n",        "\r\n", "ｰ",  "ｶ", "!",
                                "?",  ",",  "\r", "\x82", "\x82\r\xA0"};  // raw: a lead byte, a
                                                                          // pair split by CR
  std::mt19937 random(21);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    const StyleLimits limits{static_cast<std::int32_t>(1 + random() % 8),
                             static_cast<std::int32_t>(random() % 3),
                             static_cast<std::int32_t>(1 + random() % 3)};
    // Now and then a 0x1A part way, after which nothing is text.
    if (round % 10 == 9) text.insert(text.size() / 2, "\x1A");
    StyleOf(ShiftJis(text), limits, nullptr, static_cast<int>(1 + random() % 64));
  }
}

// Where the reader's rules meet the pairs: a pair split by a CR or a block edge comes in a run of
// its own, a lead byte that the text's end or a 0x1A cuts off is the last run's last byte.
TEST(StyleReference, PairsAtTheEdgesOfRunsAgree) {
  const std::string kanji = ShiftJis("漢字漢字漢字漢字");
  const std::string cases[] = {
      kanji + "\x8A",                                    // a lone lead ends the text
      kanji + "\x8A\x1A" + kanji,                        // a 0x1A right after a lead
      kanji + "\x8A\r\xBF" + kanji + "。",               // a CR between a lead and its trail
      "\x82\r\r\xA0" + kanji + "\r\n\x89\r",             // CRs, then a lead before the end
      std::string(kLongestRun - 1, 'a') + kanji + "。",  // a pair split by the longest run
      "\x88\x9E\x88\x9F" + kanji + "\x88",               // the first kanji code, and a lead alone
  };
  for (const std::string& text : cases) {
    for (const int blockSize : {1, 2, 3, 7, kReaderBlockSize}) {
      SCOPED_TRACE(::testing::Message()
                   << "blocks of " << blockSize << ", " << text.size() << " bytes");
      StyleOf(text, {3, 0, 3}, nullptr, blockSize);
    }
  }
}

// Generated texts mostly of letters, whose stretches the fast paths take many at a time: long
// kanji runs around every limit, ー and 々 after each kind, and pairs that a block or a CR splits.
TEST(StyleReference, LongStretchesOfLettersAgree) {
  const char* const letters[] = {"あ", "ア", "ー", "々", "漢", "字", "ヰ", "Ａ", "a",       "Z",
                                 "1",  ".",  " ",  "~",  "亜", "熙", "ゞ", "ヴ", "\x88\x9E"};
  const char* const others[] = {"、",   "，", "。", "．", "？", "！",        "」",
                                "「",   "『", "』", "・", "…",  "　",        "\n",
                                "\r\n", "ｶ",  "!",  ",",  "\r", "\x89\r\x9F"};
  std::mt19937 random(2127);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 400);
    for (int i = 0; i < length; ++i) {
      // Now and then a kanji's lead byte before a 0x1A, which ends the text.
      if (round % 10 == 9 && i == length * 3 / 4) text += "\x89\x1A";
      text += random() % 8 != 0 ? letters[random() % std::size(letters)]
                                : others[random() % std::size(others)];
    }
    const StyleLimits limits{static_cast<std::int32_t>(1 + random() % 40),
                             static_cast<std::int32_t>(random() % 3),
                             static_cast<std::int32_t>(1 + random() % 12)};
    StyleOf(ShiftJis(text), limits, nullptr, static_cast<int>(1 + random() % 100));
  }
}

// What a locate hook is asked: places in text order, and the ordinal of the next character at the
// end of a run at least once every kStyleLocateStride bytes, so that a hook that keeps what it may
// still be asked about keeps no more than that much, however long a kanji run goes on over the
// runs. The hook places each character by its ordinal alone, as the markup filter does, 1000 lines
// down.
struct LocateLog {
  std::vector<TextPosition> placeOf;  // by ordinal: the place of each character but line breaks
  std::int64_t asked = -1;            // the largest ordinal asked so far
  bool inOrder = true;                // no ordinal came before one asked already

  static TextPosition Locate(void* context, TextPosition /*at*/, std::int64_t ordinal) {
    auto& log = *static_cast<LocateLog*>(context);
    log.inOrder = log.inOrder && ordinal >= log.asked;
    log.asked = std::max(log.asked, ordinal);
    // The calls that only tell may come after the last character: no place there.
    if (ordinal >= static_cast<std::int64_t>(log.placeOf.size())) return TextPosition{0, 0};
    const TextPosition at = log.placeOf[static_cast<std::size_t>(ordinal)];
    return TextPosition{at.line + 1000, at.column};
  }
};

TEST(StyleLocate, InTextOrderAndToldEveryStride) {
  // Half the texts are one line, on which only the ends of runs tell the hook.
  const char* const pieces[] = {"漢", "漢", "漢", "々", "あ", "ア", "a", "、", "。", "　", "\n"};
  std::mt19937 random(2026);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    LocateLog log;
    TextPosition at{1, 1};
    const int length = static_cast<int>(random() % 6000);
    for (int i = 0; i < length; ++i) {
      const std::string piece = pieces[random() % (std::size(pieces) - round % 2)];
      text += piece;
      if (piece == "\n") {
        at = TextPosition{at.line + 1, 1};
      } else {
        log.placeOf.push_back(at);
        ++at.column;
      }
    }
    const std::string bytes = ShiftJis(text);
    const StyleLimits limits{static_cast<std::int32_t>(1 + random() % 30), 1,
                             static_cast<std::int32_t>(1 + random() % 20)};
    const int blockSize = round % 3 == 0 ? kReaderBlockSize : static_cast<int>(1 + random() % 80);
    StyleTracker tracker(limits);
    tracker.SetLocate(LocateLog::Locate, &log);
    std::size_t untold = 0;  // bytes taken since the hook was last told the next ordinal
    bool told = true;
    TakeFromReader(tracker, bytes, blockSize, nullptr, [&](std::size_t count) {
      untold = log.asked == tracker.Ordinal() ? 0 : untold + count;
      told = told && untold < kStyleLocateStride;
    });
    EXPECT_TRUE(told) << "round " << round;
    const StyleResult located = tracker.Finish();
    EXPECT_TRUE(log.inOrder) << "round " << round;
    // The places are the hook's, each asked with the ordinal of the place the text alone gives.
    const StyleResult plain = StyleOf(bytes, limits, nullptr, blockSize);
    const auto moved = [](std::vector<TextPosition> places) {
      for (TextPosition& place : places) place.line += 1000;
      return places;
    };
    EXPECT_EQ(located.longKanjiRuns.kept, moved(plain.longKanjiRuns.kept)) << "round " << round;
    EXPECT_EQ(located.longSentences.kept, moved(plain.longSentences.kept)) << "round " << round;
    EXPECT_EQ(located.commaHeavy.kept, moved(plain.commaHeavy.kept)) << "round " << round;
    // The lengths stay in the text given.
    EXPECT_EQ(located.longKanjiRuns.lengths, plain.longKanjiRuns.lengths) << "round " << round;
    EXPECT_EQ(located.longSentences.lengths, plain.longSentences.lengths) << "round " << round;
  }
}

TEST(StyleReference, RealTextsAgree) {
  const std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "no corpus of real texts at " << VELTOMA_CORPUS_DIR;
  int texts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    SCOPED_TRACE(entry.path().string());
    const std::string bytes = ReadFile(entry.path().string());
    // Limits low enough that every check finds places in each text.
    const StyleResult style = StyleOf(bytes, {30, 1, 3});
    EXPECT_GT(style.longSentences.count + style.commaHeavy.count + style.longKanjiRuns.count, 0);
    ++texts;
  }
  EXPECT_GT(texts, 0);
}

}  // namespace
