// The page's module's manuscript page: written straight to its path in the browser's file system
// (nothing else reads the file while it is written, and no signal ends the module), bounded by
// --manuscript-limit, and removed when it fails, so that the page's script finds it whole or
// not at all.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "report/manuscript_page.h"

// A manuscript page's bytes going to a file of the module's file system.
class BrowserPageFile : public PageSink {
 public:
  // A page of at most limit bytes: one that would pass them is removed, and Finish fails
  // telling the limit.
  explicit BrowserPageFile(std::uint64_t limit) : limit_(limit) {}
  BrowserPageFile(const BrowserPageFile&) = delete;
  BrowserPageFile& operator=(const BrowserPageFile&) = delete;
  // Removes a page still open, as Discard does.
  ~BrowserPageFile() override;

  // Creates the page at path, in place of any file there; false, with Error(), when it cannot.
  bool Open(const std::string& path) override;

  // Appends length bytes, up to the limit.
  void Write(const char* text, size_t length) override;

  // Closes the page; false, with Error(), when writing failed and the page was removed.
  bool Finish() override;

  // Closes the page and removes it.
  void Discard() override;

  // Why the page could not be created or written; "" when it could.
  const std::string& Error() const override { return error_; }

 private:
  std::FILE* file_ = nullptr;  // the page, while it is written
  std::string path_;           // where it is written
  std::string error_;          // why the page failed
  std::uint64_t limit_;        // the most bytes the page may take
  std::uint64_t written_ = 0;  // the bytes written so far
};
