// The main window in this process, under Windows or Wine, with the system's
// own dialog, message boxes and drawing: a thread-local hook sees each dialog
// and box as it opens and answers it, and the tests read the window's pixels.
// Each test starts a window of its own and ends it, so they pass in any order.
#include "ui/main_window_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <commdlg.h>
#include <shlobj.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "report/result_format.h"
#include "tests/shift_jis.h"
#include "tests/test_files.h"

namespace {

const std::string kNotOneFile = ShiftJis("複数のファイルを指定してませんか？");
const std::string kReadError = ShiftJis("読み込みエラー");
const std::string kFinished = ShiftJis("解析終了");
const std::string kDialogTitle = ShiftJis("ファイルを開く");

// A dialog or message box as it showed itself, seen by the hook.
struct Shown {
  bool isDialog = false;
  std::string text;     // a box's text; the dialog's initial full path
  std::string caption;  // the window's title
  HWND owner = nullptr;
  int buttons = 0;            // a box's push buttons
  std::string firstFilter;    // the dialog's first file type
  bool readOnlyBox = false;   // whether the dialog shows its read-only check box
  bool dropReleased = false;  // whether the drop being handled was released by then
  std::string valueRow;       // the text of row 20 when it opened
};

std::vector<Shown> shown;
std::string dialogAnswer;            // typed into the next open-file dialog; "" cancels it
HDROP pendingDrop = nullptr;         // the drop being handled, to see whether it was released
std::function<void()> whileBoxOpen;  // runs once, when the next message box opens

std::string WindowText(HWND hwnd) {
  char text[512] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

std::string ClassOf(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

BOOL CALLBACK ReadBoxChild(HWND child, LPARAM into) {
  auto* box = reinterpret_cast<Shown*>(into);
  if (ClassOf(child) == "Static" && !WindowText(child).empty()) box->text = WindowText(child);
  if (ClassOf(child) == "Button" && (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE)) ++box->buttons;
  return TRUE;
}

// The file name box of the open-file dialog: the combo box of the Explorer
// style, or the plain edit of the older one.
HWND FileNameBox(HWND dialog) {
  HWND box = GetDlgItem(dialog, 0x47C);                 // cmb13
  if (box == nullptr) box = GetDlgItem(dialog, 0x480);  // edt1
  return box;
}

bool Released(HDROP drop) { return drop != nullptr && GlobalSize(drop) == 0; }

// Answers every dialog of this thread once it has set itself up: a message box
// gets OK, the open-file dialog gets dialogAnswer typed in and OK, or Cancel.
// The answers are posted, so the dialog's own loop takes them in turn.
HHOOK hook;
LRESULT CALLBACK AnswerDialogs(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_INITDIALOG && ClassOf(call->hwnd) == "#32770" &&
      (GetWindowLongA(call->hwnd, GWL_STYLE) & WS_CHILD) == 0) {
    HWND dialog = call->hwnd;
    Shown s;
    s.caption = WindowText(dialog);
    s.owner = GetWindow(dialog, GW_OWNER);
    s.dropReleased = Released(pendingDrop);
    s.valueRow = RowText(resultGrid, 20);
    if (s.caption == kDialogTitle) {
      s.isDialog = true;
      // The dialog opens in the folder of its initial path and shows the name alone.
      char folder[MAX_PATH] = {};
      SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
      const std::string name = WindowText(FileNameBox(dialog));
      s.text = name.empty() ? name : std::string(folder) + "\\" + name;
      char filter[64] = {};
      SendDlgItemMessageA(dialog, 0x470, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(filter));
      s.firstFilter = filter;
      HWND readOnly = GetDlgItem(dialog, 0x410);  // chx1
      s.readOnlyBox = readOnly != nullptr && (GetWindowLongA(readOnly, GWL_STYLE) & WS_VISIBLE);
      if (dialogAnswer.empty()) {
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      } else {
        SetWindowTextA(FileNameBox(dialog), dialogAnswer.c_str());
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      }
    } else {
      EnumChildWindows(dialog, ReadBoxChild, reinterpret_cast<LPARAM>(&s));
      if (whileBoxOpen) {
        const std::function<void()> act = whileBoxOpen;
        whileBoxOpen = nullptr;
        act();  // what it posts comes before the OK below
      }
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
    shown.push_back(s);
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

// A DROPFILES block with the given paths, as the shell hands it to a window.
HDROP MakeDrop(const std::vector<std::string>& paths) {
  size_t bytes = sizeof(DROPFILES) + 1;
  for (const std::string& p : paths) bytes += p.size() + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = FALSE;
  char* list = reinterpret_cast<char*>(drop) + sizeof(DROPFILES);
  for (const std::string& p : paths) {
    std::memcpy(list, p.c_str(), p.size() + 1);
    list += p.size() + 1;
  }
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// The boxes (not the dialogs) shown so far.
std::vector<Shown> Boxes() {
  std::vector<Shown> boxes;
  for (const Shown& s : shown) {
    if (!s.isDialog) boxes.push_back(s);
  }
  return boxes;
}

// The grid that the tallies of text give on their own, after the labels.
ResultGrid GridOf(const std::string& text) {
  TempFile file(text);
  TextStats stats{};
  EXPECT_EQ(AnalyzeFile(file.path(), stats), AnalyzeOk);
  ResultGrid grid;
  InitResultGrid(grid);
  FormatResults(stats, grid);
  return grid;
}

// Whether every row of a reads as the same row of b.
bool SameGrid(const ResultGrid& a, const ResultGrid& b) {
  for (int r = 0; r < kGridRows; ++r) {
    if (std::strcmp(RowText(a, r), RowText(b, r)) != 0) return false;
  }
  return true;
}

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    shown.clear();
    dialogAnswer.clear();
    pendingDrop = nullptr;
    whileBoxOpen = nullptr;
    hook = SetWindowsHookExA(WH_CALLWNDPROCRET, AnswerDialogs, nullptr, GetCurrentThreadId());
    window = StartMainWindow(GetModuleHandleA(nullptr));
    ASSERT_NE(window, nullptr);
    Pump();
  }

  void TearDown() override {
    if (window != nullptr && IsWindow(window)) DestroyWindow(window);
    Pump();  // takes the WM_QUIT of the destroyed window out of the queue
    UnregisterClassA(kMainWindowClass, GetModuleHandleA(nullptr));
    UnhookWindowsHookEx(hook);
  }

  // Handles whatever is waiting in the queue, as the message loop would.
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  void ClickOpen(const std::string& answer) {
    dialogAnswer = answer;
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kOpenButtonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, kOpenButtonId)));
  }

  // Drops paths on the window; true when the drop was released by the end.
  bool Drop(const std::vector<std::string>& paths) {
    pendingDrop = MakeDrop(paths);
    SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(pendingDrop), 0);
    const bool released = Released(pendingDrop);
    pendingDrop = nullptr;
    return released;
  }

