// The texts in this file are written in UTF-8 and analysed as their Shift_JIS
// bytes (ShiftJis: "あ" is 82 A0); raw bytes among them stay as they are.
#include "analysis/text_stats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "tests/analysis/memory_source.h"
#include "tests/analysis/reference_stats.h"
#include "tests/shift_jis.h"
#include "tests/test_files.h"

namespace {

// The result must be read with the tallies: when an analysis stops early, they hold what was
// counted up to that point.
struct Analysis {
  AnalyzeResult result;
  TextStats stats;
};

// Goes through a real file, so opening and block reading take part in each test that uses it. The
// record starts at 0, so after a failed open only the result tells that nothing was analysed.
Analysis Analyze(const std::string& content) {
  TempFile file(content);
  Analysis a{};
  a.result = AnalyzeFile(file.path(), a.stats);
  return a;
}

// The tallies named in expected, every other one 0.
using Tallies = std::map<std::string, int>;

// "name=got (want)" for every field that differs from expected; "" when all agree.
std::string Mismatches(const TextStats& stats, const Tallies& expected) {
  std::string out;
  // The loop runs over the fields and not over expected, so a tally that a case leaves out is
  // still checked, against 0. The keys must be spelt as in kTextStatsFields: a name that matches
  // no field is not looked at.
  for (const TextStatsField& field : kTextStatsFields) {
    const auto it = expected.find(field.name);
    const int want = it == expected.end() ? 0 : it->second;
    if (stats.*field.value != want) {
      out += std::string(" ") + field.name + "=" + std::to_string(stats.*field.value) + " (want " +
             std::to_string(want) + ")";
    }
  }
  return out;
}

struct StatsCase {
  const char* shows;
  std::string text;
  Tallies tallies;
};

TEST(AnalyzeFile, TalliesOfWholeTexts) {
  // In the first case each line has 15 counted characters; the break and the wide space are left
  // out, which gives 30. The 」 after 。 ends no second sentence, so there are 3. In 「あ「い」う」 the
  // characters met at a depth above 0, closers aside, are あ, the inner 「, い and う, hence 4
  // bracketed characters; only the last 」 brings the depth from 1 to 0, hence 1 region.
  const std::vector<StatsCase> cases = {
      {"two lines of prose",
       "「こんにちは。」と彼は言った。\n　今日はＡＢＣと123を書いた。",
       {{"total", 30},
        {"hiragana", 14},
        {"kanji", 5},
        {"latin", 3},
        {"digits", 3},
        {"sentences", 3},
        {"manuscriptLines", 1},
        {"lineBreaks", 1},
        {"bracketedChars", 6},
        {"bracketRegions", 1},
        {"bracketedSentences", 1}}},
      {"a comma and a full stop",
       "はい、そうです。",
       {{"total", 8}, {"hiragana", 6}, {"commas", 1}, {"sentences", 1}}},
      {"a closing bracket ends a bracketed sentence",
       "「はい」",
       {{"total", 4},
        {"hiragana", 2},
        {"sentences", 1},
        {"bracketedChars", 2},
        {"bracketRegions", 1},
        {"bracketedSentences", 1}}},
      {"。」 is one sentence",
       "「はい。」",
       {{"total", 5},
        {"hiragana", 2},
        {"sentences", 1},
        {"bracketedChars", 3},
        {"bracketRegions", 1},
        {"bracketedSentences", 1}}},
      {"nested brackets are one region",
       "「あ「い」う」",
       {{"total", 7},
        {"hiragana", 3},
        {"sentences", 2},
        {"bracketedChars", 4},
        {"bracketRegions", 1},
        {"bracketedSentences", 2}}},
      {"a surplus closer keeps the depth below 0",
       "」「あ」",
       {{"total", 4}, {"hiragana", 1}, {"sentences", 2}, {"bracketDepth", -1}}},
      {"half-width brackets and kana",
       "｢ｱｲ｣｡",
       {{"total", 5},
        {"katakana", 2},
        {"sentences", 1},
        {"bracketedChars", 2},
        {"bracketRegions", 1},
        {"bracketedSentences", 1}}},
      {"ヴ ヵ ヶ are neither; ヰ ヱ are both",
       "ヴヵヶヰヱヲ",
       {{"total", 6}, {"katakana", 3}, {"kanji", 2}}},
      {"an empty text", "", {}},
      {"0x1A first: an empty text",
       "\x1A"
       "あ",
       {}},
      {"spaces and breaks only", "  \n \n", {{"lineBreaks", 2}, {"manuscriptLines", 2}}},
      {"CR LF is one break",
       "あ\r\nい\r\n",
       {{"total", 2}, {"hiragana", 2}, {"lineBreaks", 2}, {"manuscriptLines", 2}}},
      {"a lone CR is no break", "あ\rい", {{"total", 2}, {"hiragana", 2}}},
      {"a text may begin with 。", "。", {{"total", 1}, {"sentences", 1}}},
      {"、。 ends no sentence", "、。", {{"total", 2}, {"commas", 1}}},
      {"！？ is one sentence", "！？", {{"total", 2}, {"sentences", 1}}},
      {"?! is one sentence", "?!", {{"total", 2}, {"sentences", 1}}},
      {"あ。、。 is one sentence",
       "あ。、。",
       {{"total", 4}, {"hiragana", 1}, {"commas", 1}, {"sentences", 1}}},
      {"a space separates terminators", "。 。", {{"total", 2}, {"sentences", 2}}},
      {"a break separates terminators",
       "。\n。",
       {{"total", 2}, {"sentences", 2}, {"lineBreaks", 1}, {"manuscriptLines", 1}}},
      {"an unclosed bracket",
       "「あ",
       {{"total", 2}, {"hiragana", 1}, {"bracketDepth", 1}, {"bracketedChars", 1}}},
      {"a closer without opener",
       "あ」",
       {{"total", 2}, {"hiragana", 1}, {"sentences", 1}, {"bracketDepth", -1}}},
      {"『』 is no corner bracket", "『あ』", {{"total", 3}, {"hiragana", 1}}},
      {"a run of ASCII digits is one cell", "12345", {{"total", 5}, {"digits", 5}}},
      {"full-width digits: only ０ counts", "２０２４", {{"total", 4}, {"digits", 1}}},
      {"a final lead byte gives lead x 256 - 1, in no set", "\x82", {{"total", 1}}},
      {"a final lead byte from 0x89 is kanji",
       "あ\x89",
       {{"total", 2}, {"hiragana", 1}, {"kanji", 1}}},
      {"a final 0xE0 gives 0xDFFF, kanji", "\xE0", {{"total", 1}, {"kanji", 1}}},
      {"a lead byte takes the line break as its trail",
       "あ\x82\nい",
       {{"total", 3}, {"hiragana", 2}}},
      {"a CR between lead and trail is left out", "\x82\r\xA0", {{"total", 1}, {"hiragana", 1}}},
      {"0x00 after a lead byte is a trail",
       "\x82" + std::string(1, '\0') + "ab",
       {{"total", 3}, {"latin", 2}}},
      {"tabs and other controls count", "\t\x1B\x7F", {{"total", 3}}},
  };
  for (const StatsCase& c : cases) {
    const Analysis a = Analyze(ShiftJis(c.text));
    EXPECT_EQ(a.result, AnalyzeOk) << c.shows;
    EXPECT_EQ(Mismatches(a.stats, c.tallies), "") << c.shows;
  }
  // A byte-order mark is read as Shift_JIS like any bytes.
  const Analysis bom = Analyze(
      "\xEF\xBB\xBF"
      "a");
  // 0xEF is a lead byte and takes 0xBB as its trail, giving the kanji code 0xEFBB. 0xBF then
  // stands alone as a half-width katakana, and the letter makes the third character.
  EXPECT_EQ(Mismatches(bom.stats, {{"total", 3}, {"kanji", 1}, {"katakana", 1}, {"latin", 1}}), "");
}

// One character alone, for every edge of every set. A terminator alone is one
// sentence, so "sentences" marks the terminator set.
TEST(AnalyzeFile, CharacterSetsAndTheirEdges) {
  struct CharCase {
    int code;
    Tallies tallies;
  };
  // A character outside every set still counts in total.
  const Tallies none = {{"total", 1}};
  // Most edges are tested from both sides: 0x829E is the last code before hiragana and 0x829F the
  // first in it. 0x8390 and 0x8391 lie inside the katakana range and count as kanji as well. A
  // lone closer is a terminator and takes the depth to -1, while a lone opener leaves it at 1. The
  // two spaces change no tally at all, not even total.
  const std::vector<CharCase> cases = {
      {0x829E, none},
      {0x829F, {{"total", 1}, {"hiragana", 1}}},
      {0x82F1, {{"total", 1}, {"hiragana", 1}}},
      {0x82F2, none},
      {0x833F, none},
      {0x8340, {{"total", 1}, {"katakana", 1}}},
      {0x8393, {{"total", 1}, {"katakana", 1}}},
      {0x8394, none},
      {0x8395, none},
      {0x8396, none},
      {0x8390, {{"total", 1}, {"katakana", 1}, {"kanji", 1}}},
      {0x8391, {{"total", 1}, {"katakana", 1}, {"kanji", 1}}},
      {0xA5, none},
      {0xA6, {{"total", 1}, {"katakana", 1}}},
      {0xB0, {{"total", 1}, {"katakana", 1}}},
      {0xDD, {{"total", 1}, {"katakana", 1}}},
      {0xDE, none},
      {0xDF, none},
      {0x815B, none},
      {0x889E, none},
      {0x889F, {{"total", 1}, {"kanji", 1}}},
      {0x9FFC, {{"total", 1}, {"kanji", 1}}},
      {0xFCFC, {{"total", 1}, {"kanji", 1}}},
      {0xFFFF, {{"total", 1}, {"kanji", 1}}},
      {0x825F, none},
      {0x8260, {{"total", 1}, {"latin", 1}}},
      {0x827D, {{"total", 1}, {"latin", 1}}},
      {0x828F, {{"total", 1}, {"latin", 1}}},
      {0x8290, none},
      {0x829A, none},
      {'@', none},
      {'A', {{"total", 1}, {"latin", 1}}},
      {'Z', {{"total", 1}, {"latin", 1}}},
      {'[', none},
      {'`', none},
      {'a', {{"total", 1}, {"latin", 1}}},
      {'z', {{"total", 1}, {"latin", 1}}},
      {'{', none},
      {0x824E, none},
      {0x824F, {{"total", 1}, {"digits", 1}}},
      {0x8250, none},
      {0x8258, none},
      {'/', none},
      {'0', {{"total", 1}, {"digits", 1}}},
      {'9', {{"total", 1}, {"digits", 1}}},
      {':', none},
      {0x8141, {{"total", 1}, {"commas", 1}}},
      {0x8143, {{"total", 1}, {"commas", 1}}},
      {0xA4, {{"total", 1}, {"commas", 1}}},
      {',', {{"total", 1}, {"commas", 1}}},
      {0x8142, {{"total", 1}, {"sentences", 1}}},
      {0x8144, {{"total", 1}, {"sentences", 1}}},
      {0x8148, {{"total", 1}, {"sentences", 1}}},
      {0x8149, {{"total", 1}, {"sentences", 1}}},
      {0xA1, {{"total", 1}, {"sentences", 1}}},
      {'!', {{"total", 1}, {"sentences", 1}}},
      {'?', {{"total", 1}, {"sentences", 1}}},
      {'.', none},
      {0x8178, none},
      {0x8177, none},
      {0x8176, {{"total", 1}, {"sentences", 1}, {"bracketDepth", -1}}},
      {0xA3, {{"total", 1}, {"sentences", 1}, {"bracketDepth", -1}}},
      {0x8175, {{"total", 1}, {"bracketDepth", 1}}},
      {0xA2, {{"total", 1}, {"bracketDepth", 1}}},
      {' ', {}},
      {0x8140, {}},
      {'\n', {{"lineBreaks", 1}, {"manuscriptLines", 1}}},
  };
  for (const CharCase& c : cases) {
    std::string text;
    // A code above 0xFF is written lead byte first, so 0x829F becomes 82 9F; a smaller one is a
    // single byte.
    if (c.code > 0xFF) text.push_back(static_cast<char>(c.code >> 8));
    text.push_back(static_cast<char>(c.code & 0xFF));
    const Analysis a = Analyze(text);
    EXPECT_EQ(a.result, AnalyzeOk) << std::hex << c.code;
    EXPECT_EQ(Mismatches(a.stats, c.tallies), "") << "code 0x" << std::hex << c.code;
  }
}

// The tally counts the lines begun after the first one: 20 characters fill the first line and give
// 0, and the 21st gives 1. A line break begins a line and also uses its first cell, so after it 19
// characters still fit and the 20th begins another line.
TEST(AnalyzeFile, ManuscriptLines) {
  const std::string a = "あ";
  struct LinesCase {
    std::string text;
    int lines;
  };
  // On a full line, commas, terminators and 』 hang without using a cell, and the next other
  // character begins the new line. ASCII digits in a row share one cell: 18 letters, 2024 and 年
  // make 20 cells and give 0, while the full-width digits take a cell each and give 1. That
  // sharing ends on a full line: after 19 letters the 1 fills cell 20 and the 2 begins a line.
  const std::vector<LinesCase> cases = {
      {"", 0},
      {Repeat(a, 20), 0},
      {Repeat(a, 21), 1},
      {Repeat(a, 40), 1},
      {Repeat(a, 41), 2},
      {Repeat(a, 20) + "。", 0},
      {Repeat(a, 20) + "？！", 0},
      {Repeat(a, 20) + "、", 0},
      {Repeat(a, 20) + "!", 0},
      {Repeat(a, 20) + "」", 0},
      {Repeat(a, 20) + "』", 0},
      {Repeat(a, 20) + "』い", 1},
      {Repeat(a, 20) + "。、」』？", 0},
      {Repeat(a, 20) + "。、」』？い", 1},
      {"「" + Repeat(a, 19) + "。」", 0},
      {"「" + Repeat(a, 19) + "。」い", 1},
      {Repeat(a, 20) + "「", 1},
      {Repeat(a, 20) + "　", 1},
      {Repeat(a, 20) + " ", 1},
      {Repeat(a, 20) + "b", 1},
      {Repeat(a, 20) + "\n", 1},
      {Repeat(a, 20) + "。\n", 1},
      {"\n" + Repeat(a, 19), 1},
      {"\n" + Repeat(a, 20), 2},
      {Repeat(a, 18) + "2024年", 0},
      {Repeat(a, 18) + "２０２４年", 1},
      {Repeat(a, 19) + "12", 1},
      {Repeat(a, 20) + "12", 1},
      {Repeat(a, 17) + "1あ2", 0},
      {Repeat(" ", 20), 0},
      {Repeat(" ", 21), 1},
      {"\n" + Repeat(" ", 19), 1},
      {"\n" + Repeat(" ", 20), 2},
      {"\n\n\n", 3},
      {Repeat(a, 20) + Repeat("、", 100) + "あ", 1},
  };
  for (const LinesCase& c : cases) {
    const Analysis got = Analyze(ShiftJis(c.text));
    EXPECT_EQ(got.result, AnalyzeOk);
    // The message shows the UTF-8 text, and its byte count is that of the UTF-8 form, not of the
    // Shift_JIS bytes analysed.
    EXPECT_EQ(got.stats.manuscriptLines, c.lines)
        << "text of " << c.text.size() << " bytes: " << c.text;
  }
}

TEST(AnalyzeFile, StopsAtALoneNulByte) {
  // The text is joined from pieces because a string built from one literal would end at the NUL.
  // The NUL itself enters no tally, and what came before it stays counted.
  const Analysis a = Analyze(std::string("ab") + '\0' + "cd");
  EXPECT_EQ(a.result, AnalyzeContainsNul);
  EXPECT_EQ(Mismatches(a.stats, {{"total", 2}, {"latin", 2}}), "");

  // Past the first block, and after a pair whose trail is 0x00.
  const Analysis late = Analyze(Repeat("x", 700) + "\x82" + std::string(1, '\0') + '\0');
  EXPECT_EQ(late.result, AnalyzeContainsNul);
  // The 700 letters and the pair 82 00 make 701. A total of 700 would mean that the trail byte had
  // been taken for the lone NUL.
  EXPECT_EQ(late.stats.total, 701);
}

TEST(AnalyzeFile, CannotOpen) {
  TextStats stats{};
  stats.total = 77;  // a failed open leaves the record as it was
  EXPECT_EQ(AnalyzeFile("", stats), AnalyzeCannotOpen);
  EXPECT_EQ(AnalyzeFile((TempDir() + "/missing.txt").c_str(), stats), AnalyzeCannotOpen);
  EXPECT_EQ(AnalyzeFile(TempDir().c_str(), stats), AnalyzeCannotOpen);
  // None of the three failures writes to the record, so a caller has to go by the result and not
  // by the tallies.
  EXPECT_EQ(stats.total, 77);
}

TEST(AnalyzeFile, StartsEachAnalysisAfresh) {
  // This text ends inside an open bracket and after a digit. If its depth of 1 were carried over,
  // the う of the second file would count as a bracketed character.
  TempFile first(ShiftJis("「あ、い。\n12"));
  TempFile second(ShiftJis("う"));
  TextStats stats{};
  ASSERT_EQ(AnalyzeFile(first.path(), stats), AnalyzeOk);
  ASSERT_EQ(AnalyzeFile(second.path(), stats), AnalyzeOk);
  EXPECT_EQ(Mismatches(stats, {{"total", 1}, {"hiragana", 1}}), "");
}

TEST(AnalyzeFile, LeavesTheFileUnchanged) {
  namespace fs = std::filesystem;
  // The text holds a CR and bytes after 0x1A, which the reader leaves out but the file must keep.
  // The literal is split after \x1A because a hex escape takes in every hex digit that follows,
  // and the a of "after" is one.
  const std::string text = ShiftJis(
      "「こんにちは。」\r\nさようなら。\x1A"
      "after");
  TempFile file(text);
  const auto before = fs::last_write_time(file.path());
  TextStats stats{};
  ASSERT_EQ(AnalyzeFile(file.path(), stats), AnalyzeOk);
  EXPECT_EQ(fs::last_write_time(file.path()), before);
  // Binary mode keeps Windows from turning CR LF into LF and from ending the input at 0x1A, either
  // of which would spoil the comparison.
  std::ifstream in(file.path(), std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, text);
}

TEST(AnalyzeFile, AResultMessageForEachFailure) {
  EXPECT_STREQ(AnalyzeResultMessage(AnalyzeCannotOpen), "cannot open");
  EXPECT_STREQ(AnalyzeResultMessage(AnalyzeTooLong), "text too long");
  EXPECT_STREQ(AnalyzeResultMessage(AnalyzeContainsNul), "contains a NUL byte");
  // Success has an empty message, not a null pointer; EXPECT_STREQ tells the two apart.
  EXPECT_STREQ(AnalyzeResultMessage(AnalyzeOk), "");
}

// Random texts from a palette of the characters that the rules single out, at
// sizes around the block edges, against the naive reference: from a file in
// blocks of 512 bytes, and from memory in the command line's large blocks.
TEST(AnalyzeFile, AgreesWithTheNaiveReference) {
  const std::vector<std::string> palette = {
      "あ", "ア", "ｱ",  "亜",   "ヰ", "ヴ", "ヵ",   "Ａ",   "ｐ",       "a",       "Z",
      "0",  "7",  "０", "１",   "、", "，", "､",    ",",    "。",       "．",      "？",
      "！", "｡",  "!",  "?",    ".",  "「", "」",   "｢",    "｣",        "『",      "』",
      " ",  "　", "\n", "\r\n", "\r", "\t", "\x82", "\xE0", "\x88\x9E", "\x88\x9F"};
  std::vector<std::string> shiftJis(palette.size());
  for (size_t i = 0; i < palette.size(); ++i) shiftJis[i] = ShiftJis(palette[i]);
  std::mt19937 random(20261222);
  std::uniform_int_distribution<size_t> pick(0, palette.size() - 1);
  for (size_t size : {size_t{1}, size_t{2}, size_t{511}, size_t{512}, size_t{513}, size_t{1023},
                      size_t{1024}, size_t{1025}, size_t{5000}, size_t{kLargestBlockSize + 9}}) {
    for (int round = 0; round < (size > 5000 ? 3 : 20); ++round) {
      std::string text;
      while (text.size() < size) text += shiftJis[pick(random)];
      text.resize(size);
      TextStats want{};
      const AnalyzeResult wantResult = ReferenceAnalyze(text, want);
      const Analysis got = Analyze(text);
      ASSERT_EQ(got.result, wantResult) << "size " << size << " round " << round;
      ASSERT_EQ(StatsDifference(got.stats, want), "") << "size " << size << " round " << round;
      MemorySource source{text, kLargestBlockSize};
      TextReader large(kLargestBlockSize);
      large.OpenSource(MemorySource::Read, &source);
      AnalysisState state;
      ASSERT_EQ(ContinueAnalysis(large, state), wantResult) << "large blocks, size " << size;
      ASSERT_EQ(StatsDifference(state.stats, want), "") << "large blocks, size " << size;
    }
  }
}

// Two characters side by side after a filler of every length from 0 to 66,
// so that they fall on every place of a block of 16, 32 or 64 bytes (the
// mask kernels' block), after a filler of one byte too, on each side of a
// block edge, and on every cell of the manuscript line, the 20th included:
// the characters that decide where a stretch of ASCII or of pairs ends, or
// that carry over from one block or one stretch to the next (a digit after a
// digit, a terminator after punctuation), against the naive reference. The
// texts are read from memory, in blocks of 512 bytes and of 7.
TEST(AnalyzeFile, NeighboursAtEveryPlaceAgreeWithTheNaiveReference) {
  std::vector<std::string> characters = {
      "あ", "a", "1",  "、", "。",   "，", "？", "！", "』", ",",        "!",  "?",   "「",
      "」", " ", "　", "\n", "\r\n", "ｱ",  "０", "ヰ", "Ａ", "\x81\x7F", "\t", "\x82"};
  for (std::string& character : characters) character = ShiftJis(character);
  for (const std::string& filler : {ShiftJis("あ"), std::string("a"), ShiftJis("い1")}) {
    for (int length = 0; length <= 66; ++length) {
      for (const std::string& first : characters) {
        for (const std::string& second : characters) {
          std::string text = Repeat(filler, length);
          text += first;
          text += second;
          text += "z";
          text += filler;
          TextStats want{};
          int wantColumn = 0;
          const AnalyzeResult wantResult = ReferenceAnalyze(text, want, &wantColumn);
          for (int blockSize : {kReaderBlockSize, 7}) {
            MemorySource source{text, blockSize};
            TextReader reader;
            reader.OpenSource(MemorySource::Read, &source);
            AnalysisState got;
            ASSERT_EQ(ContinueAnalysis(reader, got), wantResult) << text;
            ASSERT_EQ(StatsDifference(got.stats, want), "")
                << length << " x " << filler << ", then " << first << second << ", blocks of "
                << blockSize;
            ASSERT_EQ(got.column, wantColumn) << length << " x " << filler << ", then " << first
                                              << second << ", blocks of " << blockSize;
          }
        }
      }
    }
  }
}

// Long texts of short lines, each line a few characters that count in
// different tallies, so that thousands of stretches, each of a few
// characters, add to the same few counters between the line breaks, with
// CR LF and LF line ends, and with digits after digits between them: every
// tally must still be that of the naive reference.
TEST(AnalyzeFile, ManyShortStretchesAgreeWithTheNaiveReference) {
  // The first line is 7 bytes long and 512 leaves a remainder of 1 by 7, so each block edge falls
  // one place further along the line. With CR LF it is 8 bytes, and the edges keep to the line
  // ends. In the fourth case the seven digits share a cell, so a round takes 4 cells and five
  // rounds fill a manuscript line.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"ASCII of every kind on short lines, LF", Repeat(" a1,x!\n", 3000)},
      {"ASCII of every kind on short lines, CR LF", Repeat(" a1,x!\r\n", 3000)},
      {"letters and ASCII between line breaks", Repeat(ShiftJis("あア亜、。 a\r\n"), 2000)},
      {"digits after digits", Repeat("a 1234567 ", 3000)},
      {"one character a line", Repeat("a\n", 9000) + Repeat(ShiftJis("あ\r\n"), 9000)},
  };
  for (const auto& [shows, text] : cases) {
    TextStats want{};
    ASSERT_EQ(ReferenceAnalyze(text, want), AnalyzeOk) << shows;
    const Analysis got = Analyze(text);
    ASSERT_EQ(got.result, AnalyzeOk) << shows;
    EXPECT_EQ(StatsDifference(got.stats, want), "") << shows;
  }
}

