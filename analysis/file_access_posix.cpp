// File access on POSIX systems: open(2) read-only, read(2), close(2).
#include "analysis/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

int OpenRetryingInterrupts(const char* path, int flags) {
  int fd;
  do {
    fd = open(path, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Closes what was opened, if anything, and gives the negative code of error.
int Refuse(int fd, int error) {
  if (fd >= 0) close(fd);
  return -error;
}

}  // namespace

int OpenFileForReading(const char* path, FileHandle& file) {
  // O_NONBLOCK keeps a FIFO without a writer from blocking the open itself;
  // the file-type check below then refuses it, and the flag is cleared for a
  // regular file so that reads behave normally.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  int fd = OpenRetryingInterrupts(path, kFlags | O_NONBLOCK);
  if (fd < 0 && errno == EWOULDBLOCK) {
    // Another program holds a lease on the file: a non-blocking open is
    // refused, a blocking one waits until the lease is given back. Only a
    // regular file is opened that way; anything else could block for good.
    struct stat info {};
    if (stat(path, &info) == 0 && S_ISREG(info.st_mode)) fd = OpenRetryingInterrupts(path, kFlags);
  }
  if (fd < 0) return Refuse(-1, errno);

  struct stat info {};
  if (fstat(fd, &info) != 0) return Refuse(fd, errno);
  if (S_ISDIR(info.st_mode)) return Refuse(fd, EISDIR);
  if (!S_ISREG(info.st_mode)) return Refuse(fd, ENODEV);  // a FIFO, socket or device
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Refuse(fd, errno);
  file = fd;
  return 0;
}

int ReadFileBlock(FileHandle file, unsigned char* buffer, int size) {
  for (;;) {
    const ssize_t n = read(static_cast<int>(file), buffer, static_cast<size_t>(size));
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return -errno;  // an interrupted read is retried, not taken for the end
  }
}

void CloseFileForReading(FileHandle file) { close(static_cast<int>(file)); }
