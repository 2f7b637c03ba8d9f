#include "ui/result_grid_win32.h"

void DrawResultGrid(HDC hdc, const ResultGrid& grid) {
  // Nothing is erased here: on WM_PAINT the class's white brush has already
  // erased the invalid area, and RedrawResults wipes before it draws.
  for (int r = 0; r < kGridRows; ++r) {
    const RowPosition at = RowPositionOf(r);
    const char* text = RowText(grid, r);
    TextOutA(hdc, at.x, at.y, text, lstrlenA(text));
  }
}

void RedrawResults(HWND hwnd, const ResultGrid& grid) {
  HDC hdc = GetDC(hwnd);
  // Everything right of the button's strip, as far as the window reaches.
  PatBlt(hdc, kResultAreaLeft, 0, 540, 480, WHITENESS);
  DrawResultGrid(hdc, grid);
  ReleaseDC(hwnd, hdc);
}
