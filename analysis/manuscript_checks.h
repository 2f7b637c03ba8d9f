// The manuscript conventions that an editor marks first, and the monotony of sentence endings.
//
// A ChecksTracker takes the text as the analysis's reader forms it (its runs of whole characters,
// TextReader::HearRuns), or the character codes one by one, and keeps the places where a rule is
// broken: each as its line, its column and its length in characters. It knows the rules alone;
// which of them are shown, and how, is the caller's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/style_stats.h"

// The rules, in the order in which they are listed and reported.
enum class CheckRule : int {
  Indent = 0,        // a paragraph that begins with neither 　 nor an opening bracket
  PunctBeforeClose,  // 。 or 、 directly before a closing bracket
  SpaceAfterMark,    // ！ or ？ followed by something other than 　 or a closing bracket
  OddEllipsis,       // a run of … of odd length
  OddDash,           // a run of ― of odd length
  DoubledPunct,      // 。。 or 、、
  InterpunctRun,     // ・・
  ChoonpuRun,        // ーー
  Minus,             // − not before a digit or a kanji numeral
  LongNumeral,       // a run of digits longer than the limit
  SameEndings,       // more narration sentences with one ending in a row than the limit
  MixedForms,        // the rarer form of a pair of full-width and half-width forms
};

// The number of rules.
constexpr int kCheckRules = 12;

// The pairs of forms of mixed-forms, in the order in which they are listed.
enum class FormPair : int {
  Digits = 0,   // 0-9 / ０-９, by runs
  Latin,        // A-Z a-z / Ａ-Ｚ ａ-ｚ, by runs
  Comma,        // 、 / ，
  Period,       // 。 / ．
  Exclamation,  // ！ / !
  Question,     // ？ / ?
  Interpunct,   // ・ / ･
  Choonpu,      // ー / ｰ
  Corner,       // 「」 / ｢｣, each bracket alone
};

// The number of pairs of forms.
constexpr int kFormPairs = 9;

// The rules asked for, one bit per CheckRule.
using CheckRules = std::uint32_t;

// Every rule.
constexpr CheckRules kAllCheckRules = (CheckRules{1} << kCheckRules) - 1;

// Whether rules holds rule.
constexpr bool HasRule(CheckRules rules, CheckRule rule) {
  return (rules >> static_cast<int>(rule) & 1U) != 0;
}

// The limits of the rules that take one.
struct CheckLimits {
  std::int32_t digits = 2;        // long-numeral: a run of more digits is long (1-100)
  std::int32_t sameEndings = 2;   // same-endings: a run of more sentences is reported (1-100)
  std::int32_t endingLength = 1;  // same-endings: the characters of an ending (1-10)
};

// The bounds of each limit.
constexpr std::int32_t kMaxDigitsLow = 1, kMaxDigitsHigh = 100;
constexpr std::int32_t kMaxSameEndingsLow = 1, kMaxSameEndingsHigh = 100;
constexpr std::int32_t kEndingLengthLow = 1, kEndingLengthHigh = 10;

// One place in 16 bytes: line and column as TextPosition gives them (a place beyond 32 bits keeps
// the largest), the characters it spans (line breaks included), and what its rule adds to it.
struct CheckPlace {
  std::uint32_t line;    // 1 + the line breaks before it
  std::uint32_t column;  // 1 + the characters before it on its line
  std::uint32_t length;  // the characters it spans, line breaks included
  std::uint32_t detail;  // same-endings: the sentences; mixed-forms: the FormPair; else 0
  bool operator==(const CheckPlace& other) const {
    return line == other.line && column == other.column && length == other.length &&
           detail == other.detail;
  }
};

// The places of one rule: the first `keep` of them in text order, and how many there are.
struct CheckPlaces {
  std::vector<CheckPlace> kept;  // in text order
  std::int64_t count = 0;        // all places, kept or not
};

// An ending of narration sentences and how many such sentences end with it.
struct EndingCount {
  std::string ending;  // its characters as Shift_JIS bytes
  std::int64_t count;  // narration sentences with it
};

// What the rules found in one text.
struct ChecksResult {
  std::array<CheckPlaces, kCheckRules> places;  // by CheckRule
  std::vector<std::string> runEndings;  // same-endings: the ending of each place kept, in order
  std::vector<EndingCount> endings;     // the ten most frequent endings, the most first
};

// The endings that ChecksResult::endings lists at most.
constexpr std::size_t kEndingsListed = 10;

