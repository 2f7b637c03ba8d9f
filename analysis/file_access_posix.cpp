// File access on POSIX systems: open(2) read-only, read(2), close(2).
#include "analysis/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

FileHandle OpenFileForReading(const char* path) {
  // O_NONBLOCK keeps a FIFO without a writer from blocking the open itself;
  // the file-type check below then refuses it, and the flag is cleared for a
  // regular file so that reads behave normally.
  int fd;
  do {
    fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kNoFile;

  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return kNoFile;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return kNoFile;
  }
  return fd;
}

int ReadFileBlock(FileHandle file, unsigned char* buffer, int size) {
  for (;;) {
    const ssize_t n = read(static_cast<int>(file), buffer, static_cast<size_t>(size));
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return -1;  // an interrupted read is retried, not taken for the end
  }
}

void CloseFileForReading(FileHandle file) { close(static_cast<int>(file)); }
