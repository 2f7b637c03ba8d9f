/*
 * Streams a page to a file and keeps the first error met. After an error Write ignores further
 * text, and the partial file stays until Finish or Discard closes and removes it. Both reset
 * file_, so the destructor's Discard then does nothing.
 */
#include "web/page_sink.h"

#include <cerrno>
#include <cstring>

BrowserPageFile::~BrowserPageFile() { Discard(); }

bool BrowserPageFile::Open(const std::string& path) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error_ = std::string("cannot create the page: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void BrowserPageFile::Write(const char* text, size_t length) {
  if (!error_.empty() || file_ == nullptr) return;
  // The subtraction cannot wrap, as written_ never passes limit_: with a limit of 100 and 90
  // written, 10 bytes fit and 11 are refused whole.
  if (static_cast<std::uint64_t>(length) > limit_ - written_) {
    error_ = PageLimitError(limit_, false);
    return;
  }
  if (std::fwrite(text, 1, length, file_) != length) {
    error_ = std::string("cannot write the page: ") + std::strerror(errno != 0 ? errno : EIO);
    return;
  }
  written_ += length;
}

bool BrowserPageFile::Finish() {
  if (file_ == nullptr) return error_.empty();
  // Closing flushes buffered bytes, so a write error may first show here.
  if (std::fclose(file_) != 0 && error_.empty()) {
    error_ = std::string("cannot write the page: ") + std::strerror(errno);
  }
  file_ = nullptr;
  if (!error_.empty()) std::remove(path_.c_str());
  return error_.empty();
}

void BrowserPageFile::Discard() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(path_.c_str());
}
