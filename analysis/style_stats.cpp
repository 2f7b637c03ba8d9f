#include "analysis/style_stats.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "analysis/kernel.h"

namespace {

// The ASCII space and the ideographic space, which do not end a line's last character.
constexpr bool IsSpace(int c) { return c == 0x20 || c == 0x8140; }

// 。
constexpr int kFullStop = 0x8142;

// Whether lead and trail make a kanji: a code from 0x889F up.
inline bool IsKanjiPair(int lead, int trail) {
  return InRange(lead, 0x89, 0x9F) || lead >= 0xE0 || (lead == 0x88 && trail >= 0x9F);
}

}  // namespace

TextPosition StyleTracker::Here() {
  const TextPosition at{line_, column_};
  return locate_ != nullptr ? locate_(locateContext_, at, ordinal_) : at;
}

void StyleTracker::Add(StylePlaces& places, TextPosition at, std::int64_t length) const {
  if (places.kept.size() < keep_) {
    places.kept.push_back(at);
    places.lengths.push_back(length);
  }
  ++places.count;
}

void StyleTracker::EndSentence(std::int64_t ordinal) {
  // No line break goes between two characters of one line: the characters and line breaks from
  // the sentence's first to its last, both included.
  const std::int64_t length = line_ + ordinal - sentenceStartIndex_ + 1;
  if (sentenceLength_ > limits_.sentence) Add(result_.longSentences, sentenceStart_, length);
  if (sentenceCommas_ > limits_.commas) Add(result_.commaHeavy, sentenceStart_, length);
  inSentence_ = false;
}

void StyleTracker::EndLine() {
  if (IsClosingBracket(lastOnLine_)) {
    ++result_.counts.dialogueLines;
  } else if (lineHasMark_) {
    ++result_.counts.narrationLines;
  }
  lastOnLine_ = 0;
  lineHasMark_ = false;
  lineHasChars_ = false;
}

void StyleTracker::EndRun() {
  if (run_ == RunKind::Kanji && runLength_ > limits_.kanjiRun) AddLongKanjiRun(runLength_);
  run_ = RunKind::None;
  runLength_ = 0;
}

void StyleTracker::AddLongKanjiRun(std::int64_t length) {
  // Located at its end, which asks for no place before any asked for already, unless a run
  // ended on it and located it then.
  TextPosition at = runStart_;
  if (locate_ != nullptr) {
    at = runStartOrdinal_ == locatedRunOrdinal_
             ? locatedRunStart_
             : locate_(locateContext_, runStart_, runStartOrdinal_);
  }
  Add(result_.longKanjiRuns, at, length);
}

void StyleTracker::LocateAtRunEnd() {
  // The start of a kanji run that goes on into the next run is the one place before the next
  // character that may still be asked for: it is located now, so that the hook keeps nothing
  // for it, however many runs the kanji run goes on over.
  if (run_ == RunKind::Kanji && runStartOrdinal_ != locatedRunOrdinal_) {
    locatedRunStart_ = locate_(locateContext_, runStart_, runStartOrdinal_);
    locatedRunOrdinal_ = runStartOrdinal_;
  }
  locate_(locateContext_, TextPosition{line_, column_}, ordinal_);
}

void StyleTracker::SumStretches() {
  for (int k = 0; k < kRunKinds; ++k) {
    result_.counts.runs[k].chars += static_cast<std::int64_t>(stretchChars_ >> (16 * k) & 0xFFFF);
    result_.counts.runs[k].runs += static_cast<std::int64_t>(stretchRuns_ >> (16 * k) & 0xFFFF);
  }
  stretchChars_ = stretchRuns_ = 0;
  stretchesSinceSum_ = 0;
}

void StyleTracker::Take(const unsigned char* bytes, std::size_t size) {
  // The stretches where the kernel has them; else the rules alone.
  if (const auto stretches = CurrentKernel().takeStyleStretches; stretches != nullptr) {
    stretches(*this, bytes, 0, size);
  } else {
    TakeCharacters(bytes, 0, size);
  }
  // Runs may be short (a pair of its own, a small block's text): the hook is told at a run's end
  // once in a stride of text, not at every one.
  if (locate_ != nullptr && (sinceLocated_ += size) >= kStyleLocateStride) {
    LocateAtRunEnd();
    sinceLocated_ = 0;
  }
}

