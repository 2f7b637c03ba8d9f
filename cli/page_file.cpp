#include "cli/page_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace {

// The temporary page being written, for the signal handler to remove: its path, and whether
// there is one. A page is written on one thread at a time.
char temporaryPath[4096];
volatile std::sig_atomic_t temporaryExists = 0;

// On a signal that ends the run: removes the temporary page, then dies of the signal as before.
void RemoveTemporaryAndDie(int signal) {
  if (temporaryExists != 0) unlink(temporaryPath);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Installs handler for one signal, unless the run was started with it ignored.
void Watch(int signal, void (*handler)(int)) {
  struct sigaction old {};
  if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// The handlers that remove the temporary page, installed once for every signal that ends the
// process unless caught (SIGKILL cannot be caught; the stops and SIGCHLD, SIGURG, SIGWINCH end
// nothing).
void WatchSignals() {
  static const bool installed = [] {
    for (const int signal : {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                             SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                             SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS}) {
      Watch(signal, RemoveTemporaryAndDie);
    }
#ifdef SIGSTKFLT
    Watch(SIGSTKFLT, RemoveTemporaryAndDie);
#endif
#ifdef SIGPWR
    Watch(SIGPWR, RemoveTemporaryAndDie);
#endif
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Watch(signal, RemoveTemporaryAndDie);
#endif
    return true;
  }();
  (void)installed;
}

// Where a page at path ends up: the file that path's symbolic links lead to, else path.
std::string FinalTarget(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path target = path;
  std::error_code error;
  for (int hops = 0; hops < 40 && fs::is_symlink(target, error); ++hops) {
    const fs::path link = fs::read_symlink(target, error);
    if (error) break;
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return target.string();
}

// A new file beside target, open for writing, its name in temporary; nullptr with errno when it
// cannot be made. It gets mode (0 for the one a new file gets), so that the page keeps it.
std::FILE* CreateTemporary(const std::string& target, mode_t mode, std::string& temporary) {
  const std::string::size_type slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // The temporary name adds 8 bytes, so a name near the longest the folder takes is cut to fit
  // (at the start of a character, never inside one).
  const long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  const std::string::size_type room =
      static_cast<std::string::size_type>(longest > 8 ? longest - 8 : 247);
  std::string::size_type keep = std::min(name.size(), room);
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
    --keep;
  const std::string pattern = folder + "." + name.substr(0, keep) + ".XXXXXX";
  if (pattern.size() >= sizeof temporaryPath) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  WatchSignals();
  std::memcpy(temporaryPath, pattern.c_str(), pattern.size() + 1);
  const int fd = mkostemp(temporaryPath, O_CLOEXEC);
  if (fd < 0) return nullptr;
  temporaryExists = 1;
  temporary = temporaryPath;
  if (mode == 0) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    const int why = errno;
    close(fd);
    unlink(temporaryPath);
    temporaryExists = 0;
    temporary.clear();
    errno = why;
  }
  return file;
}

// The temporary page is gone: renamed to the page, or removed.
void ForgetTemporary(std::string& temporary) {
  temporaryExists = 0;
  temporary.clear();
}

}  // namespace

int PageStandardStream(const std::string& page) {
  struct stat out {};
  if (stat(page.c_str(), &out) != 0) return -1;
  for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open {};
    if (fstat(stream, &open) == 0 && open.st_dev == out.st_dev && open.st_ino == out.st_ino)
      return stream;
  }
  return -1;
}

bool PageWouldOverwrite(const std::string& page, const std::vector<std::string>& inputs) {
  struct stat out {};
  // A page not there yet is no input; a device such as /dev/null keeps nothing that could be lost.
  if (stat(page.c_str(), &out) != 0 || S_ISCHR(out.st_mode)) return false;
  const auto same = [&](const struct stat& in) {
    return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
  };
  // Standard input, whether named "-" or not: /dev/stdin and /proc/self/fd/0 lead to it.
  struct stat in {};
  if (fstat(STDIN_FILENO, &in) == 0 && same(in)) return true;
  return std::any_of(inputs.begin(), inputs.end(), [&](const std::string& input) {
    struct stat named {};
    return input != "-" && stat(input.c_str(), &named) == 0 && same(named);
  });
}

PageFile::~PageFile() { Discard(); }

bool PageFile::Open(const std::string& path) {
  struct stat existing {};
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (const int stream = PageStandardStream(path); stream >= 0) {
    // Standard output or error, by name or as the same file: written to that stream in place, at
    // the place and in the mode the shell's > or >> opened it, never renamed over.
    const int fd = fcntl(stream, F_DUPFD_CLOEXEC, 0);
    file_ = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (file_ == nullptr && fd >= 0) close(fd);
    direct_ = true;
  } else if (exists && !S_ISREG(existing.st_mode)) {
    // A FIFO or a device is written directly: it cannot be replaced.
    file_ = std::fopen(path.c_str(), "wb");
    direct_ = true;
  } else if (exists && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    // A page the user may not write is refused, as the shell's > refuses it.
    error_ = std::string("cannot write the page: ") + std::strerror(errno);
    return false;
  } else {
    target_ = FinalTarget(path);
    file_ = CreateTemporary(target_, exists ? existing.st_mode & 07777 : 0, temporary_);
  }
  if (file_ == nullptr) {
    error_ = std::string("cannot create the page: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool PageFile::Finish() {
  if (file_ == nullptr) return error_.empty();
  if (std::fflush(file_) != 0 && error_.empty()) {
    error_ = std::string("cannot write the page: ") + std::strerror(errno);
  }
  if (std::fclose(file_) != 0 && error_.empty()) {
    error_ = std::string("cannot write the page: ") + std::strerror(errno);
  }
  file_ = nullptr;
  if (temporary_.empty()) return error_.empty();
  if (error_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error_ = std::string("cannot write the page: ") + std::strerror(errno);
  }
  if (!error_.empty()) unlink(temporary_.c_str());
  ForgetTemporary(temporary_);
  return error_.empty();
}

void PageFile::Discard() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  if (temporary_.empty()) return;
  unlink(temporary_.c_str());
  ForgetTemporary(temporary_);
}

void PageFile::Write(const char* text, size_t length) {
  if (!error_.empty() || file_ == nullptr) return;
  const bool passes = static_cast<std::uint64_t>(length) > limit_ - written_;
  const size_t fits = passes ? static_cast<size_t>(limit_ - written_) : length;
  if (std::fwrite(text, 1, fits, file_) != fits) {
    error_ = std::string("cannot write the page: ") + std::strerror(errno != 0 ? errno : EIO);
    return;
  }
  written_ += fits;
  if (passes) {
    error_ = PageLimitError(limit_, direct_);
  }
}
