// The entry point of veltoma.exe.
#include <windows.h>

#include "ui/main_window_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*showState*/) {
  // The command line and the show state are not used: the window shows itself
  // by its style. A failed start-up ends the program silently, with code 0.
  if (StartMainWindow(instance) == nullptr) return 0;
  return RunMessageLoop();
}
