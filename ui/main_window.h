// The program's entry point and its one window: the button "開く", dropped
// files, the message boxes, and the results table.
#pragma once

#include <windows.h>

#include "analysis/text_stats.h"
#include "ui/result_grid.h"

// The size of the path buffers, a full path with its NUL.
constexpr int kPathBytes = 260;
// The control id of the button "開く".
constexpr int kOpenButtonId = 1;

// The tallies of the last analysis; 0 until the first one.
extern TextStats textStats;
// The table that every paint draws.
extern ResultGrid resultGrid;
// The full path last chosen, by the dialog or by a drop; the dialog starts from it.
extern char chosenPath[kPathBytes];
// The file name (without folder) last confirmed in the dialog.
extern char chosenTitle[kPathBytes];

// The window class name and title, and the caption of every message box.
extern const char kMainWindowClass[];
extern const char kMessageCaption[];

// Clears the tallies, registers the class, creates the window and its button, fills the labels.
HWND StartMainWindow(HINSTANCE instance);

// Runs the message loop until WM_QUIT; its code, which is 0.
int RunMessageLoop();

// The window procedure of the main window: it only dispatches to the On... handlers.
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Analyses the file in chosenPath and reports on it in hwnd: a box, then the new values.
void AnalyzeAndShow(HWND hwnd);
