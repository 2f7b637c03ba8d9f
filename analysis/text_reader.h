// The byte source of one analysis: a file delivered as text, one byte at a time.
//
// The reader fills one 512-byte buffer per block of the file and hands its
// bytes out one per Next() call. Two text rules are applied to every block as
// it arrives: each carriage return (0x0D) is left out, wherever it stands, and
// the first 0x1A byte ends the text; no block after it is read. Every other
// byte passes unchanged and in file order. After the end of the text Next()
// returns -1 on every call.
#pragma once

#include "analysis/file_access.h"

// The size of one block read from the file, and of the reader's buffer.
constexpr int kReaderBlockSize = 512;

class TextReader {
 public:
  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader() { Close(); }

  // Opens the file at path (bytes in the system's code page); false when it cannot be read.
  bool Open(const char* path);

  // The next byte of the text (0-255), or -1 once the text has ended, and on every later call.
  int Next() { return next_ < end_ ? *next_++ : Refill(); }

  // Releases the file; calling it again, or without an open file, does nothing.
  void Close();

 private:
  // Reads blocks until one leaves a byte to hand out; that byte, or -1 at the end of the text.
  int Refill();

  FileHandle file_ = kNoFile;
  const unsigned char* next_ = buffer_;  // the next byte to hand out
  const unsigned char* end_ = buffer_;   // one past the last byte left in the buffer
  bool ended_ = true;                    // no further block is to be read
  unsigned char buffer_[kReaderBlockSize] = {};
};
