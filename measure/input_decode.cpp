#include "measure/input_decode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "analysis/kernel.h"

namespace {

// How many bytes a read of the raw file asks for while reading ahead or converting.
constexpr std::size_t kRawChunk = std::size_t{16} * 1024;

// Decoded characters converted in one go: at most two bytes each, one reader block in all.
constexpr std::size_t kCharsPerRound = kReaderBlockSize / 2;

// What an ill-formed sequence decodes to: no character, so that the conversion refuses it and
// it becomes 〓 like a character without a Shift_JIS form.
constexpr char32_t kIllFormed = 0x110000;

// Whether the detection window bytes[0..count) reads as UTF-8 throughout; a sequence cut at its
// end counts as well formed when the window is full, the file going on after it.
bool LooksLikeUtf8(const unsigned char* bytes, std::size_t count, bool windowFull) {
  for (std::size_t i = 0; i < count;) {
    const Utf8Sequence s = ReadUtf8(bytes + i, count - i);
    if (s.kind == Utf8Kind::Cut) return windowFull;
    if (s.kind == Utf8Kind::Invalid) return false;
    if (s.codePoint == kEndOfTextByte) return true;  // the text ends here
    i += static_cast<std::size_t>(s.length);
  }
  return true;
}

// Whether bytes begin with the byte-order mark mark of length bytes.
bool StartsWith(const std::vector<unsigned char>& bytes, const char* mark, std::size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), mark, length) == 0;
}

}  // namespace

namespace {

// A FIFO or a character device other than a terminal, opened to be read as a stream, as standard
// input is; kNoFile, with error, for anything else. Opening a FIFO waits for its writer.
FileHandle OpenStream(const std::string& path, int& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    error = errno;
    return kNoFile;
  }
  if (!S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode)) return kNoFile;
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno;
    return kNoFile;
  }
  if (isatty(fd) == 1) {  // a terminal would wait for someone to type the text
    close(fd);
    error = ENODEV;
    return kNoFile;
  }
  return fd;
}

}  // namespace

RepeatedStream FindRepeatedStream(const std::vector<std::string>& inputs) {
  // The streams named so far, with the input that named each.
  std::vector<std::pair<struct stat, std::size_t>> streams;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].empty()) continue;
    struct stat info {};
    const bool known =
        inputs[i] == "-" ? fstat(STDIN_FILENO, &info) == 0 : stat(inputs[i].c_str(), &info) == 0;
    if (!known || !(S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))) continue;
    for (const auto& [seen, at] : streams) {
      if (seen.st_dev == info.st_dev && seen.st_ino == info.st_ino) return {at, i};
    }
    streams.emplace_back(info, i);
  }
  return {};
}

InputDecoder::~InputDecoder() {
  if (ownsFile_) CloseFileForReading(file_);
}

bool InputDecoder::Open(const std::string& path) {
  if (path == "-") {
    file_ = STDIN_FILENO;
    return true;
  }
  const int opened = OpenFileForReading(path.c_str(), file_);
  if (opened == -ENODEV) file_ = OpenStream(path, error_);
  if (file_ == kNoFile) {
    if (error_ == 0) error_ = -opened;
    return false;
  }
  ownsFile_ = true;
  return true;
}

InputEncoding InputDecoder::Utf16Guess() {
  if (encoding_ != InputEncoding::ShiftJis) return InputEncoding::Auto;
  // Only a NUL makes the guess worth telling; the text may have ended at it, before the bytes
  // that the guess looks at are all read.
  if (std::memchr(head_, 0, static_cast<std::size_t>(headSize_)) == nullptr) {
    return InputEncoding::Auto;
  }
  unsigned char rest[kUtf16GuessBytes];
  while (headSize_ < kUtf16GuessBytes && !rawEnded_ && failure_ == 0) {
    ReadRaw(rest, kUtf16GuessBytes - headSize_);
  }
  int evenNuls = 0;
  int oddNuls = 0;
  for (int i = 0; i < headSize_; ++i) {
    if (head_[i] == 0) ++(i % 2 == 0 ? evenNuls : oddNuls);
  }
  // A third of a position's bytes NUL, as ASCII and line ends make them in UTF-16 text; a lone
  // NUL is not UTF-16.
  const int evens = (headSize_ + 1) / 2;
  const int odds = headSize_ / 2;
  const bool little = oddNuls > 0 && 3 * oddNuls >= odds;
  const bool big = evenNuls > 0 && 3 * evenNuls >= evens;
  if (little && (!big || oddNuls * evens > evenNuls * odds)) return InputEncoding::Utf16Le;
  if (big && (!little || evenNuls * odds > oddNuls * evens)) return InputEncoding::Utf16Be;
  return InputEncoding::Auto;
}

int InputDecoder::ReadBlock(void* decoder, unsigned char* buffer, int size) {
  return static_cast<InputDecoder*>(decoder)->Read(buffer, size);
}

