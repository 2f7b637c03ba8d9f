// The value texts of the results table, formatted from the tallies of one text or of many.
//
// One row model serves every table: the window's Shift_JIS grid, and the
// command line's table, JSON rows and sums in UTF-8 or Shift_JIS. Every value
// row is computed from the fourteen tallies held in 64-bit values, so that the
// sums of many texts are formatted by the same code as one text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "analysis/text_stats.h"
#include "report/result_grid.h"
#include "report/table_texts.h"

// The tallies behind a table: one text's, or the sums of several, in 64 bits.
struct Tallies {
  std::array<std::int64_t, kTextStatsFields.size()> counts{};  // in the order of kTextStatsFields
  std::int64_t texts = 0;  // the texts summed; each fills its manuscriptLines + 1 lines
};

// The tallies of one analysed text.
Tallies TalliesOf(const TextStats& stats);

// The value texts beside the fifteen labels, and the warning under them.
struct ResultRows {
  std::array<std::string, kLabelRows> values;  // beside label r; "" beside the two notes
  std::string warning;                         // the corner-bracket warning; "" when they pair
};

// The value rows and the warning of tallies, their Japanese pieces in encoding.
//
// A share or an average whose divisor is 0 (no characters, no sentences)
// shows its count alone (row 6 "0", row 8 the number of commas). Numbers are
// printed in "C" style whatever the locale; two-decimal values are rounded
// correctly from the exact double, halfway cases to the even digit.
ResultRows FormatRows(const Tallies& tallies, TextEncoding encoding);

// Writes the value rows and the warning row of grid from the tallies of a successful analysis.
//
// Every value row is written, so nothing of an earlier file stays; the texts
// are those of FormatRows in Shift_JIS.
void FormatResults(const TextStats& stats, ResultGrid& grid);
