#include "analysis/papers.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "analysis/kernel.h"

namespace {

constexpr int kHalfCellsPerCell = 2;
constexpr int kPunctuationLead = 0x81;  // the lead byte of the two-byte punctuation that hangs

// Reads a side of a format, 1-100 in decimal (leading zeros allowed); false otherwise.
bool ParseSide(const std::string& text, int& side) {
  if (text.empty()) return false;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  // Leading zeros do not count against the length: 020 is 20.
  const size_t first = text.find_first_not_of('0');
  if (first == std::string::npos) return false;  // 0, 00, ...
  if (text.size() - first > 3) return false;
  side = 0;
  std::from_chars(text.data() + first, text.data() + text.size(), side);
  return side >= kPaperMinSide && side <= kPaperMaxSide;
}

// Whether code c may hang beyond a full line: class Comma or Terminator, or 』.
bool Hangs(int c) { return MayHang(c, ClassOf(c)); }

// A one-byte character that may hang: , ! ? ｡ ｣ ､
constexpr bool IsHangingByte(int b) {
  return b == 0x2C || b == 0x21 || b == 0x3F || b == 0xA1 || b == 0xA3 || b == 0xA4;
}

// The second byte of a two-byte character after 0x81 that may hang: 、 。 ， ． ？ ！ 」 』
constexpr bool IsHangingTrail(int b) {
  return InRange(b, 0x41, 0x44) || b == 0x48 || b == 0x49 || b == 0x76 || b == 0x78;
}

}  // namespace

bool ParsePaper(const std::string& formatText, Paper& format) {
  if (formatText == "genko") {
    format = Paper{};
    format.preset = true;
    return true;
  }
  std::string size = formatText;
  PaperRule rule = PaperRule::WordProcessor;
  const size_t colon = formatText.find(':');
  if (colon != std::string::npos) {
    const std::string suffix = formatText.substr(colon + 1);
    if (suffix == "genko") {
      rule = PaperRule::Manuscript;
    } else if (suffix != "wp") {
      return false;
    }
    size = formatText.substr(0, colon);
  }
  const size_t x = size.find('x');
  if (x == std::string::npos) return false;
  Paper parsed;
  if (!ParseSide(size.substr(0, x), parsed.cells) || !ParseSide(size.substr(x + 1), parsed.lines)) {
    return false;
  }
  parsed.rule = rule;
  format = parsed;
  return true;
}

bool ParsePaperList(const std::string& list, std::vector<Paper>& formats, std::string& bad) {
  size_t from = 0;
  for (;;) {
    const size_t comma = list.find(',', from);
    const std::string formatText =
        list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    Paper format;
    if (!ParsePaper(formatText, format)) {
      bad = formatText;
      return false;
    }
    if (std::none_of(formats.begin(), formats.end(),
                     [&](const Paper& named) { return SamePaper(named, format); })) {
      formats.push_back(format);
    }
    if (comma == std::string::npos || formats.size() > kMostPapers) return true;
    from = comma + 1;
  }
}

std::string PaperName(const Paper& format) {
  if (format.preset) return "genko";
  return std::to_string(format.cells) + "x" + std::to_string(format.lines);
}

const char* PaperRuleName(PaperRule rule) { return rule == PaperRule::Manuscript ? "genko" : "wp"; }

PaperLayout::PaperLayout(const Paper& format)
    : format_(format),
      limit_(format.rule == PaperRule::Manuscript ? format.cells
                                                  : kHalfCellsPerCell * format.cells) {}

CellPlacement PaperLayout::Place(int c) {
  const int prevCode = prevCode_;
  prevCode_ = c;
  const bool manuscript = format_.rule == PaperRule::Manuscript;
  if (c == kLineBreak) {
    ++begun_;
    column_ = manuscript ? 1 : 0;
    return CellPlacement::LineBreak;
  }
  if (manuscript) {
    if (column_ >= limit_ && !Hangs(c)) {
      ++begun_;
      column_ = 1;
      return CellPlacement::NewLine;
    }
    if (IsAsciiDigit(c) && IsAsciiDigit(prevCode)) return CellPlacement::SameCell;
    if (column_ >= limit_) return CellPlacement::Hang;
    ++column_;
    return CellPlacement::NextCell;
  }
  const int width = c < 0x100 ? 1 : 2;
  if (column_ + width > limit_) {
    if (!Hangs(c)) {
      ++begun_;
      column_ = width;
      return CellPlacement::NewLine;
    }
    column_ = limit_ + 1;  // beyond the line, however far
    return CellPlacement::Hang;
  }
  column_ += width;
  return CellPlacement::NextCell;
}

