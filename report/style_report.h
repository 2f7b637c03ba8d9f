// The figures of --style for one file and for the sums of --total, as JSON and as table lines.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "analysis/style_stats.h"
#include "analysis/text_reader.h"
#include "analysis/text_stats.h"
#include "report/table_texts.h"

// A block source that hands each block of another on to a style tracker as it passes: the
// tracker follows the text in the same read as the analysis, which keeps its short paths.
struct StyleTap {
  BlockReader read;       // the source the blocks come from
  void* source;           // what read reads
  StyleTracker* tracker;  // takes each block

  // A BlockReader over a StyleTap.
  static int ReadBlock(void* tap, unsigned char* buffer, int size);
};

// The tallies of the analysis that the style's figures are formed with.
struct StyleBasis {
  std::int64_t total = 0;      // counted characters
  std::int64_t sentences = 0;  // sentences
  std::int64_t commas = 0;     // commas
  std::int64_t kanji = 0;      // kanji
};

// The basis of one file's tallies.
StyleBasis StyleBasisOf(const TextStats& stats);

// The readability as JSON shows it, rounded to two decimals as the table shows it; null without
// sentences.
nlohmann::ordered_json ReadabilityJson(const StyleCounts& counts, const StyleBasis& basis);

// {"dialogue_lines", "narration_lines", "runs", "readability"}: what sums over files.
nlohmann::ordered_json StyleCountsJson(const StyleCounts& counts, const StyleBasis& basis);

// Appends StyleCountsJson with "long_sentences", "comma_heavy", "kanji_runs" and "limits" of one
// file to out, the places written straight from the lists, without a document made of them.
void AppendStyleJson(const StyleResult& style, const StyleBasis& basis, const StyleLimits& limits,
                     std::string& out);

// The lines of 会話率 and 読みやすさ with its bands, in UTF-8.
std::string StyleCountsText(const StyleCounts& counts, const StyleBasis& basis);

// The block under one file's table: StyleCountsText, then the long sentences, comma-heavy
// sentences and long kanji runs, each with its count and the first ten places as "N行M字目" and
// "ほか K 箇所", in the table's encoding.
std::string RenderStyle(const StyleResult& style, const StyleBasis& basis,
                        const StyleLimits& limits, TextEncoding encoding);

// The places of a check that the table shows; the rest are summed up in one line.
constexpr std::size_t kStylePlacesShown = 10;
