// The texts in this file are written in UTF-8 and counted as their Shift_JIS bytes (ShiftJis);
// raw bytes among them stay as they are.
#include "analysis/papers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/text_stats.h"
#include "tests/analysis/memory_source.h"
#include "tests/analysis/paper_reference.h"
#include "tests/shift_jis.h"

namespace {

Paper PaperNamed(const std::string& formatText) {
  Paper format;
  // EXPECT is used because gtest's ASSERT macros need a function returning void. A format text
  // that fails to parse is recorded here, and the calling test still goes on.
  EXPECT_TRUE(ParsePaper(formatText, format)) << formatText;
  return format;
}

std::string Times(int n, const std::string& piece) {
  std::string text;
  for (int i = 0; i < n; ++i) text += piece;
  return text;
}

// What the counter makes of the file bytes, their text as the reader forms it handed to it in
// pieces of piece bytes.
std::vector<PaperCount> Count(const std::string& file, const std::vector<Paper>& formats,
                              size_t piece) {
  PaperCounter counter(formats);
  const std::string bytes = ReaderText(file);
  // piece must be above 0, or at would never advance on a text that has bytes. The cuts ignore
  // character boundaries, so a lead byte and its trail can reach the counter in different Take
  // calls.
  for (size_t at = 0; at < bytes.size(); at += piece) {
    const std::string part = bytes.substr(at, piece);
    // The last part may be shorter than piece, so its own size is passed. part is destroyed at the
    // end of each turn, so this pointer is good only during the call.
    counter.Take(reinterpret_cast<const unsigned char*>(part.data()), part.size());
  }
  counter.Finish();
  return counter.Counts();
}

// What PaperLayout makes of bytes, the characters formed as the analysis forms them.
PaperCount Laid(const std::string& bytes, const Paper& format) {
  // The reader is given the address of source, which therefore has to outlive the reading; both
  // are locals, and source is declared first.
  MemorySource source{bytes};
  TextReader reader;
  reader.OpenSource(MemorySource::Read, &source);
  PaperLayout layout(format);
  for (int b = reader.Next(); b != kEndOfText; b = reader.Next()) {
    if (IsLeadByte(b)) {
      // The trail is read without looking at its value, so a line break after a lead byte becomes
      // part of the character. At the end of the text the character is still placed, matching the
      // b * 256 - 1 case of the reference, and the loop stops before the reader is asked again.
      const int trail = reader.Next();
      layout.Place(b * 256 + trail);
      if (trail == kEndOfText) break;
    } else {
      layout.Place(b);
    }
  }
  return layout.Count();
}

// One row of the table below: text holds the raw bytes, format goes through ParsePaper, and lines
// is the expected count, which is at least 1 because even an empty text fills a line. shows
// appears only in failure messages.
struct BoundaryCase {
  const char* shows;
  std::string text;
  const char* format;
  std::int64_t lines;
};

// Each text at a boundary of a line, counted in pieces of several sizes, by the layout of one
// character at a time and by the reference.
TEST(Papers, LinesAtTheBoundaries) {
  const std::string a19 = ShiftJis(Times(19, "あ"));
  const std::string a20 = ShiftJis(Times(20, "あ"));
  const std::vector<BoundaryCase> cases = {
      {"the empty text fills one line", "", "genko", 1},
      {"the empty text, word processor", "", "1x1", 1},
      {"a 0x1A first: no text", "\x1A" + a20 + a20, "genko", 1},
      {"a line exactly full", a20, "genko", 1},
      {"a line exactly full, 40 half cells", a20, "20x20", 1},
      {"one character over", a20 + ShiftJis("い"), "genko", 2},
      {"one character over, word processor", a20 + ShiftJis("い"), "20x20:wp", 2},
      {"one half cell short, filled by a half-width letter", a19 + "a", "20x20", 1},
      {"one half cell short: a full-width character does not fit", a19 + "a" + ShiftJis("い"),
       "20x20", 2},
      {"two half-width letters share the last cell", a19 + "ab", "20x20", 1},
      {"and the third begins a line", a19 + "abc", "20x20", 2},
      {"a hanging run at a full line", a20 + ShiftJis("。」、』"), "genko", 1},
      {"the character after the hanging run", a20 + ShiftJis("。」い"), "genko", 2},
      {"a hanging run at a full line, word processor", a20 + ShiftJis("。」、』"), "20x20", 1},
      {"after it, word processor", a20 + ShiftJis("。」い"), "20x20", 2},
      {"punctuation past one free half cell hangs", a19 + "a" + ShiftJis("。"), "20x20", 1},
      {"ASCII hanging punctuation", a20 + ",!?", "20x20", 1},
      {"an opening bracket does not hang", a20 + ShiftJis("「"), "genko", 2},
      {"a digit run shares one cell", ShiftJis(Times(18, "あ") + "2024年"), "genko", 1},
      {"full-width digits take a cell each", ShiftJis(Times(18, "あ") + "２０２４年"), "genko", 2},
      {"a digit after a digit at a full line begins one", a19 + "12", "genko", 2},
      {"digits take their half cells under the word processor", Times(40, "7"), "20x20", 1},
      {"41 digits", Times(41, "7"), "20x20", 2},
      {"half-width katakana are one half cell", ShiftJis(Times(40, "ｱ")), "20x20", 1},
      {"41 of them", ShiftJis(Times(41, "ｱ")), "20x20", 2},
      {"half-width katakana take a cell in manuscript", ShiftJis(Times(21, "ｱ")), "genko", 2},
      {"spaces are one half cell", Times(40, " "), "20x20", 1},
      {"41 spaces", Times(41, " "), "20x20", 2},
      {"ideographic spaces are two", ShiftJis(Times(21, "　")), "20x20", 2},
      {"a line break at a full line begins one line", a20 + "\n", "20x20", 2},
      {"a final line without a break", ShiftJis("あ\nい"), "20x20", 2},
      {"a final line break", ShiftJis("あ\n"), "genko", 2},
      {"after a break the manuscript's first cell stays blank", "\n" + a20, "genko", 3},
      {"after a break the word processor's line is empty", "\n" + a20, "20x20", 2},
      {"carriage returns are no text", ShiftJis("あ\r\nい\r"), "20x20", 2},
      {"a carriage return between a lead byte and its trail", "\x82\r\xA0", "1x1", 1},
      {"a lead byte at the end is a full-width character", a19 + "a\x82", "20x20", 2},
      {"and takes a cell", a19 + "a\x82", "genko", 2},
      {"a lead byte before a line break takes it as its trail", "\x82\n\x82\n", "1x1:wp", 2},
      {"1x1: one full-width character fills a line", ShiftJis("あ"), "1x1", 1},
      {"1x1: two", ShiftJis("あい"), "1x1", 2},
      {"1x1: two letters share it", "ab", "1x1", 1},
      {"1x1: punctuation hangs", ShiftJis("あ。」"), "1x1", 1},
      {"1x1 manuscript: digits after the first begin lines", "123", "1x1:genko", 3},
      {"100x100: a full line", ShiftJis(Times(100, "あ")), "100x100", 1},
      {"100x100: one over", ShiftJis(Times(101, "あ")), "100x100", 2},
      {"100x100 manuscript: one over", ShiftJis(Times(101, "あ")), "100x100:genko", 2},
      {"17x10 manuscript lines", ShiftJis(Times(35, "あ")), "17x10:genko", 3},
  };
  for (const BoundaryCase& c : cases) {
    const Paper format = PaperNamed(c.format);
    // Pieces of 1 byte split every two-byte character between calls, 7 being odd shifts the cuts
    // against the pairs, and size + 1 is meant to pass the text in one call while staying above 0
    // for the empty text.
    for (const size_t piece : {size_t{1}, size_t{7}, c.text.size() + 1}) {
      EXPECT_EQ(Count(c.text, {format}, piece)[0].lines, c.lines)
          << c.shows << " (" << c.format << ", pieces of " << piece << ")";
    }
    // Count, Laid and the reference are each held against the literal number, so an error shared
    // by all three would still show.
    EXPECT_EQ(Laid(c.text, format).lines, c.lines) << c.shows << " (layout)";
    EXPECT_EQ(ReferencePaperCount(c.text, format).lines, c.lines) << c.shows << " (reference)";
  }
}

TEST(Papers, PagesOfLines) {
  const Paper genko = PaperNamed("genko");
  // Pages are lines divided by the format's lines, rounded up: 19 breaks make 20 lines and (20 +
  // 19) / 20 = 1 page, while 20 breaks make 21 lines and (21 + 19) / 20 = 2 pages.
  EXPECT_EQ(Count(Times(19, "\n"), {genko}, 64)[0].pages, 1);  // 20 lines
  EXPECT_EQ(Count(Times(20, "\n"), {genko}, 64)[0].pages, 2);  // 21
  EXPECT_EQ(Count("", {PaperNamed("1x1")}, 64)[0].pages, 1);
  // With one line to a page, 5 breaks give 6 lines and so 6 pages.
  EXPECT_EQ(Count(Times(5, "\n"), {PaperNamed("3x1")}, 64)[0].pages, 6);
}

// Random texts of the characters that matter at a line's end, across chunks of every size: the
// counter agrees with the reference, and genko with the analysis's own manuscript count.
TEST(Papers, CounterAgreesWithTheReferenceAndTheAnalysis) {
  // The lone lead bytes pair with whatever piece comes next, so they can swallow a line break or
  // shift the pairing of what follows. The piece 9F 81 76 reads as 0x9F81 and the letter v by
  // itself, but after a lone 0x81 it reads as 0x819F and 0x8176, which hangs.
  const std::vector<std::string> pieces = {ShiftJis("あ"),
                                           ShiftJis("漢"),
                                           "a",
                                           "1",
                                           "9",
                                           ShiftJis("。"),
                                           ShiftJis("、"),
                                           ShiftJis("」"),
                                           ShiftJis("』"),
                                           ",",
                                           "!",
                                           "?",
                                           ShiftJis("ｱ"),
                                           ShiftJis("｡"),
                                           " ",
                                           ShiftJis("　"),
                                           "\n",
                                           "\r\n",
                                           "\r",
                                           "\x82",
                                           "\x81",
                                           "\xE0",
                                           "\x81\x81",
                                           "\x81\x42",
                                           "\x9F\x81\x76",
                                           ShiftJis("「"),
                                           ShiftJis("１")};
  // genko has to stay first, since counted[0] is compared with the analysis's manuscript count at
  // the end of each round.
  const std::vector<Paper> formats = {
      PaperNamed("genko"),     PaperNamed("20x20"),   PaperNamed("1x1"),
      PaperNamed("1x1:genko"), PaperNamed("2x3"),     PaperNamed("7x5:genko"),
      PaperNamed("42x34"),     PaperNamed("100x100"), PaperNamed("100x100:genko")};
  // The seed is fixed and the standard defines the sequence of mt19937, so a failing round can be
  // repeated from its number.
  std::mt19937 random(20);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    // A length of 0 to 1599 bytes is only the point at which adding stops: the last run may carry
    // the text past it, and 0 leaves the text empty.
    const int length = static_cast<int>(random() % 1600);
    // Long runs of one piece reach full lines of the wide formats too.
    while (static_cast<int>(text.size()) < length) {
      const std::string& piece = pieces[random() % pieces.size()];
      // About one pick in four is repeated 0 to 119 times. A repeat of 0 adds nothing, and the
      // loop simply picks again.
      text += Times(random() % 4 == 0 ? static_cast<int>(random() % 120) : 1, piece);
    }
    // In 8 of the 400 rounds the text is followed by 0x1A and a second copy of itself, which must
    // add no lines. This holds even if the first copy ends in a lone lead byte, because the
    // reference cuts at 0x1A before it pairs bytes.
    if (round % 50 == 0) text += "\x1A" + text;
    const size_t size = 1 + random() % 700;
    const std::vector<PaperCount> counted = Count(text, formats, size);
    for (size_t f = 0; f < formats.size(); ++f) {
      const PaperCount want = ReferencePaperCount(text, formats[f]);
      // ASSERT ends the test at the first mismatch, which keeps one fault from filling the log
      // over the remaining rounds. counted[f] belongs to formats[f], so both must keep the same
      // order.
      ASSERT_EQ(counted[f].lines, want.lines)
          << PaperName(formats[f]) << " " << PaperRuleName(formats[f].rule) << ", round " << round
          << ", pieces of " << size;
      ASSERT_EQ(counted[f].pages, want.pages);
      ASSERT_EQ(Laid(text, formats[f]).lines, want.lines) << "layout, round " << round;
    }
    MemorySource source{text};
    TextReader reader;
    reader.OpenSource(MemorySource::Read, &source);
    TextStats stats{};
    ASSERT_EQ(AnalyzeText(reader, stats), AnalyzeOk);
    // manuscriptLines is one less than the lines filled, like newLines in the reference, hence the
    // + 1; the widening to 64 bits comes before the addition.
    ASSERT_EQ(counted[0].lines, std::int64_t{stats.manuscriptLines} + 1) << "round " << round;
  }
}

