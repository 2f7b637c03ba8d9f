// Standard output for the reports, whose failures are told, and the system's reasons as text.
#pragma once

#include <string>

// Writes to standard output and remembers the first write that failed, with its reason.
class ReportOutput {
 public:
  // Writes to standard output, or, when discard is set, nowhere (the page takes the stream).
  explicit ReportOutput(bool discard = false) : discard_(discard) {}

  // Writes text, unless an earlier write failed.
  void Write(const std::string& text);

  // Hands what is buffered on to the system, so that a reader of the stream sees it now.
  void Flush() { Finish(); }

  // Flushes what is buffered; false when any write failed, Error() telling why.
  bool Finish();

  // The system's code for the first failed write; 0 when none failed.
  int Error() const { return error_; }

 private:
  int error_ = 0;         // errno of the first failure
  bool discard_ = false;  // nothing is written
};

// The system's text for an error code ("No such file or directory"), safe on any thread.
std::string SystemReason(int error);
