// The style of a text: dialogue and narration lines, long and comma-heavy
// sentences, runs of one kind of letter, and a readability score.
//
// A StyleTracker takes the text as the analysis's reader forms it, run after
// run of whole characters (TextReader::HearRuns), pairs the bytes as the
// analysis does, and keeps, besides a few counts, only the places of the
// sentences and kanji runs that pass a limit. It may also take the character
// codes one by one.
// Places are [line, column] in the characters it was given, as the corner
// brackets' are; a Locate hook may move each to where it stands in a file
// that the text was taken from. Each kept place has its length too: the
// characters it spans in the text given, line breaks included.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/text_stats.h"

// The kinds of letters whose runs are counted, in the order of StyleCounts::runs.
enum class RunKind : int { Hiragana = 0, Katakana = 1, Kanji = 2, Latin = 3, None = 4 };

// The number of kinds of runs.
constexpr int kRunKinds = 4;

// The characters and runs of one kind of letter.
struct RunTally {
  std::int64_t chars = 0;  // characters on runs of this kind
  std::int64_t runs = 0;   // runs of this kind
};

// The counts of a text's style that sum over many texts.
struct StyleCounts {
  std::int64_t dialogueLines = 0;             // lines that end in a closing corner bracket
  std::int64_t narrationLines = 0;            // other lines that hold a punctuation mark
  std::array<RunTally, kRunKinds> runs = {};  // by RunKind
};

// The limits that single out a sentence or a run.
struct StyleLimits {
  std::int32_t sentence = 100;  // a longer sentence is long (1-100000)
  std::int32_t commas = 3;      // a sentence with more commas is comma-heavy (0-1000)
  std::int32_t kanjiRun = 6;    // a longer kanji run is long (1-1000)
};

// The bounds of each limit.
constexpr std::int32_t kMaxSentenceLow = 1, kMaxSentenceHigh = 100000;
constexpr std::int32_t kMaxCommasLow = 0, kMaxCommasHigh = 1000;
constexpr std::int32_t kMaxKanjiRunLow = 1, kMaxKanjiRunHigh = 1000;

// The places of one check: the first `keep` of them, and how many there are in all.
struct StylePlaces {
  std::vector<TextPosition> kept;     // in text order
  std::vector<std::int64_t> lengths;  // the characters each kept place spans, line breaks included
  std::int64_t count = 0;             // all places, kept or not
};

// The style of one text.
struct StyleResult {
  StyleCounts counts;         // the counts that sum over texts
  StylePlaces longSentences;  // first characters of the sentences longer than the limit
  StylePlaces commaHeavy;     // first characters of the sentences with more commas than it
  StylePlaces longKanjiRuns;  // first characters of the kanji runs longer than the limit
};

// ・ … and the other marks that make a line narration: 、 。 ・ … ！ ？ ! ?
constexpr bool IsNarrationMark(int c) {
  return c == 0x8141 || c == 0x8142 || c == 0x8145 || c == 0x8163 || c == 0x8149 || c == 0x8148 ||
         c == 0x21 || c == 0x3F;
}

// ー, which goes on a katakana run it follows.
constexpr int kProlongedSoundMark = 0x815B;

// 々, which goes on a kanji run it follows.
constexpr int kIterationMark = 0x8158;

// The kind of run that code c goes on when the run before it is of kind current.
constexpr RunKind RunKindOf(int c, RunKind current) {
  if (IsHiragana(c)) return RunKind::Hiragana;
  if (IsKatakana(c)) return RunKind::Katakana;  // before kanji: ヰ ヱ are katakana here
  if (IsKanji(c)) return RunKind::Kanji;
  if (IsLatin(c)) return RunKind::Latin;
  if (c == kProlongedSoundMark && current == RunKind::Katakana) return RunKind::Katakana;
  if (c == kIterationMark && current == RunKind::Kanji) return RunKind::Kanji;
  return RunKind::None;
}

// Moves a place in the text given to where it stands in a file; ordinal is the number of
// characters other than line breaks before it. Calls come in text order; one at each line break,
// and one at the end of a run once kStyleLocateStride bytes or more were taken since the last of
// those, whose result is not used, tell that nothing before ordinal is asked for again.
using StyleLocate = TextPosition (*)(void* context, TextPosition at, std::int64_t ordinal);

// The bytes after which the locate hook is told, at the next run's end, that nothing before the
// next character is asked for again: what the hook keeps is bounded by about this much text,
// however long a line or a kanji run goes on, at the cost of one call in so many bytes.
constexpr std::size_t kStyleLocateStride = 4096;

// Follows a text character by character and keeps its style.
class StyleTracker {
 public:
  // Checks against limits; keeps the first keep places of each check (all of them by default).
  explicit StyleTracker(const StyleLimits& limits, std::size_t keep = SIZE_MAX)
      : limits_(limits), keep_(keep) {}

  // Moves every place through locate (with context) as it is found; without it places stay.
  void SetLocate(StyleLocate locate, void* context) {
    locate_ = locate;
    locateContext_ = context;
  }

  // Takes the next run of the text as the reader forms it: no 0x0D, nothing from the first 0x1A
  // on, whole characters (a lead byte, 0x80-0x9F or 0xE0-0xFF, and the byte after it are one),
  // and kRunLoadSize bytes loadable from any of its bytes. Only the text's last run may end in a
  // lead byte alone, which the end of the text cut off: lead * 256 + kEndOfText.
  void Take(const unsigned char* bytes, std::size_t size);

