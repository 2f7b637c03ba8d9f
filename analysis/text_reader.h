// The byte source of one analysis: a file delivered as text, one byte at a time.
//
// The reader fills one buffer per block of the file, of 512 bytes unless its
// owner asks for larger blocks (the command line does), and hands its bytes
// out one per Next() call. Two text rules are applied to every block as
// it arrives: each carriage return (0x0D) is left out, wherever it stands, and
// the first 0x1A byte ends the text; no block after it is read. Every other
// byte passes unchanged and in file order. After the end of the text Next()
// returns kEndOfText on every call.
//
// The bytes come from a file named by its path, from a file that is already
// open (standard input), or from any source that fills a block when asked
// (the command line's decoders and filters). A source that fails to deliver a
// block ends the text too; Failed() then tells the caller that the text was
// cut short, and Error() why.
//
// The bytes are not moved to close up the carriage returns: a block is handed
// out as the runs of bytes between them, and a byte costs one comparison and
// one load. Only at the end of a run, about once per line of a text with CR LF
// line ends, does the reader step over the carriage return and look for the
// next one, in a map of the block's carriage returns made when it arrived.
// A reader whose text is heard as well (HearRuns) copies each block's text,
// closed up over its carriage returns, for the hearer, which takes it in one run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "analysis/file_access.h"

// The size of one block read from the file, unless the reader is made for larger blocks.
constexpr int kReaderBlockSize = 512;

// The largest block that a reader may be made for.
constexpr int kLargestBlockSize = 256 * 1024;

// The most bytes of one run: a run ends at a carriage return, at the end of its block's text,
// or after this many bytes, whatever the size of the blocks.
constexpr int kLongestRun = 512;

// The byte that the reader leaves out wherever it stands: the carriage return.
constexpr unsigned char kLeftOutByte = 0x0D;

// The byte that ends the text where it first stands: nothing from it on is read.
constexpr unsigned char kEndOfTextByte = 0x1A;

// What Next() returns once the text has ended.
constexpr int kEndOfText = -1;

// How many bytes from the start of a run may be loaded at once, past its end
// if need be: the buffer has room for them after its last byte. What lies
// past the end of a run is not text and must be left unused.
constexpr int kRunLoadSize = 32;  // a block of the AVX2 kernel

// The Width bytes from at, of a run whose left bytes from at on are text, for a step that reads
// Width bytes at once: at itself when the run holds them all, else window, filled with those of
// them that the run holds and zeros after them, which no step takes as text. available becomes
// how many of the Width bytes are the run's.
template <unsigned Width>
const unsigned char* WideWindow(const unsigned char* at, std::size_t left,
                                unsigned char (&window)[Width], unsigned& available) {
  available = static_cast<unsigned>(std::min<std::size_t>(left, Width));
  if (available == Width) return at;
  std::memset(window, 0, Width);
  std::memcpy(window, at, available);
  return window;
}

// Fills buffer with up to size raw bytes of a source: the count, 0 at its end, or the negative
// code of a failure (minus the system's errno value, as ReadFileBlock gives it).
using BlockReader = int (*)(void* source, unsigned char* buffer, int size);

// Hears the text of a TextReader as each block of it arrives: count bytes from bytes, with no 0x0D
// and no 0x1A, in the order of the text, as the reader hands them out. A block's text is heard in
// one run, closed up over its carriage returns, of whole characters: a two-byte character split
// between two blocks is heard in a run of its own, and only the text's last run may end in a lead
// byte, whose second byte the end of the text cut off. The kRunLoadSize bytes from any byte of a
// heard run may be loaded together.
using RunHearer = void (*)(void* context, const unsigned char* bytes, std::size_t count);

// A run of text bytes in the reader's buffer, from next up to end: no 0x0D, no 0x1A, at most
// kLongestRun bytes.
// The kRunLoadSize bytes from any byte of a run may be loaded together.
struct TextRun {
  const unsigned char* next;  // the next byte to hand out
  const unsigned char* end;   // one past the run's last byte
};

class TextReader {
 public:
  // A reader of blocks of kReaderBlockSize bytes.
  TextReader() : TextReader(kReaderBlockSize) {}

  // A reader of blocks of blockSize bytes, kReaderBlockSize to kLargestBlockSize.
  explicit TextReader(int blockSize);

  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader() { Close(); }

  // Opens the file at path (bytes in the system's code page); false when it cannot be read.
  bool Open(const char* path);

  // Reads a file that is already open, such as standard input; Close() leaves it open.
  void OpenHandle(FileHandle file);

