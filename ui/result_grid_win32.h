// Drawing the results table on the main window.
#pragma once

#include <windows.h>

#include "report/result_grid.h"

// The strip left of the result area, where the button lies, is never wiped.
constexpr int kResultAreaLeft = 70;

// Draws all 40 rows of grid at their positions on hdc, the empty ones as zero-length texts.
void DrawResultGrid(HDC hdc, const ResultGrid& grid);

// Wipes the result area of hwnd to white and draws grid there at once.
void RedrawResults(HWND hwnd, const ResultGrid& grid);
