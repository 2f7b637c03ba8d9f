// What the command-line companion prints for one file: the table, or one JSON line.
#pragma once

#include <string>

#include "analysis/text_stats.h"
#include "cli/measure.h"
#include "report/result_format.h"

// The table of tallies as the window shows it: each label with its value in an aligned column,
// then the warning.
std::string RenderTable(const Tallies& tallies, TextEncoding encoding);

// One JSON object, without a line end: the file (and its bytes when they are not UTF-8), the
// result, the input's encoding and its characters without a Shift_JIS form, and after a success
// the tallies and rows.
std::string RenderJson(const FileReport& report);

// The line below the table that tells the encoding the input was read in, when it was not
// Shift_JIS, and how many characters had no Shift_JIS form; "" for Shift_JIS input.
std::string RenderEncodingLine(const FileReport& report, TextEncoding encoding);
