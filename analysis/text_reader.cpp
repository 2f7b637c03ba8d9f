#include "analysis/text_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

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
      storage_(new unsigned char[std::size_t{32} * static_cast<std::size_t>(MapWords(blockSize_)) +
                                 kRunLoadSize - 1]),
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
      if (hearRuns_ != nullptr && blockEnd_ > buffer_) TellBlock();
    } else if (*next == kLeftOutByte) {
      ++next;  // the last run ended at a carriage return; else it was cut at kLongestRun bytes
    }
    // The run goes on to the next carriage return, or to the end of the block's text, and for
    // kLongestRun bytes at most.
    const unsigned char* const limit =
        blockEnd_ - next > kLongestRun ? next + kLongestRun : blockEnd_;
    runEnd_ = mapped_ != nullptr ? NextCarriageReturn(buffer_, carriageReturns_.get(), next, limit)
                                 : SearchCarriageReturn(next, limit);
    if (next < runEnd_) return TextRun{next, runEnd_};
    // An empty run: a carriage return directly after another, or first in the block.
  }
  // The text ends after a lead byte: the hearer is told it alone, as the text's last run.
  if (leadWaits_ && hearRuns_ != nullptr) hearRuns_(runContext_, split_, 1);
  Empty();
  return run_;
}

void TextReader::HearRuns(RunHearer hear, void* context) {
  hearRuns_ = hear;
  runContext_ = context;
  if (hear != nullptr && !closedUp_) {
    closedUp_.reset(
        new unsigned char[static_cast<std::size_t>(blockSize_) + std::size_t{2} * kRunLoadSize]);
  }
}

void TextReader::TellBlock() {
  const auto size = static_cast<std::size_t>(blockEnd_ - buffer_);
  unsigned char* out = closedUp_.get();
  if (mapped_ == nullptr) {  // the carriage returns found one after another
    const unsigned char* from = buffer_;
    for (const void* cr;
         (cr = std::memchr(from, kLeftOutByte, static_cast<std::size_t>(blockEnd_ - from))) !=
         nullptr;) {
      const auto length = static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - from);
      std::memcpy(out, from, length);
      out += length;
      from = static_cast<const unsigned char*>(cr) + 1;
    }
    if (from == buffer_) {  // none: the block as it stands
      Tell(buffer_, blockEnd_);
      return;
    }
    std::memcpy(out, from, static_cast<std::size_t>(blockEnd_ - from));
    out += blockEnd_ - from;
  } else {
    // From the map, 32 bytes at a time: each copy moves 32 bytes, and the next writes over those
    // of them that are no text of the block's (a carriage return, or what lies past the text).
    const std::uint32_t* map = carriageReturns_.get();
    const std::size_t words = (size + 31) / 32;
    const std::uint32_t lastWord = size % 32 == 0 ? ~std::uint32_t{0} : (1U << size % 32) - 1;
    std::size_t w = 0;
    while (w + 1 < words && map[w] == 0) ++w;
    if (w + 1 == words && (map[w] & lastWord) == 0) {  // none: the block as it stands
      Tell(buffer_, blockEnd_);
      return;
    }
    std::memcpy(out, buffer_, 32 * w);
    out += 32 * w;
    for (; w < words; ++w) {
      const unsigned char* chunk = buffer_ + 32 * w;
      std::uint32_t bits = w + 1 == words ? map[w] & lastWord : map[w];
      int from = 0;
      for (; bits != 0; bits &= bits - 1) {
        const int cr = __builtin_ctz(bits);
        std::memcpy(out, chunk + from, 32);
        out += cr - from;
        from = cr + 1;
      }
      if (from < 32) {  // a carriage return as the chunk's last byte leaves nothing after it
        std::memcpy(out, chunk + from, 32);
        out += 32 - from;
      }
    }
    out -= 32 * words - size;  // the bytes of the last chunk past the text
  }
  if (out > closedUp_.get()) Tell(closedUp_.get(), out);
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
