// The decisions of the main window, without the window system: for each state
// and event, the state entered and the actions carried out.
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = WindowEventKind;
using State = WindowState;

// The actions of a step as their names, blank-separated: "ReleaseDrop ShowReadError".
std::string Actions(const WindowStep& step) {
  std::string names;
  for (WindowAction action : step.actions) {
    // Nothing is skipped wherever it stands, so a step holding only Nothing yields "".
    if (action == WindowAction::Nothing) continue;
    if (!names.empty()) names += ' ';
    names += WindowActionName(action);
  }
  return names;
}

// One row of a decision table: the starting state and event, then the expected outcome. shows
// labels the row in a failure message.
struct StepCase {
  const char* shows;
  State state;
  WindowEvent event;
  State next;
  const char* actions;  // as Actions() spells them; "" for none
};

// Each row starts from its own state, so rows are independent and their order is free. EXPECT lets
// the remaining rows run after a failure.
void ExpectSteps(const std::vector<StepCase>& cases) {
  for (const StepCase& c : cases) {
    const WindowStep step = DecideWindowStep(c.state, c.event);
    // Names are compared instead of enumerators so that a failure prints readable text; the
    // std::string makes it a comparison of characters, not of pointers.
    EXPECT_EQ(WindowStateName(step.next), std::string(WindowStateName(c.next))) << c.shows;
    EXPECT_EQ(Actions(step), c.actions) << c.shows;
  }
}

// The states in which a drop or a click must not start anything. The list is kept by hand: a new
// busy state has to be added here for the loops below to cover it.
const State kBusy[] = {State::Dialog, State::Drop, State::Analysing, State::Error, State::Finished};

// For a Command the event's value is the control id, and only kOpenButtonId leaves Idle.
TEST(WindowDecisions, TheButtonOpensTheDialogAndOtherCommandsDoNothing) {
  ExpectSteps({
      {"the button", State::Idle, {Kind::Command, kOpenButtonId}, State::Dialog, "OpenDialog"},
      {"another control id", State::Idle, {Kind::Command, 2}, State::Idle, ""},
      {"control id 0", State::Idle, {Kind::Command, 0}, State::Idle, ""},
  });
}

// The value is the dialog's result. Only zero means no file; -1 is there to show that the sign
// does not matter.
TEST(WindowDecisions, TheDialogsResultDecidesWhetherToAnalyse) {
  ExpectSteps({
      {"a file confirmed", State::Dialog, {Kind::DialogClosed, 1}, State::Analysing, "Analyse"},
      {"any non-zero result", State::Dialog, {Kind::DialogClosed, -1}, State::Analysing, "Analyse"},
      {"cancelled or failed", State::Dialog, {Kind::DialogClosed, 0}, State::Idle, ""},
  });
}

// Zero is the only success: the positive 7 ends in Error just as the negative codes do. The last
// two rows send the same BoxClosed event, and the state alone decides whether anything is drawn.
TEST(WindowDecisions, TheAnalysisResultDecidesTheBoxAndTheRedraw) {
  ExpectSteps({
      {"success: the tallies kept, then the box",
       State::Analysing,
       {Kind::Analysed, 0},
       State::Finished,
       "KeepTallies ShowFinished"},
      {"cannot open", State::Analysing, {Kind::Analysed, -2}, State::Error, "ShowReadError"},
      {"too long", State::Analysing, {Kind::Analysed, -3}, State::Error, "ShowReadError"},
      {"contains a NUL byte",
       State::Analysing,
       {Kind::Analysed, -4},
       State::Error,
       "ShowReadError"},
      {"an unknown failure", State::Analysing, {Kind::Analysed, 7}, State::Error, "ShowReadError"},
      {"the values only once the finished box is closed",
       State::Finished,
       {Kind::BoxClosed, 0},
       State::Idle,
       "FormatAndDraw"},
      {"the read error changes nothing on screen",
       State::Error,
       {Kind::BoxClosed, 0},
       State::Idle,
       ""},
  });
}

// The third member of a drop event is the path length without its NUL. The order of actions
// matters: the path is taken while the drop is still held, and the analysis starts after its
// release.
TEST(WindowDecisions, DropOfOneFileIsTakenReleasedAndAnalysed) {
  ExpectSteps({
      {"one file",
       State::Idle,
       {Kind::FilesDropped, 1, 40},
       State::Analysing,
       "TakeDroppedPath ReleaseDrop Analyse"},
      {"a path of 259 bytes fits with its NUL",
       State::Idle,
       {Kind::FilesDropped, 1, 259},
       State::Analysing,
       "TakeDroppedPath ReleaseDrop Analyse"},
  });
}

// The limit is 260 bytes including the NUL: 259 + 1 fits, 260 + 1 does not. The drop is released
// even though its path is refused.
TEST(WindowDecisions, DropOfAPathTooLongForTheBufferIsAReadError) {
  // The path is not taken, so chosenPath keeps the path chosen before.
  ExpectSteps({
      {"260 bytes and the NUL",
       State::Idle,
       {Kind::FilesDropped, 1, 260},
       State::Error,
       "ReleaseDrop ShowReadError"},
      {"far longer",
       State::Idle,
       {Kind::FilesDropped, 1, 32767},
       State::Error,
       "ReleaseDrop ShowReadError"},
      {"the box closed", State::Error, {Kind::BoxClosed, 0}, State::Idle, ""},
  });
  EXPECT_TRUE(PathFits(0));
  EXPECT_TRUE(PathFits(259));
  EXPECT_FALSE(PathFits(260));
  // The largest 32-bit length: a check that added 1 for the NUL in 32 bits would wrap to 0 and
  // accept it.
  EXPECT_FALSE(PathFits(0xFFFFFFFFU));
}

