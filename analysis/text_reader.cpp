#include "analysis/text_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "analysis/kernel.h"
#include "analysis/shift_jis_chars.h"

// The carriage returns of a block are found as it arrives by the kernel's map, 16 or 32 bytes
// at a time, where the kernel has one; else memchr looks for each when a run ends.
namespace {

// The first carriage return from from on, before end, in the buffer that map maps as far as
// end; else end. The search looks at the words of map up to end's, no further.
inline const unsigned char* NextCarriageReturn(const unsigned char* buffer,
                                               const std::uint32_t* map, const unsigned char* from,
                                               const unsigned char* end) {
  if (from >= end) return end;
  const auto at = static_cast<std::size_t>(from - buffer);
  const auto last = static_cast<std::size_t>(end - buffer - 1) / 32;
  std::size_t word = at / 32;
  std::uint32_t bits = map[word] & (~std::uint32_t{0} << (at % 32));
  while (bits == 0) {
    if (word == last) return end;
    bits = map[++word];
  }
  const unsigned char* const cr = buffer + 32 * word + __builtin_ctz(bits);
  return cr < end ? cr : end;
}

// The first carriage return from from on, before end; else end.
inline const unsigned char* SearchCarriageReturn(const unsigned char* from,
                                                 const unsigned char* end) {
  const void* cr = std::memchr(from, kLeftOutByte, static_cast<std::size_t>(end - from));
  return cr != nullptr ? static_cast<const unsigned char*>(cr) : end;
}

}  // namespace

TextReader::TextReader(int blockSize)
    : blockSize_(std::clamp(blockSize, kReaderBlockSize, kLargestBlockSize)),
      // Left unfilled: bytes past the block's text are loaded, never used.
      storage_(new unsigned char[BufferSize()]),
      carriageReturns_(new std::uint32_t[static_cast<std::size_t>(MapWords(blockSize_))]),
      buffer_(storage_.get()) {}

bool TextReader::Open(const char* path) {
  Close();
  if (const int opened = OpenFileForReading(path, file_); opened < 0) {
    error_ = -opened;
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
  const int got = read_ != nullptr ? read_(source_, buffer_, blockSize_)
                                   : ReadFileBlock(file_, buffer_, blockSize_);
  if (got < 0) {
    failed_ = true;
    error_ = -got;
  }
  return got;
}

void TextReader::Empty() {
  leadWaits_ = false;
  run_ = TextRun{buffer_, buffer_};
  runEnd_ = blockEnd_ = buffer_;
  ended_ = true;
}

TextRun TextReader::TakeRun() {
  for (;;) {
    const unsigned char* next = runEnd_;
    if (runEnd_ == blockEnd_) {
      if (ended_) break;
      const int got = ReadBlock();
      if (got <= 0) break;  // the end of the file, or a read failure that Failed() reports
      next = buffer_;
      blockEnd_ = buffer_ + got;
      // The first 0x1A ends the text: the block's text stops before it and no block follows.
      if (const void* eof = std::memchr(buffer_, kEndOfTextByte, static_cast<size_t>(got))) {
        blockEnd_ = static_cast<const unsigned char*>(eof);
        ended_ = true;
      }
      mapped_ = CurrentKernel().mapCarriageReturns;
      if (mapped_ != nullptr) mapped_(buffer_, carriageReturns_.get(), MapWords(got));
      closedUp_ = false;
      if (hearRuns_ != nullptr && blockEnd_ > buffer_) {
        CloseUp();
        closedUp_ = true;
        next = buffer_;
        if (blockEnd_ > buffer_) Tell(buffer_, blockEnd_);
      }
    } else if (*next == kLeftOutByte) {
      ++next;  // the last run ended at a carriage return; else it was cut at kLongestRun bytes
    }
    // The run goes on to the next carriage return, or to the end of the block's text, and for
    // kLongestRun bytes at most.
    const unsigned char* const limit =
        blockEnd_ - next > kLongestRun ? next + kLongestRun : blockEnd_;
    runEnd_ = closedUp_ ? limit : CarriageReturnFrom(next, limit);
    if (next < runEnd_) return TextRun{next, runEnd_};
    // An empty run: a carriage return directly after another, or first in the block.
  }
  // The text ends after a lead byte: the hearer is told it alone, as the text's last run.
  if (leadWaits_ && hearRuns_ != nullptr) hearRuns_(runContext_, split_, 1);
  Empty();
  return run_;
}

const unsigned char* TextReader::CarriageReturnFrom(const unsigned char* from,
                                                    const unsigned char* end) const {
  return mapped_ != nullptr ? NextCarriageReturn(buffer_, carriageReturns_.get(), from, end)
                            : SearchCarriageReturn(from, end);
}

void TextReader::HearRuns(RunHearer hear, void* context) {
  hearRuns_ = hear;
  runContext_ = context;
  if (hear != nullptr && !spare_) spare_.reset(new unsigned char[BufferSize()]);
}

void TextReader::CloseUp() {
  unsigned char* out = nullptr;  // where the text goes in the spare buffer, once a CR is found
  const unsigned char* from = buffer_;
  // Takes the text from from up to the carriage return at cr (or the block's end) to out, 32
  // bytes at a time: a copy may read and write past the bytes it moves, within the room that both
  // buffers have after a block, and the next copy writes over what it wrote there.
  const auto take = [&](const unsigned char* cr) {
    if (out == nullptr) out = spare_.get();
    const std::ptrdiff_t length = cr - from;
    for (std::ptrdiff_t k = 0; k < length; k += 32) std::memcpy(out + k, from + k, 32);
    out += length;
    from = cr + 1;
  };
  if (mapped_ != nullptr) {
    const std::uint32_t* map = carriageReturns_.get();
    const int words = MapWords(static_cast<int>(blockEnd_ - buffer_));
    for (int w = 0; w < words; ++w) {
      for (std::uint32_t bits = map[w]; bits != 0; bits &= bits - 1) {
        const unsigned char* cr = buffer_ + 32 * w + __builtin_ctz(bits);
        if (cr >= blockEnd_) break;  // past the text, which a 0x1A ended
        take(cr);
      }
    }
  } else {
    for (const void* cr;
         (cr = std::memchr(from, kLeftOutByte, static_cast<std::size_t>(blockEnd_ - from))) !=
         nullptr;) {
      take(static_cast<const unsigned char*>(cr));
    }
  }
  if (out == nullptr) return;  // no carriage return: the block stays where it is
  take(blockEnd_);
  std::swap(storage_, spare_);
  buffer_ = storage_.get();
  blockEnd_ = out;
}

void TextReader::Tell(const unsigned char* next, const unsigned char* end) {
  if (leadWaits_) {
    split_[1] = *next++;
    leadWaits_ = false;
    hearRuns_(runContext_, split_, 2);
  }
  // A byte that can lead no pair ends a character, as one byte or as a second byte: the lead-range
  // bytes after the last of them are pairs from the first, and one more is a lead that waits. A
  // run of them from next on begins at a character too.
  const unsigned char* last = end;
  while (last > next && IsLeadByte(last[-1])) --last;
  if ((end - last) % 2 != 0) {
    split_[0] = *--end;
    leadWaits_ = true;
  }
  if (next < end) hearRuns_(runContext_, next, static_cast<std::size_t>(end - next));
}
