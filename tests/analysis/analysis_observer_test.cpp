// What the analysis tells beyond the tallies: the places of corner brackets,
// every character with its manuscript cell, and a read that fails part way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/text_stats.h"
#include "tests/analysis/reference_stats.h"
#include "tests/test_files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The bytes of the characters the cases use.
const std::string kOpen = "\x81\x75";       // 「
const std::string kClose = "\x81\x76";      // 」
const std::string kHalfOpen = "\xA2";       // ｢
const std::string kHalfClose = "\xA3";      // ｣
const std::string kA = "\x82\xA0";          // あ
const std::string kIdeoSpace = "\x81\x40";  // the ideographic space
const std::string kFullStop = "\x81\x42";   // 。

using Bracket = std::tuple<bool, std::int64_t, std::int64_t>;  // opening, line, column

struct Seen {
  std::vector<Bracket> brackets;
  std::vector<std::pair<int, CellPlacement>> characters;
};

void OnBracket(void* context, int code, std::int64_t line, std::int64_t column) {
  const bool opening = code == 0x8175 || code == 0xA2;
  static_cast<Seen*>(context)->brackets.emplace_back(opening, line, column);
}

void OnCharacter(void* context, int code, CellPlacement placement) {
  static_cast<Seen*>(context)->characters.emplace_back(code, placement);
}

AnalyzeResult Observe(const std::string& content, Seen& seen, TextStats& stats,
                      bool everyCharacter) {
  TempFile file(content);
  TextReader reader;
  EXPECT_TRUE(reader.Open(file.path()));
  AnalysisObserver observer;
  observer.context = &seen;
  observer.onBracket = OnBracket;
  if (everyCharacter) observer.onCharacter = OnCharacter;
  return AnalyzeText(reader, stats, &observer);
}

TEST(AnalysisObserver, PlacesOfCornerBrackets) {
  struct Case {
    const char* shows;
    std::string text;
    std::vector<Bracket> want;
  };
  const std::vector<Case> cases = {
      {"first character of the text", kOpen + kA + kClose, {{true, 1, 1}, {false, 1, 3}}},
      {"spaces and ideographic spaces count as characters of the line",
       " " + kIdeoSpace + kOpen,
       {{true, 1, 3}}},
      {"a line break starts line 2 at column 1; CR LF is one break",
       kA + "\r\n" + kClose + kA + kHalfOpen,
       {{false, 2, 1}, {true, 2, 3}}},
      {"a 0x0A after a lead byte is a trail, not a line break",
       "\x82\x0A" + kHalfClose,
       {{false, 1, 2}}},
      {"runs of plain letters between brackets",
       kOpen + Repeat(kA, 30) + kClose + "\n\n" + kHalfOpen,
       {{true, 1, 1}, {false, 1, 32}, {true, 3, 1}}},
      {"ASCII, digits after digits and line breaks each count once",
       "ab 12345, x!" + kOpen + "\r\nxyz" + kHalfClose,
       {{true, 1, 13}, {false, 2, 4}}},
      {"punctuation that hangs beyond a full line still counts",
       Repeat(kA, 20) + kFullStop + "\x81\x41" + kClose,
       {{false, 1, 23}}},
  };
  for (const Case& c : cases) {
    for (bool everyCharacter : {false, true}) {
      Seen seen;
      TextStats stats{};
      EXPECT_EQ(Observe(c.text, seen, stats, everyCharacter), AnalyzeOk) << c.shows;
      EXPECT_EQ(seen.brackets, c.want) << c.shows << (everyCharacter ? " (every character)" : "");
    }
  }
}

TEST(AnalysisObserver, EveryCharacterWithItsCell) {
  // 19 letters fill the line to cell 20 with the 20th, 。 hangs, then a digit
  // run shares one cell on the next line, and a line break begins a third.
  const std::string text = Repeat(kA, 20) + kFullStop + "12\n" + kA;
  Seen seen;
  TextStats stats{};
  ASSERT_EQ(Observe(text, seen, stats, true), AnalyzeOk);
  std::vector<std::pair<int, CellPlacement>> want(20, {0x82A0, CellPlacement::NextCell});
  want.emplace_back(0x8142, CellPlacement::Hang);
  want.emplace_back('1', CellPlacement::NewLine);
  want.emplace_back('2', CellPlacement::SameCell);
  want.emplace_back('\n', CellPlacement::LineBreak);
  want.emplace_back(0x82A0, CellPlacement::NextCell);
  EXPECT_EQ(seen.characters, want);
  EXPECT_EQ(stats.manuscriptLines, 2);
}

