/*
 * Checks the result grid's fixed labels byte for byte, the clearing of its other rows, the cut of
 * texts that are too long, and the place of each row in the window. Each test that needs a grid
 * has its own static one and calls InitResultGrid before reading or writing rows, so no test
 * relies on another. Expected labels are spelled in hex, which keeps them independent of the
 * source file's encoding.
 */
#include "ui/result_grid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/test_files.h"

namespace {

// The labels as Shift_JIS bytes.
const char* const kLabelBytes[kLabelRows] = {
    // 全文字数（スペース,改行除く）:
    "91 53 95 B6 8E 9A 90 94 81 69 83 58 83 79 81 5B 83 58 2C 89 FC 8D 73 8F 9C 82 AD 81 6A 3A",
    // ひらがな数：
    "82 D0 82 E7 82 AA 82 C8 90 94 81 46",
    // カタカナ数（ヵヶ除く）:
    "83 4A 83 5E 83 4A 83 69 90 94 81 69 83 95 83 96 8F 9C 82 AD 81 6A 3A",
    // 漢字数（ヵヶ含む）:
    "8A BF 8E 9A 90 94 81 69 83 95 83 96 8A DC 82 DE 81 6A 3A",
    // 英字数:
    "89 70 8E 9A 90 94 3A",
    // 数字数（アラビア数字のみ）:
    "90 94 8E 9A 90 94 81 69 83 41 83 89 83 72 83 41 90 94 8E 9A 82 CC 82 DD 81 6A 3A",
    // 文章の数:
    "95 B6 8F CD 82 CC 90 94 3A",
    // （。、！？」の数、連続は除く）
    "81 69 81 42 81 41 81 49 81 48 81 76 82 CC 90 94 81 41 98 41 91 B1 82 CD 8F 9C 82 AD 81 6A",
    // 、，の数:
    "81 41 81 43 82 CC 90 94 3A",
    // 20×20原稿用紙における行数:
    "32 30 81 7E 32 30 8C B4 8D 65 97 70 8E 86 82 C9 82 A8 82 AF 82 E9 8D 73 90 94 3A",
    // 故意の改行の数:
    "8C CC 88 D3 82 CC 89 FC 8D 73 82 CC 90 94 3A",
    // 鍵括弧で囲まれた領域の数:
    "8C AE 8A 87 8C CA 82 C5 88 CD 82 DC 82 EA 82 BD 97 CC 88 E6 82 CC 90 94 3A",
    // （鍵括弧内の鍵括弧は数えない）
    "81 69 8C AE 8A 87 8C CA 93 E0 82 CC 8C AE 8A 87 8C CA 82 CD 90 94 82 A6 82 C8 82 A2 81 6A",
    // 鍵括弧で囲まれた全文字数:
    "8C AE 8A 87 8C CA 82 C5 88 CD 82 DC 82 EA 82 BD 91 53 95 B6 8E 9A 90 94 3A",
    // 鍵括弧で囲まれた文章の数:
    "8C AE 8A 87 8C CA 82 C5 88 CD 82 DC 82 EA 82 BD 95 B6 8F CD 82 CC 90 94 3A",
};

TEST(ResultGrid, LabelsAreExactShiftJisBytes) {
  static ResultGrid grid;
  InitResultGrid(grid);
  const int lengths[kLabelRows] = {30, 12, 23, 19, 7, 27, 9, 30, 9, 27, 15, 25, 30, 25, 25};
  for (int r = 0; r < kLabelRows; ++r) {
    EXPECT_EQ(RowText(grid, r), Hex(kLabelBytes[r])) << "row " << r;
    // The length is counted separately from the hex table, so a byte dropped from both the label
    // and its hex spelling still shows. Row 1 is six two-byte characters, hence 12.
    EXPECT_EQ(std::strlen(RowText(grid, r)), static_cast<size_t>(lengths[r])) << "row " << r;
  }
  // Only row 1 ends in the full-width colon; the notes 7 and 12 end in a full-width parenthesis.
  for (int r = 0; r < kLabelRows; ++r) {
    const std::string label = RowText(grid, r);
    const std::string end = r == 1 ? Hex("81 46") : r == 7 || r == 12 ? Hex("81 6A") : ":";
    EXPECT_EQ(label.substr(label.size() - end.size()), end) << "row " << r;
  }
  EXPECT_EQ(std::string(RowText(grid, 9)).substr(0, 6), Hex("32 30 81 7E 32 30"));
}

TEST(ResultGrid, InitEmptiesEveryOtherRow) {
  static ResultGrid grid;
  // A static grid starts zeroed and would read as empty even if InitResultGrid cleared nothing;
  // filling it with 'x' makes a skipped row visible.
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
  // One byte over the capacity, with a different last digit, so the row must keep the first 49
  // bytes and drop the 8.
  WriteRow(grid, 21, (fits + "8").c_str());
  EXPECT_EQ(RowText(grid, 21), fits) << "cut to 49 bytes";
  // A cut never splits a Shift_JIS pair: 48 ASCII bytes, then あ.
  WriteRow(grid, 22, (std::string(48, 'a') + "\x82\xA0").c_str());
  // The text is 50 bytes for a row of 49. Filling the row would leave the lead byte 0x82 without
  // its trail, so the result stops one byte short of the capacity.
  EXPECT_EQ(RowText(grid, 22), std::string(48, 'a'));
  // The warning row holds a 58-byte text whole, and its neighbours stay as they were.
  const std::string warning(58, 'w');
  WriteRow(grid, kWarningRow, warning.c_str());
  EXPECT_EQ(RowText(grid, kWarningRow), warning);
  // The warning is longer than the 49 bytes of a plain row, so an overrun would show in the last
  // label before it or the empty row after it.
  EXPECT_EQ(RowText(grid, 14), Hex(kLabelBytes[14]));
  EXPECT_STREQ(RowText(grid, 16), "");
}

TEST(ResultGrid, RowPositions) {
  struct Expected {
    int row, x, y;
  };
  // Rows 0 to 19 stand at x 80 and rows 20 to 39 at x 320, with y = 10 + 26 * (row % 20). The
  // notes in rows 7 and 12 sit 6 pixels higher, closer to the label they explain: row 7 is at 186,
  // not 192. Rows 27 and 32 beside them keep the regular 192 and 322.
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
