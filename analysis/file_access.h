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

// Failures are returned with the result, as a negative code: minus the
// system's errno value (ENOENT, EACCES, EISDIR for a folder, ENODEV for a
// pipe or a device...). Windows's own error codes are mapped to these values
// here, in its file-access file, so that nothing above this file sees them.

// Opens an existing regular file for reading only into file: 0, or the negative code of why not.
int OpenFileForReading(const char* path, FileHandle& file);

// Reads up to size bytes into buffer: the count read, 0 at the end of the file, or the negative
// code of a failure.
int ReadFileBlock(FileHandle file, unsigned char* buffer, int size);

// Closes a file that OpenFileForReading opened.
void CloseFileForReading(FileHandle file);