PaperCount PaperLayout::Count() const {
  PaperCount count;
  count.lines = begun_ + 1;
  count.pages = PagesOf(count.lines, format_.lines);
  return count;
}

PaperCounter::PaperCounter(std::vector<Paper> formats)
    : formats_(std::move(formats)), state_(formats_.size()) {}

void PaperCounter::Take(const unsigned char* bytes, std::size_t size) {
  if (formats_.empty()) return;
  const unsigned char* next = bytes;
  const unsigned char* const end = bytes + size;
  while (next < end) {
    // Gather until the chunk is full.
    const auto room = static_cast<std::size_t>(kChunkBytes + 1 - held_);
    const std::size_t take = std::min(static_cast<std::size_t>(end - next), room);
    std::memcpy(chunk_ + held_, next, take);
    held_ += static_cast<int>(take);
    next += take;
    if (held_ == kChunkBytes + 1) {
      LayOut();
    }
  }
}

void PaperCounter::Finish() {
  if (formats_.empty()) return;
  if (held_ > 0) LayOut();
  if (held_ == 0) return;
  // A lead byte at the end of the text: a two-byte character that does not hang.
  held_ = 0;
  for (std::size_t f = 0; f < formats_.size(); ++f) {
    Line& line = state_[f];
    const bool manuscript = formats_[f].rule == PaperRule::Manuscript;
    const int limit = manuscript ? formats_[f].cells : kHalfCellsPerCell * formats_[f].cells;
    const int width = manuscript ? 1 : 2;
    if (line.column + width > limit) {
      ++line.begun;
      line.column = width;
    } else {
      line.column += width;
    }
  }
}

std::vector<PaperCount> PaperCounter::Counts() const {
  std::vector<PaperCount> counts;
  for (std::size_t f = 0; f < formats_.size(); ++f) {
    PaperCount count;
    count.lines = state_[f].begun + 1;
    count.pages = PagesOf(count.lines, formats_[f].lines);
    counts.push_back(count);
  }
  return counts;
}

namespace {

// Bit i of a chunk's masks, for bytes 0 to bytes - 1.
inline bool Bit(const std::uint64_t* mask, int i) { return ((mask[i >> 6] >> (i & 63)) & 1) != 0; }

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// The set bits of each byte of x, in that byte.
inline std::uint64_t ByteCounts(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  return (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
}

// kNthInByte[b][n]: the place of the (n + 1)-th set bit of byte b.
struct NthInByteTable {
  std::uint8_t place[256][8];
  constexpr NthInByteTable() : place() {
    for (int b = 0; b < 256; ++b) {
      int n = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if ((b >> bit) & 1) place[b][n++] = static_cast<std::uint8_t>(bit);
      }
    }
  }
  constexpr const std::uint8_t* operator[](std::uint64_t b) const { return place[b]; }
};
constexpr NthInByteTable kNthInByte;

// The place of the n-th (from 1) set bit of mask in [from, to), where from < to; -1 when there
// are fewer, with count set to how many there are.
//
// Within a word, the running sums of the bytes' counts tell the byte it lies in (the first
// whose sum reaches n: each sum is at most 64, so its top bit is free for the comparison), and a
// table the bit within that byte.
int NthBit(const std::uint64_t* mask, int from, int to, int n, int& count) {
  int w = from >> 6;
  const int last = (to - 1) >> 6;
  std::uint64_t bits = mask[w] & (~std::uint64_t{0} << (from & 63));
  int seen = 0;
  for (;;) {
    if (w == last && (to & 63) != 0) bits &= (std::uint64_t{1} << (to & 63)) - 1;
    const std::uint64_t sums = ByteCounts(bits) * kOnes;
    const int inWord = static_cast<int>(sums >> 56);
    if (inWord >= n) {
      const std::uint64_t reached =
          ((sums | (kOnes << 7)) - kOnes * static_cast<std::uint64_t>(n)) & (kOnes << 7);
      const int byte = __builtin_ctzll(reached) >> 3;
      const int left = n - (byte == 0 ? 0 : static_cast<int>((sums >> (8 * byte - 8)) & 0xFF));
      return 64 * w + 8 * byte + kNthInByte[(bits >> (8 * byte)) & 0xFF][left - 1];
    }
    n -= inWord;
    seen += inWord;
    if (w == last) {
      count = seen;
      return -1;
    }
    bits = mask[++w];
  }
}

}  // namespace