int InputDecoder::Read(unsigned char* buffer, int size) {
  for (;;) {
    switch (phase_) {
      case Phase::Start:
        Begin();
        break;
      case Phase::Ascii:
        return ReadAscii(buffer, size);
      case Phase::Copy:
        if (const int held = TakeHeld(buffer, size); held > 0) return held;
        if (failure_ < 0) return failure_;
        return rawEnded_ ? 0 : ReadRaw(buffer, size);
      case Phase::Converting:
        return Convert(buffer, size);
    }
  }
}

void InputDecoder::Begin() {
  switch (from_) {
    case InputEncoding::ShiftJis:
      phase_ = Phase::Copy;
      return;
    case InputEncoding::Utf8:
      FillHeld(3);
      if (StartsWith(held_, "\xEF\xBB\xBF", 3)) heldPos_ = 3;
      StartConverting(InputEncoding::Utf8);
      return;
    case InputEncoding::Utf16Le:
    case InputEncoding::Utf16Be:
      FillHeld(2);
      if (StartsWith(held_, from_ == InputEncoding::Utf16Le ? "\xFF\xFE" : "\xFE\xFF", 2)) {
        heldPos_ = 2;
      }
      StartConverting(from_);
      return;
    case InputEncoding::Auto:
      break;
  }
  FillHeld(3);
  if (StartsWith(held_, "\xFF\xFE", 2) || StartsWith(held_, "\xFE\xFF", 2)) {
    heldPos_ = 2;
    StartConverting(held_[0] == 0xFF ? InputEncoding::Utf16Le : InputEncoding::Utf16Be);
  } else if (StartsWith(held_, "\xEF\xBB\xBF", 3)) {
    // A UTF-8 byte-order mark decides UTF-8, whatever follows: an ill-formed sequence after it
    // becomes 〓 and is counted.
    heldPos_ = 3;
    StartConverting(InputEncoding::Utf8);
  } else {
    phase_ = Phase::Ascii;
  }
}

int InputDecoder::ReadAscii(unsigned char* buffer, int size) {
  // The bytes read ahead first, then blocks straight into the buffer, each looked over for the
  // first byte that is not ASCII.
  int got = TakeHeld(buffer, size);
  if (got == 0) {
    if (failure_ < 0) return failure_;
    if (rawEnded_) return 0;
    got = ReadRaw(buffer, size);
    if (got <= 0) return got;
  }
  const auto count = static_cast<std::size_t>(got);
  const AsciiLook look = CurrentKernel().lookOverAscii(buffer, count);
  const std::size_t ascii = look.ascii;
  if (look.endOfText) {
    // The text ends while it is still ASCII: Shift_JIS, whatever follows.
    phase_ = Phase::Copy;
    return got;
  }
  AdvanceOverAscii(buffer, ascii, look.lineEnds);
  if (ascii == count) return got;

  // The first byte that is not ASCII: it and what follows go back to the held bytes, ahead of
  // any still held, and the window from it decides.
  CompactHeld();
  held_.insert(held_.begin(), buffer + ascii, buffer + count);
  Decide(0);
  return ascii > 0 ? static_cast<int>(ascii) : Read(buffer, size);
}

void InputDecoder::Decide(std::size_t firstNonAscii) {
  const std::size_t windowEnd = firstNonAscii + static_cast<std::size_t>(kDetectionWindow);
  FillHeld(windowEnd);
  const bool full = held_.size() >= windowEnd;
  const std::size_t count = std::min(held_.size(), windowEnd) - firstNonAscii;
  if (LooksLikeUtf8(held_.data() + firstNonAscii, count, full)) {
    StartConverting(InputEncoding::Utf8);
  } else {
    encoding_ = InputEncoding::ShiftJis;
    phase_ = Phase::Copy;
  }
}

void InputDecoder::StartConverting(InputEncoding encoding) {
  encoding_ = encoding;
  phase_ = Phase::Converting;
  converter_ = IconvConverter("CP932", "WCHAR_T");
  if (!converter_.IsOpen()) failure_ = -converter_.OpenError();  // the input cannot be read
  chars_.resize(kCharsPerRound);
}

int InputDecoder::TakeHeld(unsigned char* buffer, int size) {
  const std::size_t count =
      std::min(held_.size() - heldPos_, static_cast<std::size_t>(std::max(size, 0)));
  if (count == 0) return 0;
  std::memcpy(buffer, held_.data() + heldPos_, count);
  heldPos_ += count;
  if (heldPos_ == held_.size()) {
    held_.clear();
    held_.shrink_to_fit();  // the detection window is not needed again
    heldPos_ = 0;
  }
  return static_cast<int>(count);
}

