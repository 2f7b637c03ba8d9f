// The corner brackets that do not pair up, and where they stand in the text.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "analysis/stats_record.h"

// A corner bracket that has no partner: its code (「 ｢ 」 ｣ as Shift_JIS codes) and its place.
struct LoneBracket {
  int code;         // 0x8175 「, 0xA2 ｢, 0x8176 」 or 0xA3 ｣
  TextPosition at;  // where it stands
};

// A lone bracket in eight bytes, as a long list keeps it: the line in 32 bits, the column in 31
// and whether the bracket is the half-width one. A place beyond them (a text of more than 4 GiB)
// keeps the largest line or column.
class PackedBracket {
 public:
  // Packs a bracket of the code's kind.
  explicit PackedBracket(const LoneBracket& bracket);

  // The bracket again, its code told by the kind of list it is in.
  LoneBracket Unpacked(bool opening) const;

 private:
  std::uint32_t line_;
  std::uint32_t column_;  // the top bit: the half-width bracket
};

// One list of lone brackets: how many, the first ones for the table and, when kept, every place.
struct BracketList {
  std::int64_t count = 0;            // how many brackets the list holds
  std::vector<LoneBracket> first;    // the first kBracketsShown of them, in text order
  std::deque<PackedBracket> places;  // all of them in text order, when every place is kept
  bool opening = false;              // the list holds opening brackets

  // Every place kept, unpacked, in text order.
  std::vector<LoneBracket> All() const;
};

// The brackets without a partner.
struct BracketPositions {
  BracketList unopened;  // closing brackets with no opening bracket open before them
  BracketList unclosed;  // opening brackets never closed
};

// The places of a list that the table shows; the rest are summed up in one line.
constexpr std::size_t kBracketsShown = 10;

// Pairs corner brackets as a stack, any opening bracket with any closing one, as they come.
//
// Each list keeps its count and its first kBracketsShown brackets; for the opening brackets
// those are the bottom of the stack. With allPlaces, each also keeps every place, eight bytes
// each.
class BracketTracker {
 public:
  // A tracker that keeps every place when allPlaces, else only the first ones.
  explicit BracketTracker(bool allPlaces) : allPlaces_(allPlaces) {}

  // Takes the next bracket of the text (code 「 ｢ 」 or ｣) at its place.
  void Bracket(int code, TextPosition at);

  // The brackets left without a partner once the text has ended.
  BracketPositions Finish();

 private:
  bool allPlaces_;
  std::int64_t depth_ = 0;           // opening brackets open now
  std::vector<LoneBracket> bottom_;  // the first kBracketsShown of them
  std::deque<PackedBracket> open_;   // all of them, when every place is kept
  BracketList unopened_;             // closing brackets that found nothing open
};
