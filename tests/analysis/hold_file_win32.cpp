// hold_file PATH MODE EVENT: another program that keeps a file open, for the
// reader's tests. MODE "exclusive" shares nothing; MODE "delete" holds the
// right to delete the file while it lets others read and write. Once the file
// is open it signals the named event, then waits to be ended (a minute at most).
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const bool exclusive = std::strcmp(argv[2], "exclusive") == 0;
  HANDLE file = CreateFileA(argv[1], exclusive ? GENERIC_READ : GENERIC_READ | DELETE,
                            exclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
  if (ready == nullptr) return 1;
  SetEvent(ready);
  Sleep(60000);
  CloseHandle(file);
  return 0;
}
