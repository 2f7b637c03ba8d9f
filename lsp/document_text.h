// An open document's text as UTF-8, its lines as the protocol counts them (CR LF, LF and a lone
// CR each end a line), and positions in the unit the client and the server agreed on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The unit of a position's character offset.
enum class PositionUnit { Utf8, Utf16, Utf32 };

// The protocol's name of a unit: "utf-8", "utf-16" or "utf-32".
const char* UnitName(PositionUnit unit);

// A position as the protocol gives it: a line from 0 and an offset in units from the line's start.
struct Position {
  std::int64_t line = 0;
  std::int64_t character = 0;
};

// The UTF-8 offset of position in text; false when its line is beyond the text's last line or
// the offset falls inside a character. An offset beyond its line's end is the line's end.
bool OffsetOf(const std::string& text, Position position, PositionUnit unit, std::size_t& offset);

// Replaces the bytes from start to end of text (start <= end <= text.size()) with replacement.
void ReplaceRange(std::string& text, std::size_t start, std::size_t end,
                  const std::string& replacement);

// The position of a UTF-8 offset of text (at a character's start).
Position PositionOf(const std::string& text, std::size_t offset, PositionUnit unit);

// text as the analysis takes it: each lone CR made LF, so that its lines are the protocol's.
std::string AnalysisText(const std::string& text);

// Finds the positions of characters given as line and column from 1 in Unicode scalars, line ends
// left out, as the measure gives them; fastest when asked in text order.
class PlaceLocator {
 public:
  // A locator over text, which must outlive it.
  PlaceLocator(const std::string& text, PositionUnit unit);

  // The position where the character at line, column begins; one past it with after.
  Position Locate(std::int64_t line, std::int64_t column, bool after = false);

 private:
  const std::string& text_;
  PositionUnit unit_;
  std::vector<std::size_t> lineStarts_;  // the offset of each line's first byte
  std::int64_t lastLine_ = -1;           // the last place asked: its line and column from 1,
  std::int64_t lastColumn_ = 0;          // its byte offset and its offset in units
  std::size_t lastOffset_ = 0;
  std::int64_t lastUnits_ = 0;
};
