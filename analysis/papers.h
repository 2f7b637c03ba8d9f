// Manuscript formats: the lines and pages a text fills on pages of L lines of C cells, under the
// manuscript rules or the word-processor rules.
//
// Manuscript rules: every character takes a cell; a line break begins a new
// line whose first cell stays blank; a character that finds C cells used
// begins a new line in its first cell, unless it may hang (punctuation and
// 』), which stays beyond the full line; an ASCII digit after an ASCII digit
// shares the cell of the digits before it. On 20 x 20 this is the count of
// the window.
//
// Word-processor rules: a line holds 2C half cells; a one-byte character
// (ASCII and half-width katakana) is one half cell wide, a two-byte one two.
// A line break begins a new line; a character that does not fit on the line
// begins a new one, unless it may hang, which then takes the line past its
// end. Digits get no special treatment.
//
// PaperCounter counts any number of formats from the bytes of the text as the
// analysis's reader forms them (its runs, TextReader::HearRuns), in the same
// read of the file: the reader has left out each 0x0D and ended the text at
// the first 0x1A; the counter pairs bytes as the analysis does.
// PaperLayout places one character at a time, for the manuscript page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/shift_jis_chars.h"

// Which rules lay a text out on a format.
enum class PaperRule : int {
  Manuscript,     // cells of manuscript paper, hanging punctuation, digit runs in one cell
  WordProcessor,  // half cells by the width of each character, hanging punctuation
};

// The least and the most cells a line, and lines a page, of a format.
constexpr int kPaperMinSide = 1;
constexpr int kPaperMaxSide = 100;

// One page format: lines of cells, pages of lines, and the rules.
struct Paper {
  int cells = kCellsPerLine;               // cells a line (C)
  int lines = kLinesPerSheet;              // lines a page (L)
  PaperRule rule = PaperRule::Manuscript;  // how the text is laid out
  bool preset = false;                     // named "genko": 20 x 20 manuscript paper
};

// Reads one format: "genko", "CxL", "CxL:genko" or "CxL:wp" (C and L in decimal, 1-100); false
// when formatText is none of them.
bool ParsePaper(const std::string& formatText, Paper& format);

// The most distinct formats that one run counts.
constexpr std::size_t kMostPapers = 100;

// Whether a and b are one format: the same cells, lines and rules, however each was named
// ("genko" is "20x20:genko", "30x40" is "30x40:wp").
constexpr bool SamePaper(const Paper& a, const Paper& b) {
  return a.cells == b.cells && a.lines == b.lines && a.rule == b.rule;
}

// Reads the value of one --format: a FORMAT or a comma list of them, each added to formats unless
// the same format is there already (it keeps its first place and name); false, with bad the first
// FORMAT that is none, otherwise. The reading stops once formats holds more than kMostPapers.
bool ParsePaperList(const std::string& list, std::vector<Paper>& formats, std::string& bad);

// The format's name in reports: "genko" for the preset, else "CxL" without leading zeros.
std::string PaperName(const Paper& format);

// Whether format has lines of 20 cells under the manuscript rules, as the analysis counts
// them itself: its lines are the analysis's manuscriptLines + 1.
constexpr bool IsAnalysisPaper(const Paper& format) {
  return format.rule == PaperRule::Manuscript && format.cells == kCellsPerLine;
}

// "genko" or "wp".
const char* PaperRuleName(PaperRule rule);

// What a text fills in one format.
struct PaperCount {
  std::int64_t lines = 1;  // lines filled: 1 + the new lines begun (an empty text fills 1)
  std::int64_t pages = 1;  // pages of the format's lines, rounded up
};

// One format named and what a text (or the sum of several) fills in it.
struct PaperFigure {
  Paper format;      // as named
  PaperCount count;  // lines and pages
};

// The pages that lines fill at perPage lines a page, rounded up.
constexpr std::int64_t PagesOf(std::int64_t lines, int perPage) {
  return (lines + perPage - 1) / perPage;
}

// Places the characters of a text on one format, one at a time.
class PaperLayout {
 public:
  explicit PaperLayout(const Paper& format);

  // Places code c (as the analysis forms it) after the characters before it. Under the
  // word-processor rules a character is never SameCell.
  CellPlacement Place(int c);

  // Cells (manuscript) or half cells (word processor) used on the current line, before any
  // that hang beyond it.
  int Column() const { return column_ < limit_ ? column_ : limit_; }

  // What the characters placed so far fill.
  PaperCount Count() const;

 private:
  Paper format_;
  int limit_;               // C cells, or 2C half cells
  int column_ = 0;          // used on the current line; up to limit_, beyond it while hanging
  int prevCode_ = 0;        // code of the previous character
  std::int64_t begun_ = 0;  // new lines begun
};

// Counts formats over the bytes of a text, a run at a time.
class PaperCounter {
 public:
  // Counts the formats given, in their order.
  explicit PaperCounter(std::vector<Paper> formats);

  // Takes the next bytes of the text as the reader forms them (TextReader::HearRuns): no 0x0D,
  // and nothing from the first 0x1A on.
  void Take(const unsigned char* bytes, std::size_t size);

  // Ends the text: a lead byte left without its trail becomes a character of its own.
  void Finish();

  // What the text fills in each format, in the order given; complete after Finish.
  std::vector<PaperCount> Counts() const;

  // The most bytes a chunk of the text is laid out in at once.
  static constexpr int kChunkBytes = 512;

  // The 64-byte words of a chunk and the lead byte before it.
  static constexpr int kChunkWords = (kChunkBytes + 1 + 63) / 64;

 private:
  // Where one format stands.
  struct Line {
    int column = 0;          // as PaperLayout's, at most the line's limit
    std::int64_t begun = 0;  // new lines begun
  };

  // Lays out the characters of the bytes held in chunk_ on every format; a lead byte at their
  // end stays held for its trail. The runs come in whole characters, but a chunk is cut after a
  // fixed count of bytes, not at a run's end, so that every chunk but the last is full: its last
  // byte may be the first of a pair whose second begins the next chunk.
  void LayOut();

  std::vector<Paper> formats_;
  std::vector<Line> state_;
  bool digitBefore_ = false;  // the last character laid out is an ASCII digit
  int held_ = 0;              // bytes gathered in chunk_
  // The text gathered: a pending lead byte, then up to kChunkBytes bytes, then room for the
  // classification to read whole words past them.
  unsigned char chunk_[kChunkBytes + 1 + 128] = {};
};
