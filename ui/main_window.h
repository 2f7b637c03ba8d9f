// The decisions of the main window, apart from the window system: in which
// state the window is, and what each event leads to.
//
// The window procedure (main_window_win32.cpp) turns each message into an
// event, asks DecideWindowStep what follows, enters the next state and carries
// out the actions in order. An action that reports back (the dialog, the
// analysis, a message box) gives the next event. A command or a drop that
// arrives in a state other than Idle arrived while the window was busy: while
// the dialog, an analysis or one of the message boxes is under way, a command
// does nothing and a drop is only released.
#pragma once

#include <array>

// The size of the path buffers, a full path with its NUL.
constexpr int kPathBytes = 260;
// The control id of the button "開く".
constexpr int kOpenButtonId = 1;

// Where the window stands.
enum class WindowState : int {
  Idle,       // waiting for the button or a drop
  Dialog,     // the open-file dialog is open
  Drop,       // the warning about a drop of other than one file is open
  Analysing,  // AnalyzeFile is running on chosenPath
  Error,      // the read-error box is open
  Finished,   // the finished box is open, over the previous values
};

// What the window hears.
enum class WindowEventKind : int {
  Command,       // WM_COMMAND; value: the control id, the low word of wParam
  DialogClosed,  // GetOpenFileNameA returned; value: its result, non-zero for a confirmed file
  FilesDropped,  // WM_DROPFILES; value: the number of files; pathLength: file 0's path, NUL left
                 // out
  Analysed,      // AnalyzeFile returned; value: its result
  BoxClosed,     // the message box that the last step showed was closed
};

// One event with its values.
struct WindowEvent {
  WindowEventKind kind;     // what happened
  long long value;          // the control id, the dialog's result, the file count or the result
  unsigned pathLength = 0;  // for a drop: the length of file 0's path in bytes, without its NUL
};

// What the window does.
enum class WindowAction : int {
  Nothing,          // no action (also the filler after the last action of a step)
  OpenDialog,       // fills the open-dialog record afresh and runs the dialog; gives DialogClosed
  TakeDroppedPath,  // copies the path of the drop's file 0 into chosenPath
  ReleaseDrop,      // releases the drop with DragFinish
  Analyse,          // runs AnalyzeFile on chosenPath; gives Analysed
  KeepTallies,      // copies the tallies of the analysis into the record that will be shown
  ShowNotOneFile,   // shows "複数のファイルを指定してませんか？"; gives BoxClosed
  ShowReadError,    // shows "読み込みエラー"; gives BoxClosed
  ShowFinished,     // shows "解析終了"; gives BoxClosed
  FormatAndDraw,    // formats the kept tallies into the grid and redraws the results at once
};

// The outcome of one event: the state to enter and the actions, in order.
struct WindowStep {
  WindowState next;                     // the state entered before the actions run
  std::array<WindowAction, 3> actions;  // the actions, Nothing after the last one
};

// Whether a path of pathLength bytes fits chosenPath with its NUL.
bool PathFits(unsigned pathLength);

// What event leads to in state: the next state and the actions.
WindowStep DecideWindowStep(WindowState state, const WindowEvent& event);

// The name of a state as the code spells it: "Idle", "Finished"...
const char* WindowStateName(WindowState state);
// The name of an action as the code spells it: "ReleaseDrop", "Analyse"...
const char* WindowActionName(WindowAction action);
