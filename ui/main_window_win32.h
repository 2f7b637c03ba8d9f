// The program's one window under Win32: the button "開く", dropped files, the
// message boxes and the results table. Messages come in, the decisions of
// ui/main_window.h say what follows, and the Win32 operations carry it out.
#pragma once

#include <windows.h>

#include "analysis/text_stats.h"
#include "report/result_grid.h"
#include "ui/main_window.h"

// The tallies of the last analysis, as AnalyzeFile left them; partial after a failure.
extern TextStats textStats;
// The tallies of the last successful analysis, kept from the analysis until they are drawn.
extern TextStats shownStats;
// The table that every paint draws.
extern ResultGrid resultGrid;
// The full path last chosen, by the dialog or by a drop; the dialog starts from it.
extern char chosenPath[kPathBytes];
// The file name (without folder) last confirmed in the dialog.
extern char chosenTitle[kPathBytes];

// The window class name, which is also the window's title: "veltoma".
extern const char kMainWindowClass[];
// The caption of every message box: "tarnemo".
extern const char kMessageCaption[];

// Clears the shared state, registers the class, creates the window and its button, fills the
// labels.
HWND StartMainWindow(HINSTANCE instance);

// Runs the message loop until WM_QUIT; its code, which is 0.
int RunMessageLoop();

// The window procedure of the main window: it only dispatches to the On... handlers.
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
