// The value texts of the results table, formatted from the tallies of an analysis.
#pragma once

#include "analysis/text_stats.h"
#include "report/result_grid.h"

// Writes the value rows and the warning row of grid from the tallies of a successful analysis.
//
// Every value row is written, so nothing of an earlier file stays: a share or
// an average whose divisor is 0 (no characters, no sentences) shows its count
// alone (row 26 "0", row 28 the number of commas). Numbers are printed
// in "C" style whatever the locale; two-decimal values are rounded correctly
// from the exact double, halfway cases to the even digit.
void FormatResults(const TextStats& stats, ResultGrid& grid);
