// The main window in this process, under Windows or Wine: every Win32 call of
// the window goes through recording functions that pass it on to the system,
// and a thread-local hook answers the real dialog and message boxes.
#include "ui/main_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/test_files.h"
#include "ui/result_grid_win32.h"
#include "ui/win32_calls.h"

namespace {

// The texts that the window shows, as Shift_JIS bytes.
const std::string kNotOneFile =  // 複数のファイルを指定してませんか？
    Hex("95 A1 90 94 82 CC 83 74 83 40 83 43 83 8B 82 F0 8E 77 92 E8 82 B5 82 C4 82 DC 82 B9 82 F1 "
        "82 "
        "A9 81 48");
const std::string kReadError = Hex("93 C7 82 DD 8D 9E 82 DD 83 47 83 89 81 5B");  // 読み込みエラー
const std::string kFinished = Hex("89 F0 90 CD 8F 49 97 B9");                     // 解析終了
const std::string kDialogTitle =
    Hex("83 74 83 40 83 43 83 8B 82 F0 8A 4A 82 AD");  // ファイルを開く

// One recorded event, in the order the window caused them.
struct Event {
  enum Kind { Text, Wipe, GetDc, ReleaseDc, Box, Dialog, DragFinish, DefProc };
  explicit Event(Kind k) : kind(k) {}
  Kind kind;
  int x = 0, y = 0, width = 0, height = 0;
  DWORD rop = 0;
  std::string text;     // the text drawn or shown, the dialog's initial file name
  std::string caption;  // the box's caption, the dialog's title
  UINT flags = 0;       // the box's flags, the dialog's flags, DefWindowProc's message
  HWND owner = nullptr;
};

std::vector<Event> events;
Win32Calls system32;  // the system's own functions

// What the hook does with the next open-file dialog: a path to confirm, or "" to cancel.
std::string dialogAnswer;
OPENFILENAMEA lastDialog;
std::string boxTextOnScreen;  // what the Static control of the last box showed

BOOL WINAPI RecordTextOut(HDC hdc, int x, int y, LPCSTR text, int length) {
  Event e(Event::Text);
  e.x = x, e.y = y, e.text.assign(text, static_cast<size_t>(length));
  events.push_back(e);
  return system32.textOut(hdc, x, y, text, length);
}

BOOL WINAPI RecordPatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  Event e(Event::Wipe);
  e.x = x, e.y = y, e.width = width, e.height = height, e.rop = rop;
  events.push_back(e);
  return system32.patBlt(hdc, x, y, width, height, rop);
}

HDC WINAPI RecordGetDC(HWND hwnd) {
  events.push_back(Event(Event::GetDc));
  return system32.getDC(hwnd);
}

int WINAPI RecordReleaseDC(HWND hwnd, HDC hdc) {
  events.push_back(Event(Event::ReleaseDc));
  return system32.releaseDC(hwnd, hdc);
}

int WINAPI RecordMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
  Event e(Event::Box);
  e.text = text, e.caption = caption, e.flags = flags, e.owner = owner;
  events.push_back(e);
  return system32.messageBox(owner, text, caption, flags);
}

BOOL WINAPI RecordGetOpenFileName(LPOPENFILENAMEA dialog) {
  Event e(Event::Dialog);
  e.text = dialog->lpstrFile, e.caption = dialog->lpstrTitle, e.flags = dialog->Flags;
  e.owner = dialog->hwndOwner;
  events.push_back(e);
  lastDialog = *dialog;
  return system32.getOpenFileName(dialog);
}

void WINAPI RecordDragFinish(HDROP drop) {
  events.push_back(Event(Event::DragFinish));
  system32.dragFinish(drop);
}

LRESULT WINAPI RecordDefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Event e(Event::DefProc);
  e.flags = msg;
  events.push_back(e);
  return system32.defWindowProc(hwnd, msg, wParam, lParam);
}

UINT WINAPI CountNoFiles(HDROP drop, UINT index, LPSTR name, UINT size) {
  return index == 0xFFFFFFFF ? 0 : system32.dragQueryFile(drop, index, name, size);
}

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

BOOL CALLBACK FindBoxText(HWND child, LPARAM found) {
  if (ClassOf(child) == "Static" && !WindowText(child).empty()) {
    *reinterpret_cast<std::string*>(found) = WindowText(child);
    return FALSE;
  }
  return TRUE;
}

// The file name box of the open-file dialog: the combo box of the Explorer
// style, or the plain edit of the older one.
HWND FileNameBox(HWND dialog) {
  HWND box = GetDlgItem(dialog, 0x47C);                 // cmb13
  if (box == nullptr) box = GetDlgItem(dialog, 0x480);  // edt1
  return box;
}