// Follows a text character by character and keeps the places where the rules are broken.
class ChecksTracker {
 public:
  // Checks against limits; keeps the first keep places of each rule (all of them by default).
  explicit ChecksTracker(const CheckLimits& limits, std::size_t keep = SIZE_MAX);

  // Moves every place through locate (with context) as it is found; without it places stay.
  // Calls come in text order, as StyleTracker makes them.
  void SetLocate(StyleLocate locate, void* context) {
    locate_ = locate;
    locateContext_ = context;
  }

  // Takes the next run of the text as the reader forms it (TextReader::HearRuns): whole
  // characters, a lead byte (0x80-0x9F, 0xE0-0xFF) and the byte after it one of them, but for a
  // lead byte that ends the text's last run, whose second byte the end of the text cut off.
  void Take(const unsigned char* bytes, std::size_t size);

  // Takes the next character, code c.
  void Character(int c);

  // The text has ended: every run and line is closed; returns what the rules found.
  ChecksResult Finish();

 private:
  // A stretch of characters of one set, as the run rules read them.
  enum class RunSet : int {
    None,
    Marks,        // ！ ？
    Ellipsis,     // …
    Dash,         // ―
    FullStop,     // 。
    Comma,        // 、
    Interpunct,   // ・
    Choonpu,      // ー
    AsciiDigits,  // 0-9
    WideDigits,   // ０-９
    AsciiLatin,   // A-Z a-z
    WideLatin,    // Ａ-Ｚ ａ-ｚ
  };

  // A sentence that ended while a corner-bracket region was open: dialogue if the region closes.
  struct Pending {
    TextPosition start;    // where it began, located; {0, 0} for a line without characters
    std::int64_t startAt;  // the characters before its start, line breaks included
    std::int64_t endAt;    // the characters before its terminator, line breaks included
    std::int32_t ending;   // its ending's number
  };

  // The set of runs that code c belongs to.
  static RunSet RunSetOf(int c);

  // The place of the character with `ordinal` characters other than line breaks before it, at
  // line and column, moved through the locate hook.
  TextPosition At(std::int64_t line, std::int64_t column, std::int64_t ordinal) const;

  // Adds a place to a rule's list, keeping it when there is room.
  void Add(CheckRule rule, TextPosition at, std::int64_t length, std::uint32_t detail = 0);

  // Ends the run being read; next is the code after it, kLineBreak at a line's or text's end.
  void EndRun(int next);

  // A use of one form of a pair (0 the first, 1 the second), at a place of length characters.
  void UseForm(FormPair pair, int form, TextPosition at, std::int64_t length);

  // A narration sentence ended, or (ending -1) a line without counted characters or a dialogue
  // sentence ended the run of same endings.
  void SentenceEnded(const Pending& sentence);

  // Ends the run of same endings, reporting it when it is long.
  void EndEndingRun();

  // A character other than a space on a line whose indent is not known yet decides it.
  void DecideIndent();

  // Begins a sentence at the current character, which stands at `at`.
  void StartSentence(TextPosition at);

  // Ends the sentence being read at the current character, its terminator.
  void EndSentence();

  // The ending of the sentence being read, as its number among the endings met.
  std::int32_t EndingNumber();

  // A line break, after the character before it.
  void LineBreak();

  // The bytes of the quiet pairs (IsQuietPair) that begin the size bytes at bytes.
  std::size_t QuietPairs(const unsigned char* bytes, std::size_t size) const;

  // A stretch of n characters at from, pairs or single bytes, counted, of no class and no
  // bracket, all of one set (quiet ones of RunSet::None), from the current character on.
  void QuietStretch(const unsigned char* from, std::int64_t n, bool pairs, RunSet set);

  // 、 or 。 (code c) after a character other than itself, with the line's indent known.
  void CommonMark(int c);

  // The SSE2 kernel's stretches take the text through PairStretch and AsciiStretch.
  friend std::size_t TakeChecksStretchSse2(ChecksTracker& tracker, const unsigned char* bytes,
                                           unsigned available, bool pairs);

  // Pushes the codes of the pairs in the lanes of quiet at bytes, the last of them, on the ending.
  void PushEnding(const unsigned char* bytes, unsigned quiet);

  // The sentences of lanes from-to (not included) of a pairs' stretch at bytes, from its lanes
  // of sentence beginnings, words and ends, the stretch beginning at character baseAt.
  void Sentences(const unsigned char* bytes, int from, int to, unsigned begins, unsigned words,
                 unsigned ends, std::int64_t baseAt);

