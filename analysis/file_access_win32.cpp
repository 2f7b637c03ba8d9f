// File access on Windows: CreateFileA read-only, ReadFile, CloseHandle.
#include "analysis/file_access.h"

#include <windows.h>

#include <cerrno>

namespace {

// The negative code of a Windows error: the errno value of the same meaning, EIO for the rest.
int Failure(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return -ENOENT;
    case ERROR_ACCESS_DENIED:
      return -EACCES;
    case ERROR_SHARING_VIOLATION:  // another program's share mode forbids reading
    case ERROR_LOCK_VIOLATION:
      return -EBUSY;
    case ERROR_DIRECTORY:
      return -EISDIR;
    case ERROR_BAD_DEVICE:
      return -ENODEV;
    case ERROR_FILENAME_EXCED_RANGE:
      return -ENAMETOOLONG;
    case ERROR_INVALID_NAME:
      return -EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return -ENOMEM;
    default:
      return -EIO;
  }
}

}  // namespace

int OpenFileForReading(const char* path, FileHandle& file) {
  // Others may go on reading and writing the file while it is analysed, but
  // may not delete or rename it. An open that another program's share mode
  // forbids fails here with a sharing violation.
  HANDLE opened = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return Failure(GetLastError());
  // Only disk files are analysed: pipes, consoles and devices are refused.
  // A folder cannot be opened this way at all (it needs backup semantics).
  if (GetFileType(opened) != FILE_TYPE_DISK) {
    CloseHandle(opened);
    return Failure(ERROR_BAD_DEVICE);
  }
  file = reinterpret_cast<FileHandle>(opened);
  return 0;
}

int ReadFileBlock(FileHandle file, unsigned char* buffer, int size) {
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, static_cast<DWORD>(size), &got, nullptr)) {
    return Failure(GetLastError());
  }
  return static_cast<int>(got);
}

void CloseFileForReading(FileHandle file) { CloseHandle(reinterpret_cast<HANDLE>(file)); }
