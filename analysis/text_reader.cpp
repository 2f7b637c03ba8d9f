#include "analysis/text_reader.h"

#include <cstring>

bool TextReader::Open(const char* path) {
  Close();
  file_ = OpenFileForReading(path);
  if (file_ == kNoFile) return false;
  next_ = end_ = buffer_;
  ended_ = false;
  return true;
}

void TextReader::Close() {
  if (file_ != kNoFile) CloseFileForReading(file_);
  file_ = kNoFile;
  next_ = end_ = buffer_;
  ended_ = true;
}

int TextReader::Refill() {
  while (!ended_) {
    const int got = ReadFileBlock(file_, buffer_, kReaderBlockSize);
    if (got <= 0) {  // the end of the file, or a read failure: either way the text ends
      ended_ = true;
      break;
    }
    unsigned char* end = buffer_ + got;

    // The first 0x1A ends the text: cut the block before it and read no more.
    if (auto* eof = static_cast<unsigned char*>(std::memchr(buffer_, 0x1A, end - buffer_))) {
      end = eof;
      ended_ = true;
    }

    // Leave out every 0x0D, closing up the gaps. Most blocks hold one per line
    // at most, so the scan jumps from one to the next with memchr.
    auto* out = static_cast<unsigned char*>(std::memchr(buffer_, 0x0D, end - buffer_));
    if (out != nullptr) {
      for (const unsigned char* in = out + 1; in < end; ++in) {
        if (*in != 0x0D) *out++ = *in;
      }
      end = out;
    }

    next_ = buffer_;
    end_ = end;
    if (next_ < end_) return *next_++;
    // A block of nothing but carriage returns: read the next one at once.
  }
  next_ = end_ = buffer_;
  return -1;
}