  // 「 or 」 in lane `lane` of a pairs' stretch at bytes, after a character of no class when
  // afterNone: the regions and the sentences, as the character steps take them.
  void CornerLane(const unsigned char* bytes, int lane, bool afterNone, std::int64_t baseAt);

  // The pairs of the stretches (quiet ones, punctuation, brackets, spaces) that begin the 32 of the
  // 64 bytes at bytes, of which the first `available` (0-32) pairs are the text's, all at once, up
  // to what a rule reports or a run that the character steps go on with; returns the bytes
  // taken, 0 when the first pair is none of them.
  std::size_t PairStretch(const unsigned char* bytes, unsigned available);

  // The ASCII letters, spaces and quiet bytes (IsQuietAscii) that begin the 16 bytes at bytes, of
  // which the first `available` (1-16) are the text's, all at once; returns the bytes taken, 0
  // when the first is none of them.
  std::size_t AsciiStretch(const unsigned char* bytes, unsigned available);

  // The characters of a run from bytes[i] on, the common ones on short paths.
  void TakeCharacters(const unsigned char* bytes, std::size_t i, std::size_t size);

  CheckLimits limits_;
  std::size_t keep_;
  // The kernel's stretches and quiet pairs, 16 pairs or bytes at a time; null where the kernel
  // has none and the rules take every character.
  std::size_t (*stretch_)(ChecksTracker& tracker, const unsigned char* bytes, unsigned available,
                          bool pairs) = nullptr;
  std::size_t (*quietPairs_)(const unsigned char* bytes, std::size_t size) = nullptr;
  StyleLocate locate_ = nullptr;
  void* locateContext_ = nullptr;
  ChecksResult result_;

  std::int64_t line_ = 1;     // the line of the current character
  std::int64_t column_ = 1;   // its column
  std::int64_t ordinal_ = 0;  // characters other than line breaks before it
  std::int64_t at_ = 0;       // characters before it, line breaks included

  // indent
  bool lineOpen_ = false;           // the line holds a character
  bool indentKnown_ = false;        // the line's first character other than spaces has come
  int lineFirst_ = 0;               // the line's first character
  TextPosition lineFirstAt_{0, 0};  // where it stands
  bool lineCounted_ = false;        // the line holds a counted character

  // punct-before-close
  int prev_ = kLineBreak;      // the previous character
  TextPosition prevAt_{0, 0};  // where it stands when it is 。 or 、

  // the runs
  RunSet run_ = RunSet::None;  // the set of the run being read
  std::int64_t runLength_ = 0;
  TextPosition runAt_{0, 0};  // where it began

  // minus
  bool minusPending_ = false;  // the previous character is −
  TextPosition minusAt_{0, 0};

  // mixed-forms: the uses of each form, with their places
  std::array<std::array<CheckPlaces, 2>, kFormPairs> forms_;

  // same-endings: the sentences
  CharClass prevClass_ = CharClass::None;  // the class of the previous character
  bool inSentence_ = false;
  TextPosition sentenceAt_{0, 0};     // where the sentence being read began, located
  std::int64_t sentenceStartAt_ = 0;  // the characters before it, line breaks included
  std::array<int, 10> endingRing_{};  // its last ending characters, round
  int endingCount_ = 0;               // how many of them it has had
  bool sentenceInRegion_ = false;     // a character of it lies in the open region
  bool sentenceDialogue_ = false;     // a character of it lies in a closed region
  std::int64_t depth_ = 0;            // the corner-bracket depth
  std::vector<Pending> pending_;      // what ended while the region was open
  std::unordered_map<std::string, std::int32_t> endingNumbers_;  // each ending met
  std::vector<std::string> endingTexts_;                         // by number
  std::vector<std::int64_t> endingCounts_;                       // narration sentences, by number
  std::int32_t endingRun_ = -1;        // the ending of the run; -1 for none
  std::int64_t endingRunLength_ = 0;   // its sentences
  TextPosition endingRunAt_{0, 0};     // where its first sentence began
  std::int64_t endingRunStartAt_ = 0;  // the characters before it
  std::int64_t endingRunEndAt_ = 0;    // the characters before its last terminator
  std::string endingScratch_;          // the ending being formed
  // One-character endings: the number of each code met, by its high byte and then its low one,
  // -1 for none yet.
  std::vector<std::vector<std::int32_t>> oneCharEndings_;
};
