/*
 * Converts between byte offsets in UTF-8 text, the protocol's zero-based positions and the
 * analysis's one-based lines and columns. The conversions share the same helpers for line ends and
 * sequence lengths, so they agree that CR, LF and CRLF each end one line. Lengths come from the
 * lead byte alone, so the text is expected to be well-formed.
 */
#include "lsp/document_text.h"

#include <string_view>

namespace {

// The bytes of the UTF-8 sequence that begins with byte b (1 for a stray continuation byte).
int SequenceLength(unsigned char b) {
  if (b < 0xC0) return 1;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  return 4;
}

// The units of a sequence of length bytes.
int UnitsOf(int length, PositionUnit unit) {
  switch (unit) {
    case PositionUnit::Utf8:
      return length;
    case PositionUnit::Utf16:
      // Four-byte sequences hold the characters above U+FFFF, which UTF-16 writes as a surrogate
      // pair.
      return length == 4 ? 2 : 1;
    case PositionUnit::Utf32:
      break;
  }
  return 1;
}

// The offset of the end of the line that begins at start, before its line end.
std::size_t LineEnd(const std::string& text, std::size_t start) {
  const std::size_t lf = text.find('\n', start);
  const std::size_t upto = lf == std::string::npos ? text.size() : lf;
  // The search for CR stops at the LF already found, so it does not run through the rest of the
  // text for each line. On the last line the result is the text's size, which callers must rule
  // out before calling AfterLineEnd.
  const std::size_t cr = std::string_view(text).substr(start, upto - start).find('\r');
  return cr == std::string_view::npos ? upto : start + cr;
}

// The start of the line after the line end at end (text[end] is CR or LF).
std::size_t AfterLineEnd(const std::string& text, std::size_t end) {
  if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') return end + 2;
  return end + 1;
}

}  // namespace

const char* UnitName(PositionUnit unit) {
  switch (unit) {
    case PositionUnit::Utf8:
      return "utf-8";
    case PositionUnit::Utf16:
      return "utf-16";
    case PositionUnit::Utf32:
      break;
  }
  return "utf-32";
}

bool OffsetOf(const std::string& text, Position position, PositionUnit unit, std::size_t& offset) {
  if (position.line < 0 || position.character < 0) return false;
  std::size_t start = 0;
  for (std::int64_t line = 0; line < position.line; ++line) {
    const std::size_t end = LineEnd(text, start);
    if (end >= text.size()) return false;  // no such line
    start = AfterLineEnd(text, end);
  }
  const std::size_t end = LineEnd(text, start);
  std::size_t at = start;
  std::int64_t units = 0;
  while (at < end && units < position.character) {
    const int length = SequenceLength(static_cast<unsigned char>(text[at]));
    units += UnitsOf(length, unit);
    at += static_cast<std::size_t>(length);
  }
  // With UTF-16, character 2 of "a😀b" falls between the surrogates: the units go from 1 to 3, so
  // the position is refused.
  if (units > position.character) return false;  // inside a character
  // A character beyond the line's end means the end of the line, as the protocol has it.
  offset = at < end ? at : end;
  return true;
}

void ReplaceRange(std::string& text, std::size_t start, std::size_t end,
                  const std::string& replacement) {
  // Needs start <= end and start within the text: a smaller end would wrap the unsigned count and
  // remove everything after start.
  text.replace(start, end - start, replacement);
}

Position PositionOf(const std::string& text, std::size_t offset, PositionUnit unit) {
  Position position;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = LineEnd(text, start);
    if (end >= text.size() || offset <= end) break;
    const std::size_t next = AfterLineEnd(text, end);
    if (offset < next) {  // between CR and LF: the end of the line
      offset = end;
      break;
    }
    start = next;
    ++position.line;
  }
  // An offset inside a character counts that whole character, and one beyond the text gives its
  // end.
  for (std::size_t at = start; at < offset && at < text.size();) {
    const int length = SequenceLength(static_cast<unsigned char>(text[at]));
    position.character += UnitsOf(length, unit);
    at += static_cast<std::size_t>(length);
  }
  return position;
}

std::string AnalysisText(const std::string& text) {
  std::string out = text;
  for (std::size_t at = out.find('\r'); at != std::string::npos; at = out.find('\r', at + 1)) {
    // Only a lone CR changes, one byte for one byte, so offsets and line numbers still match the
    // client's text: "a\rb\r\n" becomes "a\nb\r\n".
    if (at + 1 >= out.size() || out[at + 1] != '\n') out[at] = '\n';
  }
  return out;
}

PlaceLocator::PlaceLocator(const std::string& text, PositionUnit unit) : text_(text), unit_(unit) {
  // Even an empty text has one line, starting at 0.
  lineStarts_.push_back(0);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = LineEnd(text, start);
    if (end >= text.size()) break;
    start = AfterLineEnd(text, end);
    lineStarts_.push_back(start);
  }
}

Position PlaceLocator::Locate(std::int64_t line, std::int64_t column, bool after) {
  const std::int64_t want = column + (after ? 1 : 0);
  const std::int64_t index = line - 1;
  if (index < 0 || index >= static_cast<std::int64_t>(lineStarts_.size())) return {index, 0};
  std::size_t at = lineStarts_[static_cast<std::size_t>(index)];
  std::int64_t col = 1;
  std::int64_t units = 0;
  // Columns can only be counted forwards, so the last answer is of use only for the same line and
  // a column not before it; otherwise the walk starts at the line's start. In UTF-8 units, column
  // 3 of "aあb" gives 4, and its end then takes just one more step to 5.
  if (line == lastLine_ && want >= lastColumn_) {
    at = lastOffset_;
    col = lastColumn_;
    units = lastUnits_;
  }
  const std::size_t end = LineEnd(text_, at);
  while (col < want && at < end) {
    const int length = SequenceLength(static_cast<unsigned char>(text_[at]));
    units += UnitsOf(length, unit_);
    at += static_cast<std::size_t>(length);
    ++col;
  }
  lastLine_ = line;
  // This is the column reached, which is less than the one wanted when the line ends early; it
  // must stay in step with the offset and units stored beside it.
  lastColumn_ = col;
  lastOffset_ = at;
  lastUnits_ = units;
  return {index, units};
}