void StyleTracker::TakeCharacters(const unsigned char* bytes, std::size_t i, std::size_t size) {
  // Most characters are kana or kanji inside a sentence: no punctuation, no line end, no mark.
  // What they change is held in locals, which the compiler may keep in registers, and written
  // back before any other character goes through every rule, and at the end.
  std::int64_t chars[kRunKinds] = {};  // characters and runs not yet added to the counts
  std::int64_t runs[kRunKinds] = {};
  bool common = false;  // a character of the common paths came since the state was written back
  const auto store = [&](std::int64_t sentenceLength, std::int64_t runLength, std::int64_t column,
                         std::int64_t ordinal, int last, RunKind run, std::int64_t startColumn,
                         std::int64_t startOrdinal, CharClass prev) {
    sentenceLength_ = sentenceLength;
    prevClass_ = prev;
    if (run == RunKind::Kanji) {  // a kanji run goes on: where it began
      runStart_ = TextPosition{line_, startColumn};
      runStartOrdinal_ = startOrdinal;
    }
    runLength_ = runLength;
    column_ = column;
    ordinal_ = ordinal;
    run_ = run;
    for (int k = 0; k < kRunKinds; ++k) {
      result_.counts.runs[k].chars += chars[k];
      result_.counts.runs[k].runs += runs[k];
      chars[k] = runs[k] = 0;
    }
    if (common) {
      lastOnLine_ = last;
      lineHasChars_ = true;
      common = false;
    }
  };
  std::int64_t sentenceLength = sentenceLength_;
  std::int64_t runLength = runLength_;
  std::int64_t column = column_;
  std::int64_t ordinal = ordinal_;
  int last = lastOnLine_;
  RunKind run = run_;
  std::int64_t startColumn = runStart_.column;  // where the kanji run being read began
  std::int64_t startOrdinal = runStartOrdinal_;
  CharClass prev = prevClass_;

  while (i < size) {
    int c = bytes[i++];
    if (IsLeadByte(c)) c = PairWith(c, bytes, i, size);
    // Which of hiragana (0), katakana (1), kanji (2) and Latin (3) c is, without a branch
    // between them.
    const bool hiragana = IsHiragana(c);
    // ー and 々 on a run of their kind.
    const bool katakana =
        InRange(c, 0x8340, 0x8393) | ((c == kProlongedSoundMark) & (run == RunKind::Katakana));
    const bool kanji = (c >= 0x889F) | ((c == kIterationMark) & (run == RunKind::Kanji));
    const bool latin = IsLatin(c);
    if ((hiragana | katakana | kanji | latin) & inSentence_) {
      const int k =
          static_cast<int>(katakana) + 2 * static_cast<int>(kanji) + 3 * static_cast<int>(latin);
      const auto kind = static_cast<RunKind>(k);
      const bool change = kind != run;
      if (change & (run == RunKind::Kanji) & (runLength > limits_.kanjiRun)) {
        runStart_ = TextPosition{line_, startColumn};
        runStartOrdinal_ = startOrdinal;
        run_ = run;
        runLength_ = runLength;
        EndRun();
      }
      runs[k] += change;
      const bool newKanji = change & kanji;
      startColumn = newKanji ? column : startColumn;
      startOrdinal = newKanji ? ordinal : startOrdinal;
      run = kind;
      runLength = change ? 1 : runLength + 1;
      ++sentenceLength;
      ++chars[k];
      last = c;
      ++column;
      ++ordinal;
      prev = CharClass::None;
      common = true;
      // The rest of a stretch of this kind in the run is counted in one go.
      const std::size_t from = i;
      if (kind == RunKind::Kanji) {
        while (i + 1 < size && (IsKanjiPair(bytes[i], bytes[i + 1]) ||
                                (bytes[i] == 0x81 && bytes[i + 1] == 0x58))) {
          i += 2;
        }
      } else if (kind == RunKind::Hiragana) {
        while (i + 1 < size && bytes[i] == 0x82 && InRange(bytes[i + 1], 0x9F, 0xF1)) i += 2;
      } else if (kind == RunKind::Katakana) {
        while (i + 1 < size && ((bytes[i] == 0x83 && InRange(bytes[i + 1], 0x40, 0x93)) ||
                                (bytes[i] == 0x81 && bytes[i + 1] == 0x5B))) {
          i += 2;
        }
      } else if (c < 0x80) {
        while (i < size && IsLatin(bytes[i])) ++i;
      }
      if (i > from) {
        const bool pairs = kind != RunKind::Latin;
        const auto n = static_cast<std::int64_t>(pairs ? (i - from) / 2 : i - from);
        sentenceLength += n;
        runLength += n;
        chars[k] += n;
        column += n;
        ordinal += n;
        last = pairs ? bytes[i - 2] * 256 + bytes[i - 1] : bytes[i - 1];
      }
      continue;
    }
    // Spaces, commas, a full stop that ends a sentence and ASCII of no class in one take paths of
    // their own, which end the run before them unless it is a long kanji run, whose place the
    // rules take.
    const bool longKanji = run == RunKind::Kanji && runLength > limits_.kanjiRun;
    if (c == kFullStop && inSentence_ && prev == CharClass::None && !longKanji) {
      ++sentenceLength;
      sentenceLength_ = sentenceLength;
      EndSentence(ordinal);
      last = c;
      lineHasMark_ = true;
      prev = CharClass::Terminator;
      run = RunKind::None;
      runLength = 0;
      ++column;
      ++ordinal;
      common = true;
      continue;
    }
    if (c < 0x80 && inSentence_ && !IsLatin(c) && !IsSpaceOrBreak(c) &&
        ClassOf(c) == CharClass::None && !longKanji) {
      ++sentenceLength;
      last = c;
      prev = CharClass::None;
      run = RunKind::None;
      runLength = 0;
      ++column;
      ++ordinal;
      common = true;
      continue;
    }
    if ((IsSpace(c) || IsComma(c)) && !longKanji) {
      const bool comma = !IsSpace(c);
      if (comma & inSentence_) {
        ++sentenceLength;
        ++sentenceCommas_;
      }
      if (comma) last = c;
      lineHasMark_ |= IsNarrationMark(c);
      prev = comma ? CharClass::Comma : CharClass::None;
      run = RunKind::None;
      runLength = 0;
      ++column;
      ++ordinal;
      common = true;
      continue;
    }
    store(sentenceLength, runLength, column, ordinal, last, run, startColumn, startOrdinal, prev);
    Character(c);
    sentenceLength = sentenceLength_;
    runLength = runLength_;
    column = column_;
    ordinal = ordinal_;
    last = lastOnLine_;
    run = run_;
    startColumn = runStart_.column;
    startOrdinal = runStartOrdinal_;
    prev = prevClass_;
  }
  store(sentenceLength, runLength, column, ordinal, last, run, startColumn, startOrdinal, prev);
}

