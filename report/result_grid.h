// The results table: 40 rows of Shift_JIS text that the window draws as they stand.
//
// Rows 0-14 hold the fifteen labels in the left column, row 15 the
// corner-bracket warning under them, and row 20 + n the value beside label
// row n in the right column. Every other row stays empty. This part is
// portable; the drawing on a window lives in result_grid_win32.cpp.
#pragma once

#include "report/table_texts.h"

// The number of rows in the grid.
constexpr int kGridRows = 40;
// The room of one row: 49 bytes of text and the terminating NUL.
constexpr int kRowBytes = 50;
// The row of the corner-bracket warning.
constexpr int kWarningRow = 15;
// The first value row: row kValueRow + n stands beside label row n.
constexpr int kValueRow = 20;
// The room of the warning row: its longest text, 58 bytes, does not fit a
// plain row, so it has a larger buffer of its own.
constexpr int kWarningBytes = 64;

// The texts of the table. Write rows through WriteRow and read them through RowText.
struct ResultGrid {
  char rows[kGridRows][kRowBytes];  // every row but the warning row
  char warning[kWarningBytes];      // the warning row's text
};

// Where a row's text starts in the window's client area, in pixels.
struct RowPosition {
  int x;  // left edge
  int y;  // top edge
};

// Writes the fifteen labels into rows 0-14 and empties rows 15-39.
void InitResultGrid(ResultGrid& grid);

// The NUL-terminated text of row r (0 <= r < kGridRows).
const char* RowText(const ResultGrid& grid, int r);

// The number of text bytes row r can hold, its NUL not counted.
int RowCapacity(int r);

// Replaces the text of row r with text, cut to the row's capacity if it is longer.
void WriteRow(ResultGrid& grid, int r, const char* text);

// The position of row r: x 80 or 320, y = 10 + 26 x (r mod 20), 6 less for rows 7 and 12.
RowPosition RowPositionOf(int r);
