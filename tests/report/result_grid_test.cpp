/*
 * Checks the grid of fixed-size text rows behind the result display: its labels, its capacity
 * limits and the place of each row. InitResultGrid sets the labels and empties the other rows,
 * WriteRow fills a row up to its capacity, and RowText reads it back as a terminated string.
 * RowPositionOf works from the row number alone.
 */
#include "report/result_grid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/shift_jis.h"

namespace {

// The labels, as a person reads them.
const char* const kLabels[kLabelRows] = {
    "全文字数（スペース,改行除く）:",
    "ひらがな数：",
    "カタカナ数（ヵヶ除く）:",
    "漢字数（ヵヶ含む）:",
    "英字数:",
    "数字数（アラビア数字のみ）:",
    "文章の数:",
    "（。、！？」の数、連続は除く）",
    "、，の数:",
    "20×20原稿用紙における行数:",
    "故意の改行の数:",
    "鍵括弧で囲まれた領域の数:",
    "（鍵括弧内の鍵括弧は数えない）",
    "鍵括弧で囲まれた全文字数:",
    "鍵括弧で囲まれた文章の数:",
};

TEST(ResultGrid, LabelsAreExactShiftJisBytes) {
  static ResultGrid grid;
  InitResultGrid(grid);
  // Lengths are in bytes, two for a full-width character. Row 9 has 2 + 2 + 2 for 20×20, 20 for
  // ten characters and 1 for the colon, 27 in all.
  const int lengths[kLabelRows] = {30, 12, 23, 19, 7, 27, 9, 30, 9, 27, 15, 25, 30, 25, 25};
  for (int r = 0; r < kLabelRows; ++r) {
    EXPECT_EQ(RowText(grid, r), ShiftJis(kLabels[r])) << "row " << r;
    EXPECT_EQ(std::strlen(RowText(grid, r)), static_cast<size_t>(lengths[r])) << "row " << r;
  }
  // Only row 1 ends in the full-width colon; the notes 7 and 12 end in a full-width parenthesis.
  for (int r = 0; r < kLabelRows; ++r) {
    const std::string label = RowText(grid, r);
    const std::string end = ShiftJis(r == 1 ? "：" : r == 7 || r == 12 ? "）" : ":");
    EXPECT_EQ(label.substr(label.size() - end.size()), end) << "row " << r;
  }
  EXPECT_EQ(std::string(RowText(grid, 9)).substr(0, 6),
            "20\x81\x7E"
            "20")
      << "× in two bytes";
}

TEST(ResultGrid, InitEmptiesEveryOtherRow) {
  static ResultGrid grid;
  // The fill leaves no terminator anywhere, so a row that InitResultGrid missed would not read as
  // empty.
  std::memset(&grid, 'x', sizeof grid);
  InitResultGrid(grid);
  for (int r = kLabelRows; r < kGridRows; ++r) EXPECT_STREQ(RowText(grid, r), "") << "row " << r;
}

TEST(ResultGrid, RowsHoldTheirCapacityAndNoMore) {
  static ResultGrid grid;
  InitResultGrid(grid);
  EXPECT_EQ(RowCapacity(20), 49);
  EXPECT_EQ(RowCapacity(kWarningRow), 63);

  const std::string fits(49, '7');
  WriteRow(grid, 20, fits.c_str());
  EXPECT_EQ(RowText(grid, 20), fits);
  WriteRow(grid, 21, (fits + "8").c_str());
  EXPECT_EQ(RowText(grid, 21), fits) << "cut to 49 bytes";
  // A cut never splits a Shift_JIS pair: 48 ASCII bytes, then あ.
  WriteRow(grid, 22, (std::string(48, 'a') + ShiftJis("あ")).c_str());
  EXPECT_EQ(RowText(grid, 22), std::string(48, 'a'));
  // The warning row holds a 58-byte text whole, and its neighbours stay as they were.
  const std::string warning(58, 'w');
  WriteRow(grid, kWarningRow, warning.c_str());
  EXPECT_EQ(RowText(grid, kWarningRow), warning);
  EXPECT_EQ(RowText(grid, 14), ShiftJis(kLabels[14]));
  EXPECT_STREQ(RowText(grid, 16), "");
}

TEST(ResultGrid, RowPositions) {
  struct Expected {
    int row, x, y;
  };
  // Rows are 26 apart from y 10, and row r + 20 is level with row r at x 320. The notes 7 and 12
  // are the exception, drawn 6 higher and so closer to the label above: row 7 is at 186, while row
  // 27 stays at 10 + 7 × 26 = 192.
  const Expected table[] = {
      {0, 80, 10},    {1, 80, 36},    {2, 80, 62},    {3, 80, 88},    {4, 80, 114},
      {5, 80, 140},   {6, 80, 166},   {7, 80, 186},   {8, 80, 218},   {9, 80, 244},
      {10, 80, 270},  {11, 80, 296},  {12, 80, 316},  {13, 80, 348},  {14, 80, 374},
      {15, 80, 400},  {16, 80, 426},  {17, 80, 452},  {18, 80, 478},  {19, 80, 504},
      {20, 320, 10},  {21, 320, 36},  {26, 320, 166}, {27, 320, 192}, {28, 320, 218},
      {31, 320, 296}, {32, 320, 322}, {33, 320, 348}, {34, 320, 374}, {39, 320, 504},
  };
  for (const Expected& e : table) {
    const RowPosition p = RowPositionOf(e.row);
    EXPECT_EQ(p.x, e.x) << "row " << e.row;
    EXPECT_EQ(p.y, e.y) << "row " << e.row;
  }
}

}  // namespace
