// File access on Windows: CreateFileA read-only, ReadFile, CloseHandle.
#include "analysis/file_access.h"

#include <windows.h>

namespace {

// Why the last open or read of this thread failed.
thread_local int lastError = 0;

}  // namespace

FileHandle OpenFileForReading(const char* path) {
  // Others may go on reading and writing the file while it is analysed, but
  // may not delete or rename it. An open that another program's share mode
  // forbids fails here with a sharing violation.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    lastError = static_cast<int>(GetLastError());
    return kNoFile;
  }
  // Only disk files are analysed: pipes, consoles and devices are refused.
  // A folder cannot be opened this way at all (it needs backup semantics).
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    lastError = ERROR_BAD_DEVICE;
    return kNoFile;
  }
  return reinterpret_cast<FileHandle>(file);
}

int ReadFileBlock(FileHandle file, unsigned char* buffer, int size) {
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, static_cast<DWORD>(size), &got, nullptr)) {
    lastError = static_cast<int>(GetLastError());
    return -1;
  }
  return static_cast<int>(got);
}

void CloseFileForReading(FileHandle file) { CloseHandle(reinterpret_cast<HANDLE>(file)); }

int LastFileError() { return lastError; }
