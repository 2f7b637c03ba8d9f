#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void ReportOutput::Write(const std::string& text) {
  if (discard_ || error_ != 0 || text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    error_ = errno != 0 ? errno : EIO;
  }
}

bool ReportOutput::Finish() {
  errno = 0;
  if (error_ == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
    error_ = errno != 0 ? errno : EIO;
  }
  return error_ == 0;
}

namespace {

// The GNU strerror_r returns the text, in text or a static one; the POSIX one (the C library of
// the browser build) returns 0 and writes it into text.
[[maybe_unused]] const char* ReasonText(const char* returned, const char* /*text*/) {
  return returned;
}
[[maybe_unused]] const char* ReasonText(int /*returned*/, const char* text) { return text; }

}  // namespace

std::string SystemReason(int error) {
  char text[256] = "";
  return ReasonText(strerror_r(error, text, sizeof text), text);
}