// Answers every dialog of this thread once it has set itself up: a message box
// gets OK, the open-file dialog gets dialogAnswer typed in and OK, or Cancel.
// The answers are posted, so the dialog's own loop takes them in turn.
HHOOK hook;
LRESULT CALLBACK AnswerDialogs(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_INITDIALOG && ClassOf(call->hwnd) == "#32770" &&
      (GetWindowLongA(call->hwnd, GWL_STYLE) & WS_CHILD) == 0) {
    HWND dialog = call->hwnd;
    if (WindowText(dialog) == kDialogTitle) {
      if (dialogAnswer.empty()) {
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      } else {
        SetWindowTextA(FileNameBox(dialog), dialogAnswer.c_str());
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      }
    } else {
      boxTextOnScreen.clear();
      EnumChildWindows(dialog, FindBoxText, reinterpret_cast<LPARAM>(&boxTextOnScreen));
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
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

// The events of one kind.
std::vector<Event> Only(Event::Kind kind) {
  std::vector<Event> chosen;
  for (const Event& e : events) {
    if (e.kind == kind) chosen.push_back(e);
  }
  return chosen;
}

size_t IndexOf(Event::Kind kind, size_t from = 0) {
  for (size_t i = from; i < events.size(); ++i) {
    if (events[i].kind == kind) return i;
  }
  return events.size();
}

class MainWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    system32 = win32;
    win32.textOut = RecordTextOut;
    win32.patBlt = RecordPatBlt;
    win32.getDC = RecordGetDC;
    win32.releaseDC = RecordReleaseDC;
    win32.messageBox = RecordMessageBox;
    win32.getOpenFileName = RecordGetOpenFileName;
    win32.dragFinish = RecordDragFinish;
    win32.defWindowProc = RecordDefWindowProc;
    hook = SetWindowsHookExA(WH_CALLWNDPROCRET, AnswerDialogs, nullptr, GetCurrentThreadId());
    window = StartMainWindow(GetModuleHandleA(nullptr));
  }

  void SetUp() override {
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(IsWindow(window));
    Pump();
    events.clear();
  }

  // Handles whatever is waiting in the queue, as the message loop would.
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  static void ClickOpen(const std::string& answer) {
    dialogAnswer = answer;
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kOpenButtonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, kOpenButtonId)));
  }

  static void Drop(const std::vector<std::string>& paths) {
    SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
  }

  static void Repaint() {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  }

  static HWND window;
};

HWND MainWindowTest::window = nullptr;

TEST_F(MainWindowTest, StartsWithTheLabelsOnly) {
  EXPECT_EQ(WindowText(window), "veltoma");
  EXPECT_EQ(ClassOf(window), "veltoma");
  RECT frame;
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.right - frame.left, 540);
  EXPECT_EQ(frame.bottom - frame.top, 480);
  EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE);

  HWND button = GetDlgItem(window, kOpenButtonId);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(ClassOf(button), "Button");
  EXPECT_EQ(WindowText(button), Hex("8A 4A 82 AD"));  // 開く
  RECT place;
  GetWindowRect(button, &place);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
  EXPECT_EQ(place.left, 10);
  EXPECT_EQ(place.top, 10);
  EXPECT_EQ(place.right - place.left, 60);
  EXPECT_EQ(place.bottom - place.top, 24);

  // Each paint draws all 40 rows in order, the empty ones as zero-length texts.
  Repaint();
  const std::vector<Event> texts = Only(Event::Text);
  ASSERT_EQ(texts.size(), 40U);
  for (int r = 0; r < kGridRows; ++r) {
    const RowPosition at = RowPositionOf(r);
    EXPECT_EQ(texts[r].x, at.x) << "row " << r;
    EXPECT_EQ(texts[r].y, at.y) << "row " << r;
    EXPECT_EQ(texts[r].text, RowText(resultGrid, r)) << "row " << r;
    EXPECT_EQ(texts[r].text.empty(), r >= kLabelRows) << "row " << r;
  }
  EXPECT_EQ(texts[7].y, 186);
  EXPECT_EQ(texts[12].y, 316);
  EXPECT_TRUE(Only(Event::Wipe).empty()) << "a paint erases nothing itself";
}

