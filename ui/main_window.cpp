#include "ui/main_window.h"

namespace {

using Action = WindowAction;
using State = WindowState;

WindowStep Step(State next, Action first = Action::Nothing, Action second = Action::Nothing,
                Action third = Action::Nothing) {
  return WindowStep{next, {first, second, third}};
}

// Idle: the button opens the dialog; a drop of one file whose path fits is
// taken, released and analysed; any other drop is released and answered by a box.
WindowStep FromIdle(const WindowEvent& event) {
  switch (event.kind) {
    case WindowEventKind::Command:
      if (event.value == kOpenButtonId) return Step(State::Dialog, Action::OpenDialog);
      return Step(State::Idle);
    case WindowEventKind::FilesDropped:
      if (event.value != 1) return Step(State::Drop, Action::ReleaseDrop, Action::ShowNotOneFile);
      // A path cut to the buffer could name another file: it is not analysed.
      if (!PathFits(event.pathLength)) {
        return Step(State::Error, Action::ReleaseDrop, Action::ShowReadError);
      }
      return Step(State::Analysing, Action::TakeDroppedPath, Action::ReleaseDrop, Action::Analyse);
    default:
      return Step(State::Idle);  // no dialog, analysis or box is under way to report back
  }
}

}  // namespace

bool PathFits(unsigned pathLength) { return pathLength < static_cast<unsigned>(kPathBytes); }

WindowStep DecideWindowStep(WindowState state, const WindowEvent& event) {
  // While busy, a drop is only released and a command does nothing.
  if (state != State::Idle && event.kind == WindowEventKind::FilesDropped) {
    return Step(state, Action::ReleaseDrop);
  }
  if (state != State::Idle && event.kind == WindowEventKind::Command) return Step(state);

  switch (state) {
    case State::Idle:
      return FromIdle(event);
    case State::Dialog:
      if (event.kind != WindowEventKind::DialogClosed) break;
      if (event.value == 0) return Step(State::Idle);  // cancelled, or the dialog failed
      return Step(State::Analysing, Action::Analyse);
    case State::Analysing:
      if (event.kind != WindowEventKind::Analysed) break;
      if (event.value != 0) return Step(State::Error, Action::ShowReadError);
      return Step(State::Finished, Action::KeepTallies, Action::ShowFinished);
    case State::Drop:
    case State::Error:
      if (event.kind == WindowEventKind::BoxClosed) return Step(State::Idle);
      break;
    case State::Finished:
      // The new values appear only once the box is closed.
      if (event.kind == WindowEventKind::BoxClosed) return Step(State::Idle, Action::FormatAndDraw);
      break;
  }
  return Step(state);  // an event that this state does not wait for changes nothing
}

const char* WindowStateName(WindowState state) {
  switch (state) {
    case State::Idle:
      return "Idle";
    case State::Dialog:
      return "Dialog";
    case State::Drop:
      return "Drop";
    case State::Analysing:
      return "Analysing";
    case State::Error:
      return "Error";
    case State::Finished:
      return "Finished";
  }
  return "?";
}

const char* WindowActionName(WindowAction action) {
  switch (action) {
    case Action::Nothing:
      return "Nothing";
    case Action::OpenDialog:
      return "OpenDialog";
    case Action::TakeDroppedPath:
      return "TakeDroppedPath";
    case Action::ReleaseDrop:
      return "ReleaseDrop";
    case Action::Analyse:
      return "Analyse";
    case Action::KeepTallies:
      return "KeepTallies";
    case Action::ShowNotOneFile:
      return "ShowNotOneFile";
    case Action::ShowReadError:
      return "ShowReadError";
    case Action::ShowFinished:
      return "ShowFinished";
    case Action::FormatAndDraw:
      return "FormatAndDraw";
  }
  return "?";
}
