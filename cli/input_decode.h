// The bytes of one input as the analysis reads them: Shift_JIS as they are, or converted from
// UTF-8 or UTF-16.
//
// An InputDecoder is the block source of the text reader for one input. It reads the raw file
// as a stream, a block at a time, and never holds more than a few blocks and the detection
// window. Detection (--from=auto) works so:
// - a UTF-16 byte-order mark, FF FE or FE FF, means UTF-16 LE or BE, and a UTF-8 one, EF BB BF,
//   UTF-8 (its ill-formed sequences each a 〓, as with --from=utf-8);
// - otherwise the bytes pass unchanged while they are ASCII. At the first byte that is not, up
//   to kDetectionWindow bytes from it are read ahead: well-formed UTF-8 throughout means UTF-8,
//   anything else Shift_JIS, read byte for byte as the window reads it. A sequence cut by the
//   end of a full window counts as well formed; a 0x1A ends the window, as it ends the text. A
//   text that is ASCII to its end is Shift_JIS.
// Once Shift_JIS is decided, the bytes read ahead are handed on and the rest of the file is read
// straight into the reader's buffer. UTF-8 and UTF-16 are decoded here and converted with
// iconv to code page 932; the byte-order mark is not part of the text. A character with no
// Shift_JIS form, and an ill-formed sequence, becomes 〓 (0x81AC) and is counted. The reader
// then applies its carriage-return and 0x1A rules to the converted bytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/file_access.h"
#include "analysis/text_reader.h"
#include "cli/brackets.h"
#include "cli/codec.h"
#include "cli/options.h"

// How many bytes from the first non-ASCII byte decide between UTF-8 and Shift_JIS.
constexpr int kDetectionWindow = 64 * 1024;

// How many of an input's first bytes Utf16Guess looks at.
constexpr int kUtf16GuessBytes = 4096;

// The Shift_JIS code of 〓, which stands for a character with no Shift_JIS form.
constexpr int kSubstituteCode = 0x81AC;

// Where an input named on the command line is the same pipe, FIFO or character device as one
// named before it, which would be read as two parts of one stream.
struct RepeatedStream {
  std::size_t first = 0;  // the input named first
  std::size_t again = 0;  // the one after it that names the same stream; 0 when there is none
};

// The first input of inputs (files and "-" for standard input; folders of -r are not looked at)
// that names the same pipe, FIFO or character device as one before it, by device and inode from
// stat, before anything is opened or read (opening a FIFO waits for its writer).
RepeatedStream FindRepeatedStream(const std::vector<CliInput>& inputs);

// One input, read in the encoding that --from names or that detection finds.
class InputDecoder {
 public:
  // A decoder that reads as from says; Open it, then Attach it to a reader.
  explicit InputDecoder(InputEncoding from) : from_(from) {}
  InputDecoder(const InputDecoder&) = delete;
  InputDecoder& operator=(const InputDecoder&) = delete;
  ~InputDecoder();

  // Opens the file at path, or takes standard input for "-"; false when it cannot be read.
  bool Open(const std::string& path);

  // Adds every byte read of the input to counter from now on (none when it is nullptr).
  void CountBytesInto(std::atomic<std::int64_t>* counter) { counter_ = counter; }

  // The system's code for why Open failed; else 0.
  int Error() const { return error_; }

  // Makes this decoder the source of reader, which then reads the input as Shift_JIS bytes.
  void Attach(TextReader& reader) { reader.OpenSource(ReadBlock, this); }

  // The BlockReader that Attach gives the reader, over a decoder, for a source set between them.
  static int ReadBlock(void* decoder, unsigned char* buffer, int size);

  // The encoding the input is read in: the one --from named, or the one detected (Shift_JIS
  // until detection has decided).
  InputEncoding Encoding() const { return encoding_; }

  // How many characters of the text became 〓: without a Shift_JIS form, or ill formed.
  std::int64_t Unmappable() const { return unmappable_; }