void PaperCounter::LayOut() {
  const int bytes = held_;
  // The classification reads whole words, and one byte beyond: zeros there begin nothing.
  const int words = (bytes + 63) / 64;
  std::memset(chunk_ + bytes, 0, static_cast<std::size_t>(words * 64 + 1 - bytes));

  // Bit i of each mask for byte i: where characters begin, the characters that take a cell on
  // manuscript paper, the line breaks.
  std::uint64_t starts[kChunkWords] = {};
  std::uint64_t cellTaking[kChunkWords] = {};
  std::uint64_t lineBreaks[kChunkWords] = {};
  bool digitBefore = digitBefore_;
  CurrentKernel().paperMasks(chunk_, bytes, digitBefore, starts, cellTaking, lineBreaks);
  // A lead byte that ends the chunk waits for its trail in the next one; the characters before
  // it end at end.
  int end = bytes;
  int pending = -1;
  if (bytes > 0 && Bit(starts, bytes - 1) && IsLeadByte(chunk_[bytes - 1])) {
    pending = chunk_[bytes - 1];
    end = bytes - 1;
    starts[(bytes - 1) >> 6] &= ~(std::uint64_t{1} << ((bytes - 1) & 63));
    cellTaking[(bytes - 1) >> 6] &= ~(std::uint64_t{1} << ((bytes - 1) & 63));
  }
  // A digit is one byte: the last character is one when its byte is.
  if (end > 0) {
    const int last = Bit(starts, end - 1) ? end - 1 : end - 2;
    digitBefore_ = IsAsciiDigit(chunk_[last]) && Bit(starts, last);
  }
  // Where the character after the one that begins at i begins: no character is longer than two.
  const auto after = [&](int i) { return i + 1 >= end || Bit(starts, i + 1) ? i + 1 : i + 2; };
  // Whether the character that begins at i may hang; only those at a full line are asked.
  const auto hangs = [&](int i) {
    const int b = chunk_[i];
    return IsLeadByte(b) ? b == kPunctuationLead && IsHangingTrail(chunk_[i + 1])
                         : IsHangingByte(b);
  };
  // The line breaks, and the end as the last segment's end.
  int segmentEnds[kChunkBytes + 2];
  int segments = 0;
  for (int w = 0; w < words; ++w) {
    for (std::uint64_t b = lineBreaks[w]; b != 0; b &= b - 1) {
      segmentEnds[segments++] = 64 * w + __builtin_ctzll(b);
    }
  }
  segmentEnds[segments] = end;

  for (std::size_t f = 0; f < formats_.size(); ++f) {
    Line& line = state_[f];
    const bool manuscript = formats_[f].rule == PaperRule::Manuscript;
    const int limit = manuscript ? formats_[f].cells : kHalfCellsPerCell * formats_[f].cells;
    int column = line.column;
    std::int64_t begun = line.begun;
    int pos = 0;
    for (int segment = 0; segment <= segments; ++segment) {
      // The segment from pos to e holds no line break.
      const int e = segmentEnds[segment];
      while (pos < e) {
        // k: the first character that finds the line full.
        int k = 0;
        if (manuscript) {
          // The character after the one in the last free cell; each takes one cell or none.
          const int need = limit - column;
          if (need == 0) {
            k = pos;
          } else {
            int cells = 0;
            const int last = NthBit(cellTaking, pos, e, need, cells);
            if (last < 0) {
              column += cells;
              break;
            }
            k = after(last);
          }
        } else {
          // The character over the byte at which the line is full: half cells are bytes.
          const int full = pos + (limit - column);
          if (full >= e) {
            column += e - pos;
            break;
          }
          k = Bit(starts, full) ? full : full - 1;
        }
        while (k < e && hangs(k)) k = after(k);
        if (k >= e) {
          column = limit;
          break;
        }
        ++begun;
        pos = after(k);
        column = manuscript ? 1 : pos - k;
      }
      if (segment < segments) {  // the line break at e
        ++begun;
        column = manuscript ? 1 : 0;
        pos = e + 1;
      }
    }
    line.column = column;
    line.begun = begun;
  }
  held_ = 0;
  if (pending >= 0) {
    chunk_[0] = static_cast<unsigned char>(pending);
    held_ = 1;
  }
}
