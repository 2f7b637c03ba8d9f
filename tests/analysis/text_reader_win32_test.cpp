// The reader against a file that another program holds open, under Windows or Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "analysis/text_reader.h"
#include "tests/test_files.h"

namespace {

// A path of the build machine in Windows form: Wine shows the root as drive Z:.
std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

TEST(TextReader, RefusesAFileThatAnotherProgramHoldsAgainstIt) {
  TempFile file("held");
  for (const char* mode : {"exclusive", "delete"}) {
    SCOPED_TRACE(mode);
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "veltoma-hold-file-ready");
    std::string command = "\"" + WindowsPath(VELTOMA_HOLD_FILE) + "\" \"" + file.path() + "\" " +
                          mode + " veltoma-hold-file-ready";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION holder = {};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &holder))
        << command;
    ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0)
        << "the holder did not open the file";

    TextReader reader;
    EXPECT_FALSE(reader.Open(file.path()));
    EXPECT_EQ(reader.Error(), EBUSY) << "a sharing violation";

    TerminateProcess(holder.hProcess, 0);
    WaitForSingleObject(holder.hProcess, 30000);
    CloseHandle(holder.hThread);
    CloseHandle(holder.hProcess);
    CloseHandle(ready);
    EXPECT_TRUE(reader.Open(file.path())) << "once the holder is gone";
  }
}

}  // namespace
