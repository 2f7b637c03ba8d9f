/*
 * Works out a text's line counts, sentences and letter runs in three separate passes over the same
 * characters, and names the figures in which a tracker's result differs. ReferenceStyleOf has
 * ReferenceChars form the characters once, with their places, and each pass then reads them by
 * index. The sentence pass rests on the classes of ClassOfCode and the run pass on the kinds of
 * SetKind. Push records the places that exceed a limit in text order, the order in which
 * StyleDifference compares them.
 */
#include "tests/analysis/reference_style.h"

#include <cstdint>

#include "tests/analysis/reference_helpers.h"

namespace {

using Character = ReferenceChar;

// 0 none, 1 comma, 2 terminator.
VELTOMA_NOT_COVERED int ClassOfCode(int c) {
  if (In(c, {0x8141, 0x8143, 0xA4, ','})) return 1;
  if (In(c, {0x8142, 0x8144, 0x8148, 0x8149, 0x8176, 0xA1, 0xA3, '!', '?'})) return 2;
  return 0;
}

VELTOMA_NOT_COVERED bool Counted(int c) { return !In(c, {'\n', ' ', 0x8140}); }

// The kind of a letter by its set alone: 0 hiragana, 1 katakana, 2 kanji, 3 Latin, 4 none.
VELTOMA_NOT_COVERED int SetKind(int c) {
  if (Between(c, 0x829F, 0x82F1)) return 0;
  if (Between(c, 0x8340, 0x8393) || Between(c, 0xA6, 0xDD)) return 1;
  // A lead byte cut off by the end of the text can land here too: a lone 0x8A has the code 0x8A00
  // - 1 = 0x89FF.
  if (c >= 0x889F) return 2;
  if (Between(c, 0x8260, 0x828F) || Between(c, 'A', 'Z') || Between(c, 'a', 'z')) return 3;
  return 4;
}

// Adds a place of length characters to a check's places.
VELTOMA_NOT_COVERED void Push(ReferencePlaces& places, TextPosition at, std::int64_t length) {
  // The two vectors grow together, so each length has the same index as its place.
  places.at.push_back(at);
  places.lengths.push_back(length);
}

}  // namespace

VELTOMA_NOT_COVERED ReferenceStyle ReferenceStyleOf(const std::string& fileBytes,
                                                    const StyleLimits& limits) {
  const std::vector<Character> text = ReferenceChars(fileBytes);
  const std::size_t n = text.size();
  ReferenceStyle style;

  // Lines: the pieces between line breaks, the last one only when it holds a character.
  for (std::size_t begin = 0; begin < n;) {
    std::size_t end = begin;
    while (end < n && text[end].code != '\n') ++end;
    int last = 0;
    bool mark = false;
    for (std::size_t i = begin; i < end; ++i) {
      if (!In(text[i].code, {' ', 0x8140})) last = text[i].code;
      mark = mark || In(text[i].code, {0x8141, 0x8142, 0x8145, 0x8163, 0x8149, 0x8148, '!', '?'});
    }
    // The last character that is no blank decides first, so 「はい。」 is dialogue although it holds a
    // narration mark.
    if (In(last, {0x8176, 0xA3})) {
      ++style.counts.dialogueLines;
    } else if (mark) {
      ++style.counts.narrationLines;
    }
    // Steps over the line break; after a last line without one, begin passes n and the loop ends.
    begin = end + 1;
  }

  // Sentences: the ends first, then each sentence from the first fitting character after an end.
  std::vector<bool> ends(n);
  for (std::size_t i = 0; i < n; ++i) {
    ends[i] = ClassOfCode(text[i].code) == 2 && (i == 0 || ClassOfCode(text[i - 1].code) == 0);
  }
  std::size_t from = 0;
  for (;;) {
    std::size_t start = from;
    // Blanks, line breaks, commas and terminators cannot begin a sentence. An end among those
    // skipped, such as a 」 on the line after 。, therefore closes no sentence of its own.
    while (start < n && !(Counted(text[start].code) && ClassOfCode(text[start].code) == 0)) {
      ++start;
    }
    std::size_t end = start;
    while (end < n && !ends[end]) ++end;
    if (end >= n) break;  // no sentence begins, or the last one never ends
    std::int64_t length = 0;
    std::int64_t commas = 0;
    for (std::size_t i = start; i <= end; ++i) {
      length += Counted(text[i].code);
      commas += ClassOfCode(text[i].code) == 1;
    }
    const TextPosition at{text[start].line, text[start].column};
    const auto spans = static_cast<std::int64_t>(end - start + 1);  // line breaks are in text
    if (length > limits.sentence) Push(style.longSentences, at, spans);
    if (commas > limits.commas) Push(style.commaHeavy, at, spans);
    from = end + 1;
  }

  // Runs: each character's kind, ー and 々 taking the kind of a run they follow.
  std::vector<int> kinds(n, 4);
  for (std::size_t i = 0; i < n; ++i) {
    kinds[i] = SetKind(text[i].code);
    // The kind before is already settled, so a chain carries on: カーード is one run of 4. After
    // hiragana ー stays 4 and splits the run, so あーい gives two.
    if (i > 0 && text[i].code == 0x815B && kinds[i - 1] == 1) kinds[i] = 1;
    if (i > 0 && text[i].code == 0x8158 && kinds[i - 1] == 2) kinds[i] = 2;
  }
  for (std::size_t begin = 0; begin < n;) {
    std::size_t end = begin + 1;
    while (end < n && kinds[end] == kinds[begin]) ++end;
    if (kinds[begin] != 4) {
      RunTally& tally = style.counts.runs[kinds[begin]];
      tally.chars += static_cast<std::int64_t>(end - begin);
      ++tally.runs;
      // A run of exactly the limit is not long; with a limit of 3 the fourth kanji makes it so.
      if (kinds[begin] == 2 && static_cast<std::int64_t>(end - begin) > limits.kanjiRun) {
        Push(style.longKanjiRuns, TextPosition{text[begin].line, text[begin].column},
             static_cast<std::int64_t>(end - begin));
      }
    }
    begin = end;
  }
  return style;
}

std::string StyleDifference(const StyleResult& got, const ReferenceStyle& want) {
  std::string diff;
  const auto check = [&](bool same, const char* what) {
    if (!same) diff += std::string(diff.empty() ? "" : " ") + what;
  };
  check(got.counts.dialogueLines == want.counts.dialogueLines, "dialogue_lines");
  check(got.counts.narrationLines == want.counts.narrationLines, "narration_lines");
  // The names stand in the order of SetKind's numbers, which index runs.
  static const char* const kRuns[] = {"hiragana runs", "katakana runs", "kanji runs", "latin runs"};
  for (int k = 0; k < kRunKinds; ++k) {
    check(got.counts.runs[k].chars == want.counts.runs[k].chars &&
              got.counts.runs[k].runs == want.counts.runs[k].runs,
          kRuns[k]);
  }
  const auto places = [&](const StylePlaces& list, const ReferencePlaces& places,
                          const char* what) {
    // The tracker's count may exceed the places it kept, so it is compared on its own; a tracker
    // that dropped places shows up as a difference here.
    check(list.kept == places.at && list.lengths == places.lengths &&
              list.count == static_cast<std::int64_t>(places.at.size()),
          what);
  };
  places(got.longSentences, want.longSentences, "long_sentences");
  places(got.commaHeavy, want.commaHeavy, "comma_heavy");
  places(got.longKanjiRuns, want.longKanjiRuns, "kanji_runs");
  return diff;
}
