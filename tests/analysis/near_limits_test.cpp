// The limits of the tallies, reached without a 2 GiB file: each analysis
// starts from a state whose tallies lie just below the limit, then reads a
// short text. Each path that counts (the stretches of letters and of ASCII,
// 、 and 。, the line breaks, a digit after a digit, the full steps) must stop
// at the character that takes a tally past the limit, with that character
// counted, and no stretch may carry a tally past it unnoticed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/text_stats.h"
#include "tests/analysis/memory_source.h"
#include "tests/test_files.h"

namespace {

constexpr std::int32_t kPast = kTallyLimit + 1;

const std::string kA = "\x82\xA0";  // あ

using Field = std::int32_t TextStats::*;

// A state whose tallies are 0 but for the fields named.
AnalysisState Start(const std::vector<std::pair<Field, std::int32_t>>& fields, int column = 0,
                    int prevCode = 0) {
  AnalysisState state;
  for (const auto& [field, value] : fields) state.stats.*field = value;
  state.column = column;
  state.prevCode = prevCode;
  return state;
}

struct LimitCase {
  const char* shows;
  AnalysisState start;
  std::string text;
  AnalyzeResult result;
  std::vector<std::pair<Field, std::int32_t>> changed;  // every other tally keeps its start value
  int column;                                           // the cells used at the end
};

TEST(AnalysisNearTheLimits, StopsAtTheCharacterThatPassesALimit) {
  using S = TextStats;
  const std::vector<LimitCase> cases = {
      {"a stretch of letters: total passes with the 4th of 10",
       Start({{&S::total, kTallyLimit - 3}}),
       Repeat(kA, 10),
       AnalyzeTooLong,
       {{&S::total, kPast}, {&S::hiragana, 4}},
       4},
      {"a stretch of ASCII letters: total passes with the 4th of 40",
       Start({{&S::total, kTallyLimit - 3}}),
       Repeat("a", 40),
       AnalyzeTooLong,
       {{&S::total, kPast}, {&S::latin, 4}},
       4},
      {"just below the limit the stretches still run, and the full steps stop at it",
       Start({{&S::total, kTallyLimit - 10000}}),
       Repeat("a", 9999) + Repeat(kA, 5),
       AnalyzeTooLong,
       {{&S::total, kPast}, {&S::latin, 9999}, {&S::hiragana, 2}, {&S::manuscriptLines, 500}},
       1},
      {"line breaks among the stretches: line breaks pass with the 4th of 10",
       Start({{&S::lineBreaks, kTallyLimit - 3}}),
       Repeat("a\n", 10),
       AnalyzeTooLong,
       {{&S::lineBreaks, kPast}, {&S::total, 4}, {&S::latin, 4}, {&S::manuscriptLines, 4}},
       1},
      {"a letter on a full line begins the line that passes the limit",
       Start({{&S::total, 5}, {&S::manuscriptLines, kTallyLimit}}, kCellsPerLine - 1),
       "xab",
       AnalyzeTooLong,
       {{&S::total, 7}, {&S::latin, 2}, {&S::manuscriptLines, kPast}},
       1},
      {"a pair on a full line begins the line that passes the limit",
       Start({{&S::total, 5}, {&S::manuscriptLines, kTallyLimit}}, kCellsPerLine - 1),
       "x" + kA + kA,
       AnalyzeTooLong,
       {{&S::total, 7}, {&S::latin, 1}, {&S::hiragana, 1}, {&S::manuscriptLines, kPast}},
       1},
      {"、 passes the limit of total",
       Start({{&S::total, kTallyLimit}}, 3),
       "\x81\x41",
       AnalyzeTooLong,
       {{&S::total, kPast}, {&S::commas, 1}},
       4},
      {"a line break passes the limit of line breaks",
       Start({{&S::lineBreaks, kTallyLimit}, {&S::manuscriptLines, 7}}),
       "\r\n",
       AnalyzeTooLong,
       {{&S::lineBreaks, kPast}, {&S::manuscriptLines, 8}},
       1},
      {"a line break passes the limit of manuscript lines",
       Start({{&S::lineBreaks, 7}, {&S::manuscriptLines, kTallyLimit}}),
       "\n",
       AnalyzeTooLong,
       {{&S::lineBreaks, 8}, {&S::manuscriptLines, kPast}},
       1},
      {"a digit after a digit on a full line passes the limit of manuscript lines",
       Start({{&S::total, 5}, {&S::manuscriptLines, kTallyLimit}}, kCellsPerLine, '1'),
       "2",
       AnalyzeTooLong,
       {{&S::total, 6}, {&S::digits, 1}, {&S::manuscriptLines, kPast}},
       1},
      {"a kana of the full steps passes the limit of total",
       Start({{&S::total, kTallyLimit}}),
       "\xB1",
       AnalyzeTooLong,
       {{&S::total, kPast}, {&S::katakana, 1}},
       1},
      {"spaces and breaks never bring the limit of total nearer",
       Start({{&S::total, kTallyLimit}}, 1),
       "  \x81\x40\n ",
       AnalyzeOk,
       {{&S::lineBreaks, 1}, {&S::manuscriptLines, 1}},
       2},
  };
  for (const LimitCase& c : cases) {
    MemorySource source{c.text};
    TextReader reader;
    reader.OpenSource(MemorySource::Read, &source);
    AnalysisState state = c.start;
    EXPECT_EQ(ContinueAnalysis(reader, state), c.result) << c.shows;
    TextStats want = c.start.stats;
    for (const auto& [field, value] : c.changed) want.*field = value;
    for (const TextStatsField& field : kTextStatsFields) {
      EXPECT_EQ(state.stats.*field.value, want.*field.value) << field.name << ": " << c.shows;
    }
    EXPECT_EQ(state.column, c.column) << c.shows;
  }
}

// The state an analysis ends in is the one it would go on from: a text cut
// in two anywhere and analysed in two parts gives the tallies of the whole.
TEST(AnalysisNearTheLimits, ContinuesFromWhereAnAnalysisEnded) {
  const std::string text = "\x81\x75" + Repeat(kA, 25) + "\x81\x42\x81\x76" + "ab 1234, x!?" +
                           Repeat(kA, 19) + "\x81\x41\x81\x78\r\n\xB1";
  MemorySource whole{text};
  TextReader reader;
  reader.OpenSource(MemorySource::Read, &whole);
  AnalysisState want;
  ASSERT_EQ(ContinueAnalysis(reader, want), AnalyzeOk);
  std::vector<std::size_t> cuts;  // the places between two characters
  for (std::size_t i = 0; i <= text.size();
       i += IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1) {
    cuts.push_back(i);
  }
  for (std::size_t cut : cuts) {
    AnalysisState state;
    for (const std::string& part : {text.substr(0, cut), text.substr(cut)}) {
      MemorySource source{part};
      reader.OpenSource(MemorySource::Read, &source);
      ASSERT_EQ(ContinueAnalysis(reader, state), AnalyzeOk) << "cut at " << cut;
    }
    for (const TextStatsField& field : kTextStatsFields) {
      EXPECT_EQ(state.stats.*field.value, want.stats.*field.value)
          << field.name << ", cut at " << cut;
    }
    EXPECT_EQ(state.column, want.column) << "cut at " << cut;
  }
}

}  // namespace