  void Repaint() {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  }

  // The number of pixels of the client area in the rectangle that are not white.
  int Inked(int left, int top, int right, int bottom) {
    const int width = right - left;
    const int height = bottom - top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY);
    int inked = 0;
    const auto* pixel = static_cast<const DWORD*>(bits);
    for (int i = 0; i < width * height; ++i) inked += (pixel[i] & 0xFFFFFF) != 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return inked;
  }

  // The ink of one row's place: 16 pixels high from its position, 200 wide.
  int RowInk(int r) {
    const RowPosition at = RowPositionOf(r);
    return Inked(at.x, at.y, at.x + 200, at.y + 16);
  }

  HWND window = nullptr;
};

TEST_F(MainWindowTest, StartsWithTheLabelsOnly) {
  EXPECT_EQ(WindowText(window), "veltoma");
  EXPECT_EQ(ClassOf(window), "veltoma");
  RECT frame;
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, 100);
  EXPECT_EQ(frame.top, 100);
  EXPECT_EQ(frame.right - frame.left, 540);
  EXPECT_EQ(frame.bottom - frame.top, 480);
  EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE);

  HWND button = GetDlgItem(window, kOpenButtonId);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(ClassOf(button), "Button");
  EXPECT_EQ(WindowText(button), ShiftJis("開く"));
  RECT place;
  GetWindowRect(button, &place);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
  EXPECT_EQ(place.left, 10);
  EXPECT_EQ(place.top, 10);
  EXPECT_EQ(place.right - place.left, 60);
  EXPECT_EQ(place.bottom - place.top, 24);

  // A paint draws the labels at their places, and nothing in the value column.
  Repaint();
  for (int r = 0; r < kLabelRows; ++r) EXPECT_GT(RowInk(r), 0) << "label row " << r;
  for (int r = kValueRow; r < kValueRow + kLabelRows; ++r) EXPECT_EQ(RowInk(r), 0) << "row " << r;
  EXPECT_EQ(RowInk(kWarningRow), 0);
}