TEST_F(MainWindowTest, CancellingTheDialogChangesNothing) {
  const ResultGrid before = resultGrid;
  ClickOpen("");
  ASSERT_EQ(Only(Event::Dialog).size(), 1U);
  EXPECT_TRUE(Only(Event::Box).empty());
  EXPECT_TRUE(Only(Event::Text).empty());
  EXPECT_EQ(std::memcmp(&before, &resultGrid, sizeof before), 0);

  // The dialog record.
  EXPECT_EQ(lastDialog.lStructSize, 88U);
  EXPECT_EQ(lastDialog.hwndOwner, window);
  EXPECT_EQ(std::string(lastDialog.lpstrFilter, 19), std::string("text(*.txt)\0*.txt\0\0", 19));
  EXPECT_EQ(lastDialog.nFilterIndex, 0U);
  EXPECT_EQ(lastDialog.lpstrFile, chosenPath);
  EXPECT_EQ(lastDialog.nMaxFile, 260U);
  EXPECT_EQ(lastDialog.lpstrFileTitle, chosenTitle);
  EXPECT_EQ(lastDialog.nMaxFileTitle, 260U);
  EXPECT_EQ(lastDialog.lpstrTitle, kDialogTitle);
  EXPECT_EQ(lastDialog.Flags, 0x1004U);
  EXPECT_STREQ(lastDialog.lpstrDefExt, "txt");
  EXPECT_EQ(lastDialog.lpstrInitialDir, nullptr);
}

TEST_F(MainWindowTest, ConfirmingAFileShowsItsValuesOnceTheBoxIsClosed) {
  TempFile file(Hex("82 A0 82 A2 81 42"));  // あい。
  ClickOpen(file.path());
  EXPECT_STREQ(chosenPath, file.path());
  const std::vector<Event> boxes = Only(Event::Box);
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].text, kFinished);
  EXPECT_EQ(boxTextOnScreen, kFinished);
  EXPECT_EQ(boxes[0].caption, "tarnemo");
  EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OK | MB_SETFOREGROUND));
  EXPECT_EQ(boxes[0].owner, window);

  // After the box: GetDC, one wipe right of the button, the 40 rows, ReleaseDC.
  const size_t box = IndexOf(Event::Box);
  const size_t dc = IndexOf(Event::GetDc, box);
  ASSERT_LT(dc, events.size()) << "no redraw after the box";
  EXPECT_EQ(IndexOf(Event::Text), IndexOf(Event::Text, box))
      << "nothing drawn before the box closed";
  ASSERT_EQ(events[dc + 1].kind, Event::Wipe);
  EXPECT_EQ(events[dc + 1].x, 70);
  EXPECT_EQ(events[dc + 1].y, 0);
  EXPECT_EQ(events[dc + 1].width, 540);
  EXPECT_EQ(events[dc + 1].height, 480);
  EXPECT_EQ(events[dc + 1].rop, static_cast<DWORD>(WHITENESS));
  for (int r = 0; r < kGridRows; ++r) EXPECT_EQ(events[dc + 2 + r].kind, Event::Text) << r;
  EXPECT_EQ(events[dc + 2 + 20].text, "3");
  EXPECT_EQ(events[dc + 2 + 21].text, "2 (66.67%)");
  EXPECT_EQ(events[dc + 2 + 40].kind, Event::ReleaseDc);
}

TEST_F(MainWindowTest, AFailedAnalysisLeavesTheDisplay) {
  TempFile good("abc");
  Drop({good.path()});
  const ResultGrid before = resultGrid;
  events.clear();

  TempFile withNul(std::string("x\0y", 3));
  Drop({withNul.path()});
  Drop({TempDir() + "\\missing.txt"});
  const std::vector<Event> boxes = Only(Event::Box);
  ASSERT_EQ(boxes.size(), 2U);
  for (const Event& box : boxes) {
    EXPECT_EQ(box.text, kReadError);
    EXPECT_EQ(box.caption, "tarnemo");
    EXPECT_EQ(box.flags, static_cast<UINT>(MB_OK));
  }
  EXPECT_TRUE(Only(Event::Text).empty());
  EXPECT_TRUE(Only(Event::Wipe).empty());
  EXPECT_EQ(std::memcmp(&before, &resultGrid, sizeof before), 0);
}

TEST_F(MainWindowTest, ADropOfOtherThanOneFileIsRefused) {
  TempFile file("abc");
  Drop({file.path()});
  const std::string kept = chosenPath;
  for (const std::vector<std::string>& paths :
       {std::vector<std::string>{}, std::vector<std::string>{file.path(), file.path()}}) {
    events.clear();
    // Wine's DragQueryFileA counts an empty list as one file, so the count of
    // an empty drop is given as the shell of Windows gives it.
    if (paths.empty()) win32.dragQueryFile = CountNoFiles;
    Drop(paths);
    win32.dragQueryFile = system32.dragQueryFile;
    const std::vector<Event> boxes = Only(Event::Box);
    ASSERT_EQ(boxes.size(), 1U) << paths.size() << " files";
    EXPECT_EQ(Only(Event::DragFinish).size(), 1U);
    EXPECT_LT(IndexOf(Event::DragFinish), IndexOf(Event::Box)) << "released before the box";
    EXPECT_EQ(boxes[0].text, kNotOneFile);
    EXPECT_EQ(boxTextOnScreen, kNotOneFile);
    EXPECT_EQ(boxes[0].caption, "tarnemo");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OK));
    EXPECT_TRUE(Only(Event::GetDc).empty()) << "no analysis, no redraw";
    EXPECT_EQ(chosenPath, kept);
  }
}