// Every one-byte code and every pair of a lead byte with any trail, each
// followed by a line break, one file per lead byte: the tallies must be those
// of the naive reference, whatever short paths the analysis takes for its speed.
// Each file is read twice: as it is, and with a CR between lead and trail,
// which the reader drops but which splits the pair between two runs of bytes.
TEST(AnalyzeFile, EveryCodeAgreesWithTheNaiveReference) {
  std::string singles;
  // Starts at 1 because a lone 0x00 would end the analysis with AnalyzeContainsNul.
  for (int b = 1; b < 256; ++b) {
    if (b == 0x0D || b == 0x1A) continue;  // the reader's own bytes, tested elsewhere
    // Lead bytes would take the line break as their trail; they get their own files below.
    if ((b >= 0x80 && b <= 0x9F) || b >= 0xE0) continue;
    singles += static_cast<char>(b);
    // The break keeps the codes apart: each starts from the same cell, and a terminator is not
    // merged with the one before it into a single sentence.
    singles += '\n';
  }
  std::vector<std::string> texts = {singles};
  for (int lead = 0x80; lead < 256; ++lead) {
    // 0xA0 to 0xDF are one-byte codes, already among the singles. That leaves 64 lead bytes with
    // two files each, so 129 texts in all.
    if (lead >= 0xA0 && lead <= 0xDF) continue;
    for (const char* between : {"", "\r"}) {
      std::string text;
      for (int trail = 0; trail < 256; ++trail) {
        // Neither byte can be a trail, since the reader drops the one and ends the text at the
        // other. 0x00 and the line break stay in, because after a lead byte they are part of the
        // pair.
        if (trail == 0x0D || trail == 0x1A) continue;
        text += static_cast<char>(lead);
        text += between;
        text += static_cast<char>(trail);
        text += '\n';
      }
      texts.push_back(text);
    }
  }
  for (const std::string& text : texts) {
    TextStats want{};
    ASSERT_EQ(ReferenceAnalyze(text, want), AnalyzeOk);
    const Analysis got = Analyze(text);
    ASSERT_EQ(got.result, AnalyzeOk);
    // For the file of singles the number printed is merely its first byte, 0x01.
    EXPECT_EQ(StatsDifference(got.stats, want), "")
        << "lead byte 0x" << std::hex << (static_cast<unsigned char>(text[0]) & 0xFF)
        << (text[1] == '\r' ? " split by a CR" : "");
  }
}