  // Where the first of them stands in the text; {0, 0} when there is none.
  TextPosition FirstUnmappable() const { return firstUnmappable_; }

  // For an input read as Shift_JIS that looks like UTF-16 without a byte-order mark, as ASCII in
  // UTF-16 does: Utf16Le when at least a third of the bytes at odd offsets of its first
  // kUtf16GuessBytes are NUL, Utf16Be when a third of those at even offsets are (the larger share
  // when both are); else Auto. Reads the rest of those bytes when the text ended before them.
  InputEncoding Utf16Guess();

 private:
  // What the decoder does at the next read.
  enum class Phase {
    Start,      // nothing read yet
    Ascii,      // detecting: ASCII so far, handed on as it comes
    Copy,       // Shift_JIS: the held bytes, then the file straight into the reader's buffer
    Converting  // UTF-8 or UTF-16: decoded and converted
  };

  // Fills buffer with up to size bytes of Shift_JIS text: the count, 0 at the end, the negative
  // code of a read failure.
  int Read(unsigned char* buffer, int size);

  // The first read: the byte-order mark, and the phase that follows.
  void Begin();

  // One read while detecting without a byte-order mark.
  int ReadAscii(unsigned char* buffer, int size);

  // Decides the encoding at held_[firstNonAscii], from the detection window there.
  void Decide(std::size_t firstNonAscii);

  // Starts converting from encoding, the held bytes from heldPos_ on.
  void StartConverting(InputEncoding encoding);

  // Hands on held bytes unchanged: the count, 0 when none are held.
  int TakeHeld(unsigned char* buffer, int size);

  // One read while converting.
  int Convert(unsigned char* buffer, int size);

  // Decodes the next characters into chars_; false when there are none.
  bool DecodeChars();

  // Reads raw bytes from the file, remembering the first block's bytes; as ReadFileBlock.
  int ReadRaw(unsigned char* buffer, int size);

  // Reads until held_ has at least size bytes, or the file has ended or failed.
  void FillHeld(std::size_t size);

  // Moves the held bytes not yet handed on to the front of held_.
  void CompactHeld();

  // Follows the place in the text over ASCII bytes that reach it unchanged, lineEnds of them 0x0A.
  void AdvanceOverAscii(const unsigned char* bytes, std::size_t count, std::int64_t lineEnds);

  // Follows the place in the text over one character.
  void AdvanceOver(char32_t c);

  InputEncoding from_;                                // what --from asked for
  InputEncoding encoding_ = InputEncoding::ShiftJis;  // how the input is read
  Phase phase_ = Phase::Start;
  FileHandle file_ = kNoFile;                     // the raw input
  bool ownsFile_ = false;                         // the destructor closes file_
  int error_ = 0;                                 // why Open failed
  std::atomic<std::int64_t>* counter_ = nullptr;  // the bytes read are added to it
  bool rawEnded_ = false;                         // the file has no further bytes
  int failure_ = 0;  // the negative code of a failed read, or of a converter that could not start

  std::vector<unsigned char> held_;  // raw bytes read ahead
  std::size_t heldPos_ = 0;          // the first of them not yet handed on or decoded

  unsigned char head_[kUtf16GuessBytes] = {};  // the first bytes of the file
  int headSize_ = 0;                           // how many of them were read

  IconvConverter converter_;    // wide characters to code page 932, while converting
  std::vector<wchar_t> chars_;  // decoded characters, waiting for conversion
  std::size_t charPos_ = 0;     // the first of them not yet converted
  std::size_t charEnd_ = 0;     // one past the last of them
  bool textEnded_ = false;      // a 0x1A was decoded: no character after it belongs to the text

  std::int64_t unmappable_ = 0;         // characters that became 〓
  TextPosition firstUnmappable_{0, 0};  // where the first of them stands
  TextPosition at_{1, 1};               // the place of the next character, until the first 〓
};