TEST_F(MainWindowTest, ADropOfOneFileIsAnalysed) {
  // A Japanese file name: テスト.txt in Shift_JIS.
  TempFile file(Hex("81 75 82 A0 81 76"), Hex("83 65 83 58 83 67 2E 74 78 74"));  // 「あ」
  Drop({file.path()});
  ASSERT_EQ(Only(Event::DragFinish).size(), 1U);
  EXPECT_LT(IndexOf(Event::DragFinish), IndexOf(Event::Box));
  const std::vector<Event> boxes = Only(Event::Box);
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].text, kFinished);
  EXPECT_STREQ(chosenPath, file.path());
  EXPECT_EQ(textStats.bracketRegions, 1);
  EXPECT_STREQ(RowText(resultGrid, 31), "1");
}

TEST_F(MainWindowTest, TheDialogOpensWithThePathLastChosen) {
  TempFile first("a");
  TempFile second("b");
  Drop({first.path()});
  ClickOpen("");
  EXPECT_EQ(Only(Event::Dialog).back().text, first.path()) << "after a drop";

  const std::string missing = TempDir() + "\\gone.txt";
  Drop({missing});  // a read error
  ClickOpen("");
  EXPECT_EQ(Only(Event::Dialog).back().text, missing) << "after a failed read";

  Drop({first.path(), second.path()});  // refused
  ClickOpen("");
  EXPECT_EQ(Only(Event::Dialog).back().text, missing) << "after a refused drop";

  ClickOpen(second.path());
  ClickOpen("");
  EXPECT_EQ(Only(Event::Dialog).back().text, second.path()) << "after the dialog";
}

TEST_F(MainWindowTest, OtherCommandsDoNothing) {
  const ResultGrid before = resultGrid;
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), 0);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(0, 0), 0);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(kOpenButtonId + 0x100, 0), 0);
  EXPECT_TRUE(events.empty()) << "no dialog, no box, no drawing, no DefWindowProc";
  EXPECT_EQ(std::memcmp(&before, &resultGrid, sizeof before), 0);
  // Messages that the window does not handle go to DefWindowProc unchanged.
  SendMessageA(window, WM_NULL, 0, 0);
  ASSERT_EQ(Only(Event::DefProc).size(), 1U);
  EXPECT_EQ(Only(Event::DefProc)[0].flags, static_cast<UINT>(WM_NULL));
}

TEST_F(MainWindowTest, TheRedrawWipesALongWarningButNotTheButton) {
  // 1000 surplus opening brackets: a warning longer than a plain row.
  TempFile unbalanced(Repeat(Hex("81 75"), 1000));
  Drop({unbalanced.path()});
  ASSERT_EQ(std::strlen(RowText(resultGrid, kWarningRow)), 50U);
  const std::vector<Event> texts = Only(Event::Text);
  ASSERT_EQ(texts.size(), 40U);
  EXPECT_EQ(texts[kWarningRow].text, RowText(resultGrid, kWarningRow)) << "drawn whole";
  EXPECT_EQ(texts[kWarningRow].x, 80);
  EXPECT_EQ(texts[kWarningRow].y, 400);

  // The warning's pixels are gone after a redraw for a balanced text, and the
  // button keeps its face.
  TempFile balanced("ok");
  Drop({balanced.path()});
  EXPECT_STREQ(RowText(resultGrid, kWarningRow), "");
  HDC hdc = GetDC(window);
  int inked = 0;
  for (int x = 80; x < 480; ++x) {
    for (int y = 400; y < 416; ++y) inked += GetPixel(hdc, x, y) != RGB(255, 255, 255);
  }
  const COLORREF buttonFace = GetPixel(hdc, 12, 20);
  ReleaseDC(window, hdc);
  EXPECT_EQ(inked, 0) << "pixels of the old warning left";
  EXPECT_NE(buttonFace, RGB(255, 255, 255)) << "the button was painted over";
  for (const Event& wipe : Only(Event::Wipe)) EXPECT_GE(wipe.x, 70);
}

// Last: closing the window ends the message loop with code 0.
TEST_F(MainWindowTest, ZzClosingEndsTheLoopWithCodeZero) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_FALSE(IsWindow(window));
  // A second start in the same process cannot register the class again and gives up silently.
  EXPECT_EQ(StartMainWindow(GetModuleHandleA(nullptr)), nullptr);
  window = nullptr;
}

}  // namespace