TEST(AnalyzeFile, RealTexts) {
  const std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "no corpus of real texts at " << VELTOMA_CORPUS_DIR;
  int analysed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    TextStats stats{};
    // A text in the corpus must be free of lone NULs and hold at least one counted character and
    // one sentence, or this test fails on it.
    ASSERT_EQ(AnalyzeFile(path.c_str(), stats), AnalyzeOk);
    EXPECT_GT(stats.total, 0);
    EXPECT_GT(stats.sentences, 0);
    EXPECT_LE(stats.bracketedChars, stats.total);
    EXPECT_LE(stats.bracketedSentences, stats.sentences);
    // Kanji is left out of the sum because ヰ and ヱ count both as katakana and as kanji: a text of
    // ヰ alone would give 2 against a total of 1.
    EXPECT_LE(stats.hiragana + stats.katakana + stats.latin + stats.digits, stats.total);
    // Each line break also begins a manuscript line, and full lines only add to that tally.
    EXPECT_LE(stats.lineBreaks, stats.manuscriptLines);

    // The reference wants the raw bytes, CRs and any 0x1A included, as it applies the text rules
    // itself.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TextStats want{};
    ASSERT_EQ(ReferenceAnalyze(bytes, want), AnalyzeOk);
    EXPECT_EQ(StatsDifference(stats, want), "");
    ++analysed;
  }
  // A folder without a single .txt file must fail here, not pass with nothing checked.
  EXPECT_GT(analysed, 0);
}

}  // namespace