TEST(Papers, ReadsTheFormatsAndNamesThem) {
  // For a text that must be refused only name matters; rule, cells and lines are then placeholders
  // that the loop never reads.
  struct PaperCase {
    const char* formatText;
    const char* name;  // nullptr: not a format
    PaperRule rule;
    int cells;
    int lines;
  };
  // The rows fix the limits and the spelling. Cells of 1 and 100 are accepted, 0 and 101 refused;
  // a size without a suffix means the word processor rule; genko takes no suffix of its own;
  // capitals are refused. Leading zeros do not count, however many there are, while 99999999999 is
  // beyond a 32-bit int and must be refused, not wrapped to a smaller number.
  const std::vector<PaperCase> formatTexts = {
      {"genko", "genko", PaperRule::Manuscript, 20, 20},
      {"42x34", "42x34", PaperRule::WordProcessor, 42, 34},
      {"20x20:wp", "20x20", PaperRule::WordProcessor, 20, 20},
      {"020x020", "20x20", PaperRule::WordProcessor, 20, 20},
      {"17x10:genko", "17x10", PaperRule::Manuscript, 17, 10},
      {"1x1", "1x1", PaperRule::WordProcessor, 1, 1},
      {"100x100:genko", "100x100", PaperRule::Manuscript, 100, 100},
      {"0x20", nullptr, {}, 0, 0},
      {"20x0", nullptr, {}, 0, 0},
      {"101x20", nullptr, {}, 0, 0},
      {"20*20", nullptr, {}, 0, 0},
      {"x20", nullptr, {}, 0, 0},
      {"20x", nullptr, {}, 0, 0},
      {"20x20:word", nullptr, {}, 0, 0},
      {"20x20:", nullptr, {}, 0, 0},
      {"", nullptr, {}, 0, 0},
      {"+20x20", nullptr, {}, 0, 0},
      {"20X20", nullptr, {}, 0, 0},
      {"20x20x20", nullptr, {}, 0, 0},
      {"00000000000000000000020x20", "20x20", PaperRule::WordProcessor, 20, 20},
      {"99999999999x20", nullptr, {}, 0, 0},
      {"GENKO", nullptr, {}, 0, 0},
      {"genko:wp", nullptr, {}, 0, 0},
  };
  for (const PaperCase& s : formatTexts) {
    Paper format;
    const bool parsed = ParsePaper(s.formatText, format);
    EXPECT_EQ(parsed, s.name != nullptr) << "'" << s.formatText << "'";
    // A wrong verdict is already recorded above. Skipping here also keeps a null name from being
    // compared with a string.
    if (!parsed || s.name == nullptr) continue;
    EXPECT_EQ(PaperName(format), s.name) << s.formatText;
    EXPECT_EQ(format.rule, s.rule) << s.formatText;
    EXPECT_EQ(format.cells, s.cells) << s.formatText;
    EXPECT_EQ(format.lines, s.lines) << s.formatText;
  }
}

}  // namespace