// The file count is judged before the path length: 1000 files with a first path of 300 bytes give
// the warning, not the read error.
TEST(WindowDecisions, DropOfOtherThanOneFileIsReleasedAndRefused) {
  ExpectSteps({
      {"no file", State::Idle, {Kind::FilesDropped, 0}, State::Drop, "ReleaseDrop ShowNotOneFile"},
      {"two files",
       State::Idle,
       {Kind::FilesDropped, 2, 40},
       State::Drop,
       "ReleaseDrop ShowNotOneFile"},
      {"many files with a long first path",
       State::Idle,
       {Kind::FilesDropped, 1000, 300},
       State::Drop,
       "ReleaseDrop ShowNotOneFile"},
      {"the warning closed", State::Drop, {Kind::BoxClosed, 0}, State::Idle, ""},
  });
}

TEST(WindowDecisions, DropWhileBusyIsOnlyReleased) {
  for (State busy : kBusy) {
    // When idle these three drops would lead to an analysis, the warning and the read error; while
    // busy they must all end alike, with the state kept.
    for (const WindowEvent& drop :
         {WindowEvent{Kind::FilesDropped, 1, 10}, WindowEvent{Kind::FilesDropped, 3, 10},
          WindowEvent{Kind::FilesDropped, 1, 400}}) {
      const WindowStep step = DecideWindowStep(busy, drop);
      EXPECT_EQ(step.next, busy) << WindowStateName(busy);
      EXPECT_EQ(Actions(step), "ReleaseDrop") << WindowStateName(busy) << ", " << drop.value;
    }
  }
}

// Unlike a drop, a command holds nothing that needs releasing, so the action list stays empty.
TEST(WindowDecisions, CommandWhileBusyDoesNothing) {
  for (State busy : kBusy) {
    const WindowStep step = DecideWindowStep(busy, {Kind::Command, kOpenButtonId});
    EXPECT_EQ(step.next, busy) << WindowStateName(busy);
    EXPECT_EQ(Actions(step), "") << WindowStateName(busy);
  }
}

// A report that the state does not wait for changes nothing.
TEST(WindowDecisions, UnexpectedReportsChangeNothing) {
  // A report counts only in the state that waits for it. If Finished accepted another Analysed,
  // for example, the tallies would be kept and the box shown a second time.
  ExpectSteps({
      {"a box closed while idle", State::Idle, {Kind::BoxClosed, 0}, State::Idle, ""},
      {"an analysis result while idle", State::Idle, {Kind::Analysed, 0}, State::Idle, ""},
      {"a dialog result while idle", State::Idle, {Kind::DialogClosed, 1}, State::Idle, ""},
      {"a box closed while the dialog is open",
       State::Dialog,
       {Kind::BoxClosed, 0},
       State::Dialog,
       ""},
      {"a second result inside the finished box",
       State::Finished,
       {Kind::Analysed, 0},
       State::Finished,
       ""},
      {"a dialog result inside the read-error box",
       State::Error,
       {Kind::DialogClosed, 1},
       State::Error,
       ""},
  });
}

// Whole runs, each event answered as the window answers it: the finished box
// of one file stays in charge while a second drop and a click arrive.
TEST(WindowDecisions, DropInsideTheFinishedBoxLeavesThatFilesValues) {
  // A turn names no state; only the actions are compared on the way.
  struct Turn {
    WindowEvent event;
    const char* actions;
  };
  // The states run Idle, Dialog, Analysing, Finished; the drop and the click leave Finished as it
  // is, and closing the box returns to Idle. The same drop is then accepted, and its result -4
  // leads through Error back to Idle without a redraw.
  const Turn turns[] = {
      {{Kind::Command, kOpenButtonId}, "OpenDialog"},
      {{Kind::DialogClosed, 1}, "Analyse"},
      {{Kind::Analysed, 0}, "KeepTallies ShowFinished"},
      {{Kind::FilesDropped, 1, 30}, "ReleaseDrop"},  // the file with a NUL byte: not analysed
      {{Kind::Command, kOpenButtonId}, ""},
      {{Kind::BoxClosed, 0}, "FormatAndDraw"},
      {{Kind::FilesDropped, 1, 30}, "TakeDroppedPath ReleaseDrop Analyse"},
      {{Kind::Analysed, -4}, "ShowReadError"},
      {{Kind::BoxClosed, 0}, ""},
  };
  State state = State::Idle;
  int n = 0;
  for (const Turn& turn : turns) {
    const WindowStep step = DecideWindowStep(state, turn.event);
    EXPECT_EQ(Actions(step), turn.actions) << "turn " << n;
    // Each turn starts from the state the last one returned, so a wrong transition shows up as
    // wrong actions in a later turn.
    state = step.next;
    // Turns count from 0 in messages: "turn 3" is the drop inside the finished box.
    ++n;
  }
  EXPECT_EQ(state, State::Idle);
}

}  // namespace