  // Takes the next character, code c.
  void Character(int c);

  // The characters other than line breaks taken so far.
  std::int64_t Ordinal() const { return ordinal_; }

  // The text has ended: the last line and run are closed; returns the style.
  StyleResult Finish();

 private:
  // The SSE2 kernel's wide steps take the text through TakeStretches.
  friend void TakeStyleStretchesSse2(StyleTracker& tracker, const unsigned char* bytes,
                                     std::size_t from, std::size_t size);

  // The character of lead and the byte at bytes[i], which it takes (i moves past it); at the end
  // of the run (only the text's last run ends in a lone lead byte), lead and kEndOfText.
  static int PairWith(int lead, const unsigned char* bytes, std::size_t& i, std::size_t size) {
    return lead * 256 + (i < size ? bytes[i++] : kEndOfText);
  }

  // Ends the line being read.
  void EndLine();

  // Ends the run being read.
  void EndRun();

  // Ends the run being read and begins one of kind at the current character.
  void StartRun(RunKind kind);

  // The place of the current character, moved through the locate hook.
  TextPosition Here();

  // Adds a place of length characters to a list, keeping it when there is room.
  void Add(StylePlaces& places, TextPosition at, std::int64_t length) const;

  // Adds the sentence being read, which ends at the character ordinal (on the current line), to
  // the long and the comma-heavy ones where it passes their limits.
  void EndSentence(std::int64_t ordinal);

  // Counts the kanji run being read, of length characters, among the long ones, located where it
  // began.
  void AddLongKanjiRun(std::int64_t length);

  // At the end of a run: locates the start of the kanji run being read, if any, and tells the
  // locate hook that nothing before the next character is asked for again.
  void LocateAtRunEnd();

  // Take's characters from bytes[i] on, one by one, the common ones on short paths.
  void TakeCharacters(const unsigned char* bytes, std::size_t i, std::size_t size);

  // Take's characters from bytes[i] on with the SSE2 stretches of letters (in
  // style_stretches_sse2.cpp, of the kernels that have them), the rest one by one.
  void TakeStretches(const unsigned char* bytes, std::size_t i, std::size_t size);

  // The letters, digits, ASCII spaces and other ASCII of class None that begin the 16 bytes at
  // bytes, of which the first `available` (1-16) are the text's, all at once; returns the bytes
  // taken, 0 when the first is none of them.
  std::size_t AsciiStretch(const unsigned char* bytes, unsigned available);

  // The pairs that begin the 16 of the 32 bytes at bytes, of which the first `available` (0-16)
  // are the text's, as far as they are letters, ー, 々, 「 『 』 ・ …, ideographic spaces, commas
  // and terminators, all at once; returns the bytes taken, 0 when the first pair is none of them.
  std::size_t PairStretch(const unsigned char* bytes, unsigned available);

  // The sentences of a stretch of n characters, from its lanes of words (counted characters of
  // class None), commas, terminators and spaces: the lengths and commas added, the ends checked.
  void StretchSentences(int n, unsigned words, unsigned commas, unsigned terminators,
                        unsigned spaces);

  // A line break, by every rule, on a path of its own.
  void LineBreak();

  // Adds the characters and runs that the stretches counted to the counts.
  void SumStretches();

  // The stretches whose counts may wait in the fields of 16 bits, each adding 16 at most.
  static constexpr int kStretchesBeforeSum = 4095;

  StyleLimits limits_;
  std::size_t keep_;
  StyleLocate locate_ = nullptr;
  void* locateContext_ = nullptr;
  StyleResult result_;

  std::int64_t line_ = 1;     // the line of the current character
  std::int64_t column_ = 1;   // its column
  std::int64_t ordinal_ = 0;  // characters other than line breaks before it

  std::size_t sinceLocated_ = 0;  // bytes taken since the locate hook was last told at a run end

  int lastOnLine_ = 0;         // the last character of the line other than spaces; 0 for none
  bool lineHasMark_ = false;   // the line holds a narration mark
  bool lineHasChars_ = false;  // the line holds a character

  CharClass prevClass_ = CharClass::None;  // the class of the previous character
  bool inSentence_ = false;                // a sentence has begun and not ended
  TextPosition sentenceStart_{0, 0};       // where it began
  std::int64_t sentenceStartIndex_ = 0;    // its line and ordinal summed: characters and line
                                           // breaks before it, plus one
  std::int64_t sentenceLength_ = 0;        // its counted characters so far
  std::int64_t sentenceCommas_ = 0;        // its commas so far

  RunKind run_ = RunKind::None;          // the kind of the run being read
  std::int64_t runLength_ = 0;           // its characters so far
  TextPosition runStart_{0, 0};          // where a kanji run began, in the text given
  std::int64_t runStartOrdinal_ = 0;     // the characters other than line breaks before it
  std::int64_t locatedRunOrdinal_ = -1;  // the runStartOrdinal_ located at a run's end
  TextPosition locatedRunStart_{0, 0};   // where the locate hook put it

  std::uint64_t stretchChars_ = 0;  // characters on runs, by RunKind in fields of 16 bits, not
                                    // yet in the counts
  std::uint64_t stretchRuns_ = 0;   // runs, in the same way
  int stretchesSinceSum_ = 0;       // stretches counted in them
};

// The readability score of the tallies and runs; none without sentences.
std::optional<double> Readability(std::int64_t total, std::int64_t sentences, std::int64_t commas,
                                  const StyleCounts& counts);
