#include "analysis/style_stats.h"

#include <utility>

namespace {

// The ASCII space and the ideographic space, which do not end a line's last character.
constexpr bool IsSpace(int c) { return c == 0x20 || c == 0x8140; }

}  // namespace

StylePlace StyleTracker::Here() {
  const StylePlace at{line_, column_};
  return locate_ != nullptr ? locate_(locateContext_, at, ordinal_) : at;
}

void StyleTracker::Add(StylePlaces& places, StylePlace at) const {
  if (places.kept.size() < keep_) places.kept.push_back(at);
  ++places.count;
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
  if (run_ == RunKind::Kanji && runLength_ > limits_.kanjiRun) {
    Add(result_.longKanjiRuns, runStart_);
  }
  run_ = RunKind::None;
  runLength_ = 0;
}

void StyleTracker::Character(int c) {
  // Sentences: one begins at a counted character of class None, and ends where the
  // analysis counts a sentence.
  const CharClass cls = ClassOf(c);
  const bool counted = !IsSpaceOrBreak(c);
  if (!inSentence_ && counted && cls == CharClass::None) {
    inSentence_ = true;
    sentenceStart_ = Here();
    sentenceLength_ = 0;
    sentenceCommas_ = 0;
  }
  if (inSentence_ && counted) {
    ++sentenceLength_;
    if (cls == CharClass::Comma) ++sentenceCommas_;
  }
  if (cls == CharClass::Terminator && prevClass_ == CharClass::None && inSentence_) {
    if (sentenceLength_ > limits_.sentence) Add(result_.longSentences, sentenceStart_);
    if (sentenceCommas_ > limits_.commas) Add(result_.commaHeavy, sentenceStart_);
    inSentence_ = false;
  }
  prevClass_ = cls;

  // Runs: a character of another kind ends the run before it.
  const RunKind kind = RunKindOf(c, run_);
  if (kind != run_) {
    EndRun();
    if (kind != RunKind::None) {
      run_ = kind;
      ++result_.counts.runs[static_cast<int>(kind)].runs;
      if (kind == RunKind::Kanji) runStart_ = Here();
    }
  }
  if (kind != RunKind::None) {
    ++runLength_;
    ++result_.counts.runs[static_cast<int>(kind)].chars;
  }

  // Lines, and the place of the next character.
  if (c == kLineBreak) {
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
