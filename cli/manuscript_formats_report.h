// What --format reports: the lines and pages of each format named, as JSON and as table lines,
// and the source tap that counts them as the analysis reads the text.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/manuscript_formats.h"
#include "analysis/text_reader.h"
#include "cli/options.h"

// One format named and what a text (or the sum of the files) fills in it.
struct FormatFigure {
  ManuscriptFormat format;  // as named
  FormatCount count;        // lines and pages
};

// The most distinct formats that one run counts.
constexpr std::size_t kMostFormats = 100;

// Whether a and b are one format: the same cells, lines and rules, however each was named
// ("genko" is "20x20:genko", "30x40" is "30x40:wp").
constexpr bool SameFormat(const ManuscriptFormat& a, const ManuscriptFormat& b) {
  return a.cells == b.cells && a.lines == b.lines && a.rule == b.rule;
}

// Reads the value of one --format: a FORMAT or a comma list of them, each added to formats unless
// the same format is there already (it keeps its first place and name); false, with bad the first
// FORMAT that is none, otherwise. The reading stops once formats holds more than kMostFormats.
bool ParseFormatList(const std::string& list, std::vector<ManuscriptFormat>& formats,
                     std::string& bad);

// [{"format": F, "rule": "genko" | "wp", "lines": d, "pages": p}, ...] in the order named.
nlohmann::ordered_json FormatsJson(const std::vector<FormatFigure>& figures);

// One table line per format: "C字×L行: Pページ (D行)" under the word-processor rules,
// "C字×L行 原稿用紙: P枚 (D行)" under the manuscript rules.
std::string RenderFormats(const std::vector<FormatFigure>& figures, TableEncoding encoding);

// A block source that hands on the blocks of another and counts formats over them: the same
// read of the text feeds the analysis and the count.
struct FormatTap {
  BlockReader read;        // the source the blocks come from
  void* source;            // what read reads
  FormatCounter* counter;  // counts the formats over each block

  // A BlockReader over a FormatTap.
  static int ReadBlock(void* tap, unsigned char* buffer, int size);
};
