// The texts below are written as Japanese and compiled to Shift_JIS.
#include "ui/main_window.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstring>

#include "ui/result_format.h"
#include "ui/result_grid_win32.h"
#include "ui/win32_calls.h"

TextStats textStats;
ResultGrid resultGrid;
char chosenPath[kPathBytes];
char chosenTitle[kPathBytes];

const char kMainWindowClass[] = "veltoma";
const char kMessageCaption[] = "tarnemo";

namespace {

const char kButtonText[] = "開く";
const char kDialogTitle[] = "ファイルを開く";
const char kDialogFilter[] = "text(*.txt)\0*.txt\0";  // one pair, ended by the literal's own NUL
const char kDefaultExtension[] = "txt";
const char kNotOneFileMessage[] = "複数のファイルを指定してませんか？";
const char kReadErrorMessage[] = "読み込みエラー";
const char kFinishedMessage[] = "解析終了";

// The full OPENFILENAMEA, with the fields that Windows 2000 added at its end.
static_assert(sizeof(OPENFILENAMEA) == 88 || sizeof(void*) != 4, "OPENFILENAMEA is 88 bytes");

void Tell(HWND hwnd, const char* text, UINT flags) {
  win32.messageBox(hwnd, text, kMessageCaption, flags);
}

// The button: the open-file dialog, then the analysis of the confirmed file.
void ChooseFileByDialog(HWND hwnd) {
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
  if (!win32.getOpenFileName(&dialog)) return;  // cancelled, or the dialog failed
  AnalyzeAndShow(hwnd);
}

void OnDestroy() { PostQuitMessage(0); }

void OnPaint(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(hwnd, &paint);
  DrawResultGrid(hdc, resultGrid);
  EndPaint(hwnd, &paint);
}

void OnCommand(HWND hwnd, int controlId) {
  if (controlId == kOpenButtonId) ChooseFileByDialog(hwnd);
}

// A drop: exactly one file is analysed. The drop is released before any box.
void OnDropFiles(HWND hwnd, HDROP drop) {
  const UINT count = win32.dragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
  if (count != 1) {
    win32.dragFinish(drop);
    Tell(hwnd, kNotOneFileMessage, MB_OK);
    return;
  }
  win32.dragQueryFile(drop, 0, chosenPath, kPathBytes);
  win32.dragFinish(drop);
  AnalyzeAndShow(hwnd);
}

}  // namespace

void AnalyzeAndShow(HWND hwnd) {
  if (AnalyzeFile(chosenPath, textStats) != AnalyzeOk) {
    Tell(hwnd, kReadErrorMessage, MB_OK);
    return;  // the window goes on showing what it showed
  }
  // The new values appear only once the user has closed the box.
  Tell(hwnd, kFinishedMessage, MB_OK | MB_SETFOREGROUND);
  FormatResults(textStats, resultGrid);
  RedrawResults(hwnd, resultGrid);
}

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
      return win32.defWindowProc(hwnd, msg, wParam, lParam);
  }
}

HWND StartMainWindow(HINSTANCE instance) {
  textStats = TextStats{};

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