TEST_F(MainWindowTest, CancellingTheDialogChangesNothing) {
  const ResultGrid before = resultGrid;
  ClickOpen("");
  ASSERT_EQ(shown.size(), 1U);
  const Shown& dialog = shown[0];
  EXPECT_TRUE(dialog.isDialog);
  EXPECT_EQ(dialog.owner, window);
  EXPECT_EQ(dialog.text, "") << "no file chosen yet";
  EXPECT_EQ(dialog.firstFilter, "text(*.txt)");
  EXPECT_FALSE(dialog.readOnlyBox);
  EXPECT_TRUE(SameGrid(before, resultGrid));
  EXPECT_STREQ(chosenPath, "");
}

TEST_F(MainWindowTest, ConfirmingAFileShowsItsValuesOnceTheBoxIsClosed) {
  TempFile file(ShiftJis("あい。"));
  ClickOpen(file.path());
  EXPECT_STREQ(chosenPath, file.path());
  const std::vector<Shown> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].text, kFinished);
  EXPECT_EQ(boxes[0].caption, "tarnemo");
  EXPECT_EQ(boxes[0].owner, window);
  EXPECT_EQ(boxes[0].buttons, 1) << "OK alone";
  EXPECT_EQ(boxes[0].valueRow, "") << "no values while the box is open";
  EXPECT_STREQ(RowText(resultGrid, 20), "3");
  EXPECT_STREQ(RowText(resultGrid, 21), "2 (66.67%)");
  EXPECT_GT(RowInk(20), 0) << "drawn at once, without a paint";
  EXPECT_GT(RowInk(21), 0);
}

TEST_F(MainWindowTest, AFailedAnalysisLeavesTheDisplay) {
  TempFile good("abc");
  Drop({good.path()});
  const ResultGrid before = resultGrid;
  shown.clear();

  TempFile withNul(std::string("x\0y", 3), "with-nul.txt");
  Drop({withNul.path()});
  Drop({TempDir() + "\\missing.txt"});
  const std::vector<Shown> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2U);
  for (const Shown& box : boxes) {
    EXPECT_EQ(box.text, kReadError);
    EXPECT_EQ(box.caption, "tarnemo");
    EXPECT_EQ(box.buttons, 1);
  }
  EXPECT_TRUE(SameGrid(before, resultGrid));
  EXPECT_STREQ(RowText(resultGrid, 20), "3");
}

TEST_F(MainWindowTest, ADropOfTwoFilesIsRefused) {
  // Wine's DragQueryFileA counts an empty list as one file; a drop of no file
  // is left to the decision tests.
  TempFile file("abc");
  Drop({file.path()});
  const std::string kept = chosenPath;
  const ResultGrid before = resultGrid;
  shown.clear();
  EXPECT_TRUE(Drop({file.path(), file.path()}));
  const std::vector<Shown> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].text, kNotOneFile);
  EXPECT_EQ(boxes[0].caption, "tarnemo");
  EXPECT_EQ(boxes[0].buttons, 1);
  EXPECT_TRUE(boxes[0].dropReleased) << "released before the box";
  EXPECT_EQ(chosenPath, kept);
  EXPECT_TRUE(SameGrid(before, resultGrid));
}

TEST_F(MainWindowTest, ADropOfOneFileIsAnalysed) {
  TempFile file(ShiftJis("「あ」"), ShiftJis("テスト.txt"));
  EXPECT_TRUE(Drop({file.path()}));
  const std::vector<Shown> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].text, kFinished);
  EXPECT_TRUE(boxes[0].dropReleased) << "released before the box";
  EXPECT_STREQ(chosenPath, file.path());
  EXPECT_EQ(textStats.bracketRegions, 1);
  EXPECT_STREQ(RowText(resultGrid, 31), "1");
}

