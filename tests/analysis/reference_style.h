// A deliberately naive second reckoning of a text's style, to check StyleTracker against.
//
// It takes the whole file as one byte vector, applies the text rules (every
// 0x0D out, the text cut at the first 0x1A), pairs the characters, and then
// reads each figure straight from its definition over the whole text: the
// lines split at 0x0A, each sentence found from its end back, each run as a
// stretch of one kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/style_stats.h"

// Every place of one check: where each begins, and the characters it spans, line breaks included.
struct ReferencePlaces {
  std::vector<TextPosition> at;
  std::vector<std::int64_t> lengths;
};

// The style of a text as the reference finds it: the counts and every place of each check.
struct ReferenceStyle {
  StyleCounts counts;
  ReferencePlaces longSentences;
  ReferencePlaces commaHeavy;
  ReferencePlaces longKanjiRuns;
};

// The style of a file holding these bytes, checked against limits.
ReferenceStyle ReferenceStyleOf(const std::string& fileBytes, const StyleLimits& limits);

// What differs between the tracker's result (all places kept) and the reference's; "" when nothing.
std::string StyleDifference(const StyleResult& got, const ReferenceStyle& want);
