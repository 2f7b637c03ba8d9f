#include "analysis/text_reader.h"

#include <cstring>

bool TextReader::Open(const char* path) {
  Close();
  file_ = OpenFileForReading(path);
  if (file_ == kNoFile) {
    error_ = LastFileError();
    return false;
  }
  ownsFile_ = true;
  Start();
  return true;
}

void TextReader::OpenHandle(FileHandle file) {
  Close();
  file_ = file;
  Start();
}

void TextReader::OpenSource(BlockReader read, void* source) {
  Close();
  read_ = read;
  source_ = source;
  Start();
}

void TextReader::Start() {
  failed_ = false;
  error_ = 0;
  ended_ = false;
}

void TextReader::Close() {
  if (ownsFile_) CloseFileForReading(file_);
  file_ = kNoFile;
  ownsFile_ = false;
  read_ = nullptr;
  source_ = nullptr;
  Empty();
}

int TextReader::ReadBlock() {
  const int got = read_ != nullptr ? read_(source_, buffer_, kReaderBlockSize)
                                   : ReadFileBlock(file_, buffer_, kReaderBlockSize);
  if (got < 0) {
    failed_ = true;
    error_ = LastFileError();  // a source reads its file through ReadFileBlock too
  }
  return got;
}

void TextReader::Empty() {
  run_ = TextRun{buffer_, buffer_};
  runEnd_ = blockEnd_ = buffer_;
  ended_ = true;
}

TextRun TextReader::TakeRun() {
  for (;;) {
    const unsigned char* next = runEnd_ + 1;  // when the last run ended at a carriage return
    if (runEnd_ == blockEnd_) {
      if (ended_) break;
      const int got = ReadBlock();
      if (got <= 0) break;  // the end of the file, or a read failure that Failed() reports
      next = buffer_;
      blockEnd_ = buffer_ + got;
      // The first 0x1A ends the text: the block's text stops before it and no block follows.
      if (const void* eof = std::memchr(buffer_, 0x1A, static_cast<size_t>(got))) {
        blockEnd_ = static_cast<const unsigned char*>(eof);
        ended_ = true;
      }
    }
    // The run goes on to the next carriage return, or to the end of the block's text.
    const void* cr = std::memchr(next, 0x0D, static_cast<size_t>(blockEnd_ - next));
    runEnd_ = cr != nullptr ? static_cast<const unsigned char*>(cr) : blockEnd_;
    if (next < runEnd_) return TextRun{next, runEnd_};
    // An empty run: a carriage return directly after another, or first in the block.
  }
  Empty();
  return run_;
}
