// Platform file access for the text reader.
//
// This is the analysis core's only contact with the operating system: one
// implementation per platform (file_access_posix.cpp, file_access_win32.cpp),
// chosen by the build. Everything above it is portable.
#pragma once

#include <cstdint>

// An open file: a POSIX descriptor or a Win32 HANDLE, whichever fits the platform.
using FileHandle = std::intptr_t;

// The value of a FileHandle that holds no file.
constexpr FileHandle kNoFile = -1;

// Opens an existing regular file for reading only; kNoFile when it cannot (or is no regular file).
FileHandle OpenFileForReading(const char* path);

// Reads up to size bytes into buffer; the count read, 0 at the end of the file, -1 on a failure.
int ReadFileBlock(FileHandle file, unsigned char* buffer, int size);

// The system's code for why the last OpenFileForReading or ReadFileBlock of this thread failed
// (errno, or GetLastError on Windows); EISDIR or ERROR_DIRECTORY for a folder.
int LastFileError();

// Closes a file that OpenFileForReading opened.
void CloseFileForReading(FileHandle file);
