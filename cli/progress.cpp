#include "cli/progress.h"

#include <unistd.h>

#include <charconv>

namespace {

// The start of the line and the end of what is written on it: "\r", then "erase to the end".
const char kLineStart[] = "\r";
const char kEraseToEnd[] = "\x1B[K";

std::string Int(std::int64_t value) {
  char text[24];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string Fixed1(double value) {
  char text[48];
  return std::string(
      text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr);
}

}  // namespace

std::string ProgressText(std::int64_t filesDone, std::int64_t files, std::int64_t bytesDone,
                         double seconds) {
  const double mib = static_cast<double>(bytesDone) / (1024.0 * 1024.0);
  return "veltoma-cli: " + Int(filesDone) + "/" + Int(files) + " files, " + Fixed1(mib) + " MiB, " +
         Fixed1(seconds > 0 ? mib / seconds : 0.0) + " MiB/s";
}

ProgressLine::ProgressLine(int fd, std::int64_t files)
    : fd_(fd), terminal_(isatty(fd) == 1), files_(files) {}

void ProgressLine::Update(std::int64_t filesDone, std::int64_t bytesDone) {
  if (!terminal_) return;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  if (elapsed.count() * 1000.0 < kProgressAfterMs) return;
  Write(kLineStart + ProgressText(filesDone, files_, bytesDone, elapsed.count()) + kEraseToEnd);
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  Write(std::string(kLineStart) + kEraseToEnd);
  shown_ = false;
}

void ProgressLine::Write(const std::string& text) const {
  // A terminal that cannot be written to only loses the progress line.
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd_, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}
