// A line on standard error that tells how far a long run has come.
//
// It is drawn only on a terminal, and only once the run has taken
// kProgressAfterMs, so that short runs and scripts never see it: the files
// done of all, the bytes done and the rate, redrawn in place, and taken off
// again before any other output and at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// How long a run goes before its progress is shown, in milliseconds.
constexpr int kProgressAfterMs = 1000;

// The text of the line: "veltoma-cli: 12/2000 files, 3.4 MiB, 5.6 MiB/s".
std::string ProgressText(std::int64_t filesDone, std::int64_t files, std::int64_t bytesDone,
                         double seconds);

class ProgressLine {
 public:
  // Progress over files files, drawn on the descriptor fd when it is a terminal.
  ProgressLine(int fd, std::int64_t files);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() { Clear(); }

  // Tells what is done; draws the line when the run has gone on long enough.
  void Update(std::int64_t filesDone, std::int64_t bytesDone);

  // Takes the line off the terminal; the next Update draws it again.
  void Clear();

 private:
  void Write(const std::string& text) const;

  int fd_;
  bool terminal_;
  std::int64_t files_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