// A path that the 260-byte buffer would cut to 259 bytes is not analysed,
// even when the cut path names another file.
TEST_F(MainWindowTest, ADropOfAPathTooLongIsAReadError) {
  namespace fs = std::filesystem;
  std::string folder = TempDir() + "\\long";
  while (259 - folder.size() > 80) folder += "\\" + std::string(60, 'd');
  fs::create_directories(folder);
  const std::string name = std::string(259 - folder.size() - 1 - 4, 'n') + ".txt";
  TempFile cut("abc", folder.substr(TempDir().size() + 1) + "\\" + name);
  ASSERT_EQ(std::strlen(cut.path()), 259U);
  const std::string dropped = std::string(cut.path()) + ".bak";

  TempFile earlier("x");
  Drop({earlier.path()});
  const ResultGrid before = resultGrid;
  shown.clear();
  EXPECT_TRUE(Drop({dropped}));
  const std::vector<Shown> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].text, kReadError);
  EXPECT_TRUE(boxes[0].dropReleased);
  EXPECT_STREQ(chosenPath, earlier.path()) << "the path chosen before stays";
  EXPECT_TRUE(SameGrid(before, resultGrid));
}

// While the finished box of one file is open, a second drop (of a file with a
// NUL byte) and a click on the button are ignored: the drop is only released,
// and the first file's values are drawn when the box closes.
TEST_F(MainWindowTest, ADropWhileTheFinishedBoxIsOpenIsReleasedAndIgnored) {
  const std::string firstText = ShiftJis("「あい。」う、え。");
  TempFile first(firstText);
  TempFile withNul(ShiftJis("かき") + std::string(1, '\0'), "nul-byte.txt");
  HDROP second = MakeDrop({withNul.path()});
  whileBoxOpen = [&] {
    PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(second), 0);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(kOpenButtonId, BN_CLICKED), 0);
  };
  ClickOpen(first.path());
  const std::vector<Shown> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1U) << "no box for the second drop";
  EXPECT_EQ(boxes[0].text, kFinished);
  EXPECT_EQ(shown.size(), 2U) << "no second dialog";
  EXPECT_TRUE(Released(second));
  EXPECT_STREQ(chosenPath, first.path());
  EXPECT_TRUE(SameGrid(resultGrid, GridOf(firstText)));
}

TEST_F(MainWindowTest, TheDialogOpensWithThePathLastChosen) {
  TempFile first("a");
  TempFile second("b");
  auto lastDialogName = [] {
    for (size_t i = shown.size(); i-- > 0;) {
      if (shown[i].isDialog) return shown[i].text;
    }
    return std::string("(no dialog)");
  };
  Drop({first.path()});
  ClickOpen("");
  EXPECT_EQ(lastDialogName(), first.path()) << "after a drop";

  const std::string missing = TempDir() + "\\gone.txt";
  Drop({missing});  // a read error
  ClickOpen("");
  EXPECT_EQ(lastDialogName(), missing) << "after a failed read";

  Drop({first.path(), second.path()});  // refused
  ClickOpen("");
  EXPECT_EQ(lastDialogName(), missing) << "after a refused drop";

  ClickOpen(second.path());
  ClickOpen("");
  EXPECT_EQ(lastDialogName(), second.path()) << "after the dialog";
}

TEST_F(MainWindowTest, OtherCommandsDoNothing) {
  const ResultGrid before = resultGrid;
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), 0);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(0, 0), 0);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(kOpenButtonId + 0x100, 0), 0);
  EXPECT_TRUE(shown.empty()) << "no dialog, no box";
  EXPECT_TRUE(SameGrid(before, resultGrid));
}

TEST_F(MainWindowTest, TheRedrawWipesALongWarningButNotTheButton) {
  // 1000 surplus opening brackets: a warning longer than a plain row.
  TempFile unbalanced(Repeat(ShiftJis("「"), 1000));
  Drop({unbalanced.path()});
  ASSERT_EQ(std::strlen(RowText(resultGrid, kWarningRow)), 50U);
  EXPECT_GT(Inked(400, 400, 530, 416), 0) << "drawn whole, past x 400";

  // The warning's pixels are gone after a redraw for a balanced text, and the
  // button keeps its face.
  TempFile balanced("ok");
  Drop({balanced.path()});
  EXPECT_STREQ(RowText(resultGrid, kWarningRow), "");
  EXPECT_EQ(Inked(80, 400, 530, 416), 0) << "pixels of the old warning left";
  EXPECT_GT(Inked(12, 12, 68, 32), 0) << "the button was painted over";
}

TEST_F(MainWindowTest, ClosingEndsTheLoopWithCodeZero) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_FALSE(IsWindow(window));
  // A second start while the class is registered cannot register it again and gives up silently.
  EXPECT_EQ(StartMainWindow(GetModuleHandleA(nullptr)), nullptr);
}

}  // namespace
