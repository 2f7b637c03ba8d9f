// What --format reports: the lines and pages of each format named, as JSON and as table lines,
// and the source tap that counts them as the analysis reads the text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/manuscript_formats.h"
#include "analysis/text_reader.h"
#include "report/table_texts.h"

// One format named and what a text (or the sum of the files) fills in it.
struct FormatFigure {
  ManuscriptFormat format;  // as named
  FormatCount count;        // lines and pages
};

// [{"format": F, "rule": "genko" | "wp", "lines": d, "pages": p}, ...] in the order named.
nlohmann::ordered_json FormatsJson(const std::vector<FormatFigure>& figures);

// One table line per format: "C字×L行: Pページ (D行)" under the word-processor rules,
// "C字×L行 原稿用紙: P枚 (D行)" under the manuscript rules.
std::string RenderFormats(const std::vector<FormatFigure>& figures, TextEncoding encoding);

// A block source that hands on the blocks of another and counts formats over them: the same
// read of the text feeds the analysis and the count.
struct FormatTap {
  BlockReader read;        // the source the blocks come from
  void* source;            // what read reads
  FormatCounter* counter;  // counts the formats over each block

  // A BlockReader over a FormatTap.
  static int ReadBlock(void* tap, unsigned char* buffer, int size);
};
