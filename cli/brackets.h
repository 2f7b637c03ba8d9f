// The corner brackets that do not pair up, and where they stand in the text.
#pragma once

#include <cstdint>
#include <vector>

// A place in the text: line 1 + the line breaks before it, column 1 + the characters before it.
struct TextPosition {
  std::int64_t line;    // the line, from 1
  std::int64_t column;  // the character on the line, from 1
  bool operator==(const TextPosition& other) const {
    return line == other.line && column == other.column;
  }
};

// A corner bracket that has no partner: its code (「 ｢ 」 ｣ as Shift_JIS codes) and its place.
struct LoneBracket {
  int code;         // 0x8175 「, 0xA2 ｢, 0x8176 」 or 0xA3 ｣
  TextPosition at;  // where it stands
};

// The brackets without a partner, each list in text order.
struct BracketPositions {
  std::vector<LoneBracket> unopened;  // closing brackets with no opening bracket open before them
  std::vector<LoneBracket> unclosed;  // opening brackets never closed
};

// Pairs corner brackets as a stack, any opening bracket with any closing one, as they come.
class BracketTracker {
 public:
  // Takes the next bracket of the text (code 「 ｢ 」 or ｣) at its place.
  void Bracket(int code, TextPosition at);

  // The brackets left without a partner once the text has ended.
  BracketPositions Finish();

 private:
  std::vector<LoneBracket> open_;      // opening brackets not yet closed, the innermost last
  std::vector<LoneBracket> unopened_;  // closing brackets that found nothing open
};