void StyleTracker::LineBreak() {
  // Of class None, counted in no sentence, on no run: as Character(kLineBreak) takes it.
  prevClass_ = CharClass::None;
  EndRun();
  if (locate_ != nullptr) locate_(locateContext_, TextPosition{line_, column_}, ordinal_);
  EndLine();
  ++line_;
  column_ = 1;
}

void StyleTracker::StartRun(RunKind kind) {
  EndRun();
  run_ = kind;
  ++result_.counts.runs[static_cast<int>(kind)].runs;
  runStart_ = TextPosition{line_, column_};
  runStartOrdinal_ = ordinal_;
}

void StyleTracker::Character(int c) {
  // Sentences: one begins at a counted character of class None, and ends where the
  // analysis counts a sentence.
  const CharClass cls = ClassOf(c);
  const bool counted = !IsSpaceOrBreak(c);
  if (!inSentence_ && counted && cls == CharClass::None) {
    inSentence_ = true;
    sentenceStart_ = Here();
    sentenceStartIndex_ = line_ + ordinal_;
    sentenceLength_ = 0;
    sentenceCommas_ = 0;
  }
  if (inSentence_ && counted) {
    ++sentenceLength_;
    if (cls == CharClass::Comma) ++sentenceCommas_;
  }
  if (cls == CharClass::Terminator && prevClass_ == CharClass::None && inSentence_) {
    EndSentence(ordinal_);
  }
  prevClass_ = cls;

  // Runs: a character of another kind ends the run before it.
  const RunKind kind = RunKindOf(c, run_);
  if (kind != run_) {
    if (kind == RunKind::None) {
      EndRun();
    } else {
      StartRun(kind);
    }
  }
  if (kind != RunKind::None) {
    ++runLength_;
    ++result_.counts.runs[static_cast<int>(kind)].chars;
  }

  // Lines, and the place of the next character.
  if (c == kLineBreak) {
    if (locate_ != nullptr) locate_(locateContext_, TextPosition{line_, column_}, ordinal_);
    EndLine();
    ++line_;
    column_ = 1;
    return;
  }
  lineHasChars_ = true;
  if (!IsSpace(c)) lastOnLine_ = c;
  if (IsNarrationMark(c)) lineHasMark_ = true;
  ++column_;
  ++ordinal_;
}

StyleResult StyleTracker::Finish() {
  SumStretches();
  EndRun();
  if (lineHasChars_) EndLine();  // the last piece is a line when it is not empty
  inSentence_ = false;           // a text after the last end is no sentence
  StyleResult result = std::move(result_);
  result_ = StyleResult{};
  return result;
}

std::optional<double> Readability(std::int64_t total, std::int64_t sentences, std::int64_t commas,
                                  const StyleCounts& counts) {
  if (sentences == 0) return std::nullopt;
  const auto average = [&](RunKind kind) {
    const RunTally& tally = counts.runs[static_cast<int>(kind)];
    return tally.runs == 0 ? 0.0
                           : static_cast<double>(tally.chars) / static_cast<double>(tally.runs);
  };
  const double ls = static_cast<double>(total) / static_cast<double>(sentences);
  const double cp = static_cast<double>(commas) / static_cast<double>(sentences);
  return -0.12 * ls - 1.37 * average(RunKind::Latin) + 7.4 * average(RunKind::Hiragana) -
         23.18 * average(RunKind::Kanji) - 5.4 * average(RunKind::Katakana) - 4.67 * cp + 115.79;
}
