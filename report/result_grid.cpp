#include "report/result_grid.h"

#include <cstring>

#include "analysis/shift_jis_chars.h"
#include "report/table_texts.h"

namespace {

// The notes under labels 6 and 11 sit closer to the label above them.
constexpr bool IsNoteRow(int r) { return r == 7 || r == 12; }

char* RowBuffer(ResultGrid& grid, int r) { return r == kWarningRow ? grid.warning : grid.rows[r]; }

}  // namespace

void InitResultGrid(ResultGrid& grid) {
  const TableTexts& texts = TableTextsIn(TextEncoding::ShiftJis);
  for (int r = 0; r < kGridRows; ++r) WriteRow(grid, r, r < kLabelRows ? texts.labels[r] : "");
}

const char* RowText(const ResultGrid& grid, int r) {
  return r == kWarningRow ? grid.warning : grid.rows[r];
}

int RowCapacity(int r) { return (r == kWarningRow ? kWarningBytes : kRowBytes) - 1; }

void WriteRow(ResultGrid& grid, int r, const char* text) {
  // A text too long for the row is cut before the first character that does
  // not fit whole, so that no Shift_JIS pair is split.
  const int capacity = RowCapacity(r);
  int length = 0;
  while (text[length] != '\0') {
    const bool pair = IsLeadByte(static_cast<unsigned char>(text[length]));
    const int width = pair && text[length + 1] != '\0' ? 2 : 1;
    if (length + width > capacity) break;
    length += width;
  }
  char* row = RowBuffer(grid, r);
  std::memcpy(row, text, static_cast<size_t>(length));
  row[length] = '\0';
}

RowPosition RowPositionOf(int r) {
  const int line = r % 20;
  return RowPosition{r < 20 ? 80 : 320, 10 + 26 * line - (IsNoteRow(r) ? 6 : 0)};
}
