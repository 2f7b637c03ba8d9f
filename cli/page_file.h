// The file of the manuscript page: written beside the file it replaces under a temporary name and
// renamed over it at the end, so that it is there whole or not at all; the temporary file removed
// when a signal ends the run; standard output or error, a FIFO or a device written directly; the
// page bounded by --manuscript-limit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "report/manuscript_page.h"

// A manuscript page's bytes going to a file.
class PageFile : public PageSink {
 public:
  // A page of at most limit bytes: one that would pass them is not written (a page written
  // directly stops there, cut off), and Finish fails telling the limit.
  explicit PageFile(std::uint64_t limit) : limit_(limit) {}
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;
  // Closes a page still open and removes it, as Discard does.
  ~PageFile() override;

  // Creates the page at path; false, with Error() telling why, when it cannot be created.
  bool Open(const std::string& path) override;

  // Appends length bytes, up to the limit.
  void Write(const char* text, size_t length) override;

  // Closes the page, putting it in place of the file at the path (written beside it until then);
  // false, with Error(), when writing failed and the file at the path was left as it was.
  bool Finish() override;

  // Closes the page and removes what was written of it. A page written directly into a FIFO or
  // device stays cut off.
  void Discard() override;

  // Why the page could not be created or written; "" when it could.
  const std::string& Error() const override { return error_; }

 private:
  std::FILE* file_ = nullptr;  // the page, while it is written
  std::string target_;         // the file the page replaces at the end, its links followed
  std::string temporary_;      // the file written until then, beside it; "" when written directly
  std::string error_;          // why the page failed
  bool direct_ = false;        // written straight into a stream, a FIFO or a device
  std::uint64_t limit_;        // the most bytes the page may take
  std::uint64_t written_ = 0;  // the bytes written so far
};

// The standard stream (STDOUT_FILENO, STDERR_FILENO) that the page at path is, by name
// (/dev/stdout, /proc/self/fd/2) or as the same file; -1 when it is neither.
int PageStandardStream(const std::string& page);

// Whether writing the page would overwrite one of the inputs or standard input: the same file.
bool PageWouldOverwrite(const std::string& page, const std::vector<std::string>& inputs);
