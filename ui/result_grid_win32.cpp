#include "ui/result_grid_win32.h"

#include "ui/win32_calls.h"

void DrawResultGrid(HDC hdc, const ResultGrid& grid) {
  // Nothing is erased here: on WM_PAINT the class's white brush has already
  // erased the invalid area, and RedrawResults wipes before it draws.
  for (int r = 0; r < kGridRows; ++r) {
    const RowPosition at = RowPositionOf(r);
    const char* text = RowText(grid, r);
    win32.textOut(hdc, at.x, at.y, text, lstrlenA(text));
  }
}

void RedrawResults(HWND hwnd, const ResultGrid& grid) {
  HDC hdc = win32.getDC(hwnd);
  // Everything right of the button's strip, as far as the window reaches.
  win32.patBlt(hdc, kResultAreaLeft, 0, 540, 480, WHITENESS);
  DrawResultGrid(hdc, grid);
  win32.releaseDC(hwnd, hdc);
}