// With every character observed the short paths are off, and with brackets
// alone observed they are on: either way the tallies and the places of the
// brackets must be the naive reference's, on texts of many short stretches
// whose brackets nest, close unopened and meet full lines.
TEST(AnalysisObserver, TalliesAndPlacesAgreeWithTheNaiveReference) {
  const std::vector<std::string> palette = {
      kA,        "\x83\x41", "\x88\x9F", kOpen,     kClose,     kOpen + kOpen, kClose + kClose,
      kFullStop, "\x81\x41", "\x81\x78", "a",       "1",        "12",          " ",
      "\r\n",    "\n",       kIdeoSpace, kHalfOpen, kHalfClose, Repeat(kA, 7)};
  std::mt19937 random(7);
  std::uniform_int_distribution<size_t> pick(0, palette.size() - 1);
  for (int round = 0; round < 20; ++round) {
    std::string text;
    while (text.size() < 3000) text += palette[pick(random)];
    TextStats want{};
    std::vector<BracketPlace> wantPlaces;
    ASSERT_EQ(ReferenceAnalyze(text, want, nullptr, &wantPlaces), AnalyzeOk);
    for (bool everyCharacter : {false, true}) {
      Seen seen;
      TextStats got{};
      ASSERT_EQ(Observe(text, seen, got, everyCharacter), AnalyzeOk);
      const char* how = everyCharacter ? " (every character)" : " (brackets alone)";
      EXPECT_EQ(StatsDifference(got, want), "") << "round " << round << how;
      ASSERT_EQ(seen.brackets.size(), wantPlaces.size()) << "round " << round << how;
      for (size_t i = 0; i < wantPlaces.size(); ++i) {
        const int code = std::get<0>(wantPlaces[i]);
        const Bracket place{code == 0x8175 || code == 0xA2, std::get<1>(wantPlaces[i]),
                            std::get<2>(wantPlaces[i])};
        EXPECT_EQ(seen.brackets[i], place) << "round " << round << how << ", bracket " << i;
      }
    }
  }
}

// A source that hands out its bytes in blocks and then fails.
struct FailingSource {
  std::string bytes;
  size_t at = 0;
  static int Read(void* self, unsigned char* buffer, int size) {
    auto* source = static_cast<FailingSource*>(self);
    if (source->at >= source->bytes.size()) return -1;
    const size_t n = std::min(source->bytes.size() - source->at, static_cast<size_t>(size));
    std::copy_n(source->bytes.begin() + static_cast<std::ptrdiff_t>(source->at), n, buffer);
    source->at += n;
    return static_cast<int>(n);
  }
};

TEST(AnalyzeText, AReadThatFailsPartWayCannotBeRead) {
  FailingSource source{std::string(700, 'a')};
  TextReader reader;
  reader.OpenSource(FailingSource::Read, &source);
  TextStats stats{};
  EXPECT_EQ(AnalyzeText(reader, stats), AnalyzeCannotOpen);
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(stats.latin, 700) << "the tallies of what was read are kept";
}

#ifndef _WIN32
TEST(AnalyzeText, ReadsAnOpenHandleAndLeavesItOpen) {
  TempFile file("ab\r\n");
  const int fd = open(file.path(), O_RDONLY);
  ASSERT_GE(fd, 0);
  TextReader reader;
  reader.OpenHandle(fd);
  TextStats stats{};
  EXPECT_EQ(AnalyzeText(reader, stats), AnalyzeOk);
  EXPECT_EQ(stats.latin, 2);
  EXPECT_EQ(stats.lineBreaks, 1);
  EXPECT_NE(fcntl(fd, F_GETFD), -1) << "the handle is still open";
  close(fd);
}

TEST(AnalyzeText, ReadErrorOfAFileIsCannotOpen) {
  // Reading a folder's descriptor fails with EISDIR on Linux: a read failure
  // of a handle that was opened without the reader's checks.
  const int fd = open(TempDir().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  TextReader reader;
  reader.OpenHandle(fd);
  TextStats stats{};
  EXPECT_EQ(AnalyzeText(reader, stats), AnalyzeCannotOpen);
  EXPECT_EQ(reader.Error(), EISDIR);
  close(fd);
}
#endif

}  // namespace