  // Reads the blocks that read fills from source; source must outlive the reading.
  void OpenSource(BlockReader read, void* source);

  // Whether the text ended because a block could not be read, not at the end of the file.
  bool Failed() const { return failed_; }

  // The system's code (errno value) for a failed Open, or for the read failure that Failed()
  // reports, always above 0 then; else 0.
  int Error() const { return error_; }

  // The next byte of the text (0-255), or kEndOfText once the text has ended, and on every later
  // call.
  int Next() { return NextByte(run_); }

  // Next() for a loop that keeps the current run in a variable of its own, which
  // the compiler can hold in registers: run starts empty ({}) and is passed to
  // every call. Between calls the loop may take bytes of the run itself, moving
  // next towards end; it changes the run in no other way. Use one of Next and
  // NextByte, not both.
  int NextByte(TextRun& run) { return run.next < run.end ? *run.next++ : FirstOfNewRun(run); }

  // For a loop of NextByte calls that has taken every byte of run itself: makes run the next run
  // of the text, with none of its bytes taken; false, with run empty, once the text has ended.
  bool NextRun(TextRun& run) {
    run = TakeRun();
    return run.next < run.end;
  }

  // Tells hear (with context) the text as each block of it arrives, in runs of whole characters,
  // for a measure that takes the text as the reader forms it; null hears none.
  void HearRuns(RunHearer hear, void* context);

  // Releases the file; calling it again, or without an open file, does nothing.
  void Close();

 private:
  int FirstOfNewRun(TextRun& run) {
    run = TakeRun();
    return run.next < run.end ? *run.next++ : kEndOfText;
  }

  // The run after the last one handed out, reading blocks as needed; an empty run at the end.
  TextRun TakeRun();

  // Puts the reader in the state of the end of the text.
  void Empty();

  // Tells the hearer the text of the block that arrived last, closed up over its carriage returns
  // (in closedUp_ when it has any).
  void TellBlock();

  // Tells the hearer the text from next to end (not empty) in whole characters: a lead byte left
  // over from the text before with this text's first byte, then the rest but a lead byte at its
  // end, which waits.
  void Tell(const unsigned char* next, const unsigned char* end);

  // Fills the buffer with the next block: the count, 0 at the end, -1 on a failure.
  int ReadBlock();

  // Starts reading afresh, from a source that is ready.
  void Start();

  // The words of the map of carriage returns, 32 bytes of the buffer to a word.
  static int MapWords(int blockSize) { return (blockSize + 31) / 32; }

  int blockSize_;  // the bytes that one read asks for
  // One block, with room for a load of kRunLoadSize bytes from its last byte and for the map's
  // last word.
  std::unique_ptr<unsigned char[]> storage_;
  // Bit k of word w is set when byte 32 w + k of the buffer is a carriage return (with SSE2).
  std::unique_ptr<std::uint32_t[]> carriageReturns_;
  // The kernel's map of the carriage returns of the block read last; null: memchr finds them.
  void (*mapped_)(const unsigned char* buffer, std::uint32_t* map, int words) = nullptr;
  unsigned char* buffer_;  // the block, in storage_
  FileHandle file_ = kNoFile;
  bool ownsFile_ = false;             // Close() closes file_
  BlockReader read_ = nullptr;        // a source other than file_, when set
  void* source_ = nullptr;            // what read_ reads
  bool failed_ = false;               // a block could not be read
  int error_ = 0;                     // why Open or a read failed
  TextRun run_ = {buffer_, buffer_};  // what is left of the run that Next() hands out
  // Where the last run handed out ends: at a 0x0D, or at blockEnd_.
  const unsigned char* runEnd_ = buffer_;
  const unsigned char* blockEnd_ = buffer_;  // one past the block's last byte of text
  bool ended_ = true;                        // no further block is to be read
  RunHearer hearRuns_ = nullptr;             // hears each run handed out; null: none
  void* runContext_ = nullptr;               // what hearRuns_ is told with
  // A character split between two runs, for the hearer: its lead byte while its second byte is
  // to come, then both, with room for a load of kRunLoadSize bytes (zeros past them).
  unsigned char split_[2 + kRunLoadSize] = {};
  // A block's text closed up over its carriage returns, for the hearer, with room for a copy of
  // 32 bytes from its last byte and for a load of kRunLoadSize bytes; made when a hearer is set.
  std::unique_ptr<unsigned char[]> closedUp_;
  bool leadWaits_ = false;  // split_[0] is a lead byte that the hearer has not been told
};
