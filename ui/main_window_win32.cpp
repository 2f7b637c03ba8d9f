#include "ui/main_window_win32.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstring>

#include "report/result_format.h"
#include "report/shift_jis_texts.h"
#include "ui/result_grid_win32.h"

TextStats textStats;
TextStats shownStats;
ResultGrid resultGrid;
char chosenPath[kPathBytes];
char chosenTitle[kPathBytes];

const char kMainWindowClass[] = "veltoma";
const char kMessageCaption[] = "tarnemo";

namespace {

const char kDialogFilter[] = "text(*.txt)\0*.txt\0";  // one pair, ended by the literal's own NUL
const char kDefaultExtension[] = "txt";

// The full OPENFILENAMEA, with the fields that Windows 2000 added at its end.
static_assert(sizeof(OPENFILENAMEA) == 88 || sizeof(void*) != 4, "OPENFILENAMEA is 88 bytes");

// Where the window stands; only Handle changes it.
WindowState windowState = WindowState::Idle;

// A message box owned by the main window; it returns when the user has closed it.
WindowEvent Tell(HWND hwnd, const char* text, UINT flags) {
  MessageBoxA(hwnd, text, kMessageCaption, flags);
  return WindowEvent{WindowEventKind::BoxClosed, 0};
}

// The open-file dialog over chosenPath, with a record filled afresh.
WindowEvent RunOpenDialog(HWND hwnd) {
  OPENFILENAMEA dialog;
  std::memset(&dialog, 0, sizeof dialog);
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = hwnd;
  dialog.lpstrFilter = kDialogFilter;
  dialog.nFilterIndex = 0;
  dialog.lpstrFile = chosenPath;  // the dialog opens with the path last chosen
  dialog.nMaxFile = kPathBytes;
  dialog.lpstrFileTitle = chosenTitle;
  dialog.nMaxFileTitle = kPathBytes;
  dialog.lpstrTitle = kDialogTitle;
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  dialog.lpstrDefExt = kDefaultExtension;
  return WindowEvent{WindowEventKind::DialogClosed, GetOpenFileNameA(&dialog)};
}

// Carries out one action. An action that reports back stores its event in
// report and returns true.
bool Perform(HWND hwnd, WindowAction action, HDROP drop, WindowEvent& report) {
  switch (action) {
    case WindowAction::Nothing:
      return false;
    case WindowAction::OpenDialog:
      report = RunOpenDialog(hwnd);
      return true;
    case WindowAction::TakeDroppedPath:
      DragQueryFileA(drop, 0, chosenPath, kPathBytes);
      return false;
    case WindowAction::ReleaseDrop:
      DragFinish(drop);
      return false;
    case WindowAction::Analyse:
      report = WindowEvent{WindowEventKind::Analysed, AnalyzeFile(chosenPath, textStats)};
      return true;
    case WindowAction::KeepTallies:
      shownStats = textStats;
      return false;
    case WindowAction::ShowNotOneFile:
      report = Tell(hwnd, kNotOneFileMessage, MB_OK);
      return true;
    case WindowAction::ShowReadError:
      report = Tell(hwnd, kReadErrorMessage, MB_OK);
      return true;
    case WindowAction::ShowFinished:
      report = Tell(hwnd, kFinishedMessage, MB_OK | MB_SETFOREGROUND);
      return true;
    case WindowAction::FormatAndDraw:
      FormatResults(shownStats, resultGrid);
      RedrawResults(hwnd, resultGrid);
      return false;
  }
  return false;
}

// Hands event to the decisions and carries out each step, until a step's
// actions report nothing back. The dialog and the boxes run their own message
// loops, so a message may arrive here again while an outer call waits on one
// of them; it then meets the state that the outer call entered.
void Handle(HWND hwnd, WindowEvent event, HDROP drop = nullptr) {
  for (;;) {
    const WindowStep step = DecideWindowStep(windowState, event);
    windowState = step.next;
    bool reported = false;
    for (WindowAction action : step.actions) reported |= Perform(hwnd, action, drop, event);
    if (!reported) return;
  }
}

void OnDestroy() { PostQuitMessage(0); }

void OnPaint(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(hwnd, &paint);
  DrawResultGrid(hdc, resultGrid);
  EndPaint(hwnd, &paint);
}

void OnCommand(HWND hwnd, int controlId) {
  Handle(hwnd, WindowEvent{WindowEventKind::Command, controlId});
}

void OnDropFiles(HWND hwnd, HDROP drop) {
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  const UINT pathLength = count == 0 ? 0 : DragQueryFileA(drop, 0, nullptr, 0);
  Handle(hwnd, WindowEvent{WindowEventKind::FilesDropped, count, pathLength}, drop);
}

}  // namespace

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_PAINT:
      OnPaint(hwnd);
      return 0;
    case WM_COMMAND:
      OnCommand(hwnd, LOWORD(wParam));
      return 0;
    case WM_DROPFILES:
      OnDropFiles(hwnd, reinterpret_cast<HDROP>(wParam));
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

HWND StartMainWindow(HINSTANCE instance) {
  textStats = TextStats{};
  shownStats = TextStats{};
  std::memset(chosenPath, 0, sizeof chosenPath);
  std::memset(chosenTitle, 0, sizeof chosenTitle);
  windowState = WindowState::Idle;

  WNDCLASSA windowClass;
  std::memset(&windowClass, 0, sizeof windowClass);
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWndProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = kMainWindowClass;
  if (!RegisterClassA(&windowClass)) return nullptr;

  HWND hwnd =
      CreateWindowExA(0, kMainWindowClass, kMainWindowClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                      100, 540, 480, nullptr, nullptr, instance, nullptr);
  if (hwnd == nullptr) return nullptr;
  DragAcceptFiles(hwnd, TRUE);
  // Without its button the window still takes dropped files, so the result is not examined.
  CreateWindowExA(0, "BUTTON", kButtonText, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 10, 10, 60,
                  24, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOpenButtonId)), instance,
                  nullptr);
  InitResultGrid(resultGrid);
  return hwnd;
}

int RunMessageLoop() {
  MSG msg = {};
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}