int InputDecoder::Convert(unsigned char* buffer, int size) {
  if (!converter_.IsOpen()) return failure_;
  int produced = 0;
  while (produced + 2 <= size) {
    if (charPos_ == charEnd_ && !DecodeChars()) break;
    const wchar_t* start = chars_.data() + charPos_;
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(start));
    std::size_t inLeft = (charEnd_ - charPos_) * sizeof(wchar_t);
    char* out = reinterpret_cast<char*>(buffer + produced);
    std::size_t outLeft = static_cast<std::size_t>(size - produced);
    const int refusal = converter_.Convert(&in, &inLeft, &out, &outLeft);
    const auto converted = static_cast<std::size_t>(reinterpret_cast<wchar_t*>(in) - start);
    if (unmappable_ == 0) {
      for (std::size_t i = 0; i < converted; ++i) AdvanceOver(static_cast<char32_t>(start[i]));
    }
    charPos_ += converted;
    produced = static_cast<int>(reinterpret_cast<unsigned char*>(out) - buffer);
    if (refusal == E2BIG) break;
    if (refusal != 0 && charPos_ < charEnd_) {
      // The character has no Shift_JIS form, or was ill formed: 〓 in its place.
      if (produced + 2 > size) break;
      if (++unmappable_ == 1) firstUnmappable_ = at_;
      buffer[produced++] = static_cast<unsigned char>(kSubstituteCode >> 8);
      buffer[produced++] = static_cast<unsigned char>(kSubstituteCode & 0xFF);
      ++charPos_;
      converter_.Reset();
    }
  }
  if (produced > 0) return produced;
  return failure_;
}

bool InputDecoder::DecodeChars() {
  charPos_ = charEnd_ = 0;
  const bool utf8 = encoding_ == InputEncoding::Utf8;
  const bool bigEndian = encoding_ == InputEncoding::Utf16Be;
  while (charEnd_ < kCharsPerRound && !textEnded_) {
    // Four bytes hold any whole sequence: a UTF-8 character or a UTF-16 surrogate pair.
    if (held_.size() - heldPos_ < 4 && !rawEnded_ && failure_ == 0) {
      CompactHeld();
      FillHeld(held_.size() + kRawChunk);
      continue;
    }
    const std::size_t left = held_.size() - heldPos_;
    if (left == 0 || (failure_ < 0 && left < 4)) break;  // the end, or a failed read
    const unsigned char* bytes = held_.data() + heldPos_;
    char32_t c = kIllFormed;
    std::size_t length = 2;
    if (utf8) {
      const Utf8Sequence s = ReadUtf8(bytes, left);
      if (s.kind == Utf8Kind::Valid) c = s.codePoint;
      length = static_cast<std::size_t>(s.length);  // a sequence cut by the end is ill formed
    } else if (left < 2) {
      length = left;  // an odd byte at the end
    } else {
      auto unit = [&](std::size_t at) -> char32_t {
        return bigEndian ? (bytes[at] << 8) | bytes[at + 1] : (bytes[at + 1] << 8) | bytes[at];
      };
      const char32_t first = unit(0);
      if (first < 0xD800 || first > 0xDFFF) {
        c = first;
      } else if (first <= 0xDBFF && left >= 4 && unit(2) >= 0xDC00 && unit(2) <= 0xDFFF) {
        c = 0x10000 + ((first - 0xD800) << 10) + (unit(2) - 0xDC00);
        length = 4;
      }  // else a surrogate without its partner
    }
    heldPos_ += length;
    chars_[charEnd_++] = static_cast<wchar_t>(c);
    if (c == kEndOfTextByte) textEnded_ = true;
  }
  return charEnd_ > 0;
}

int InputDecoder::ReadRaw(unsigned char* buffer, int size) {
  const int got = ReadFileBlock(file_, buffer, size);
  if (got > 0 && counter_ != nullptr) counter_->fetch_add(got, std::memory_order_relaxed);
  if (got > 0 && headSize_ < kUtf16GuessBytes) {
    const int keep = std::min(got, kUtf16GuessBytes - headSize_);
    std::memcpy(head_ + headSize_, buffer, static_cast<std::size_t>(keep));
    headSize_ += keep;
  }
  if (got == 0) rawEnded_ = true;
  if (got < 0) failure_ = got;
  return got;
}

void InputDecoder::FillHeld(std::size_t size) {
  while (held_.size() < size && !rawEnded_ && failure_ == 0) {
    const std::size_t old = held_.size();
    const std::size_t ask = std::max(size - old, kRawChunk);
    held_.resize(old + ask);
    const int got = ReadRaw(held_.data() + old, static_cast<int>(ask));
    held_.resize(old + static_cast<std::size_t>(std::max(got, 0)));
  }
}

void InputDecoder::CompactHeld() {
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(heldPos_));
  heldPos_ = 0;
}

void InputDecoder::AdvanceOverAscii(const unsigned char* bytes, std::size_t count,
                                    std::int64_t lineEnds) {
  if (unmappable_ != 0) return;
  // The column counts from the last line end, carriage returns left out.
  const unsigned char* end = bytes + count;
  const unsigned char* lineStart = bytes;
  if (lineEnds > 0) {
    at_.line += lineEnds;
    at_.column = 1;
    lineStart = static_cast<const unsigned char*>(memrchr(bytes, '\n', count)) + 1;
  }
  at_.column += (end - lineStart) - std::count(lineStart, end, kLeftOutByte);
}

void InputDecoder::AdvanceOver(char32_t c) {
  if (c == '\n') {
    ++at_.line;
    at_.column = 1;
  } else if (c != kLeftOutByte) {
    ++at_.column;
  }
}
