// The Win32 operations of the window and the drawing, reached through one table.
//
// The program calls the system's functions through the table; the window's
// tests put recording functions in its place that pass each call on to the
// system, and so see every text drawn and every box shown.
#pragma once

// windows.h comes first: the other Win32 headers build on it.
#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

struct Win32Calls {
  decltype(&::TextOutA) textOut;                  // draws one row's text
  decltype(&::PatBlt) patBlt;                     // wipes the result area
  decltype(&::GetDC) getDC;                       // a device context for an immediate redraw
  decltype(&::ReleaseDC) releaseDC;               // gives that device context back
  decltype(&::MessageBoxA) messageBox;            // the three message boxes
  decltype(&::GetOpenFileNameA) getOpenFileName;  // the open-file dialog
  decltype(&::DragQueryFileA) dragQueryFile;      // the files of a drop
  decltype(&::DragFinish) dragFinish;             // releases a drop
  decltype(&::DefWindowProcA) defWindowProc;      // the default handling of other messages
};

// The table in use: the system's own functions unless a test replaced them.
extern Win32Calls win32;
