#include "measure/brackets.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "analysis/shift_jis_chars.h"

namespace {

constexpr std::uint32_t kHalfWidth = 0x80000000U;

std::uint32_t Clamped(std::int64_t value, std::uint32_t most) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, most));
}

// The digits of value.
std::size_t Digits(std::int64_t value) {
  std::size_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

// The characters that PutPlaces writes for list.
std::size_t PlacesLength(const BracketList& list) {
  std::size_t length = 2 + (list.places.empty() ? 0 : list.places.size() - 1);
  for (const PackedBracket& packed : list.places) {
    const LoneBracket bracket = packed.Unpacked(list.opening);
    length += 3 + Digits(bracket.at.line) + Digits(bracket.at.column);
  }
  return length;
}

// Appends [[line,column],...] of list to out.
void PutPlaces(const BracketList& list, std::string& out) {
  out += '[';
  bool first = true;
  for (const PackedBracket& packed : list.places) {
    const LoneBracket bracket = packed.Unpacked(list.opening);
    char line[24];
    char column[24];
    const char* lineEnd = std::to_chars(line, line + sizeof line, bracket.at.line).ptr;
    const char* columnEnd = std::to_chars(column, column + sizeof column, bracket.at.column).ptr;
    out += first ? "[" : ",[";
    out.append(line, static_cast<std::size_t>(lineEnd - line)).append(1, ',');
    out.append(column, static_cast<std::size_t>(columnEnd - column)).append(1, ']');
    first = false;
  }
  out += ']';
}

}  // namespace

PackedBracket::PackedBracket(const LoneBracket& bracket)
    : line_(Clamped(bracket.at.line, std::numeric_limits<std::uint32_t>::max())),
      column_(Clamped(bracket.at.column, kHalfWidth - 1) |
              (bracket.code < 0x100 ? kHalfWidth : 0)) {}

LoneBracket PackedBracket::Unpacked(bool opening) const {
  const bool halfWidth = (column_ & kHalfWidth) != 0;
  const int code = opening ? (halfWidth ? 0xA2 : 0x8175) : (halfWidth ? 0xA3 : 0x8176);
  return LoneBracket{code, TextPosition{line_, column_ & ~kHalfWidth}};
}

std::vector<LoneBracket> BracketList::All() const {
  std::vector<LoneBracket> all;
  all.reserve(places.size());
  for (const PackedBracket& packed : places) all.push_back(packed.Unpacked(opening));
  return all;
}

void BracketTracker::Bracket(int code, TextPosition at) {
  const LoneBracket bracket{code, at};
  if (IsOpeningBracket(code)) {
    if (depth_ < static_cast<std::int64_t>(kBracketsShown)) {
      bottom_.resize(static_cast<std::size_t>(depth_));
      bottom_.push_back(bracket);
    }
    ++depth_;
    if (allPlaces_) open_.emplace_back(bracket);
  } else if (depth_ > 0) {
    --depth_;
    if (allPlaces_) open_.pop_back();
  } else {
    ++unopened_.count;
    if (unopened_.first.size() < kBracketsShown) unopened_.first.push_back(bracket);
    if (allPlaces_) unopened_.places.emplace_back(bracket);
  }
}

BracketPositions BracketTracker::Finish() {
  BracketPositions positions;
  positions.unopened = std::move(unopened_);
  positions.unclosed.opening = true;
  positions.unclosed.count = depth_;
  bottom_.resize(static_cast<std::size_t>(std::min<std::int64_t>(depth_, kBracketsShown)));
  positions.unclosed.first = std::move(bottom_);
  positions.unclosed.places = std::move(open_);
  unopened_ = BracketList{};
  bottom_.clear();
  open_.clear();
  depth_ = 0;
  return positions;
}

std::size_t BracketsJsonLength(const BracketPositions& brackets) {
  return 26 + PlacesLength(brackets.unopened) + PlacesLength(brackets.unclosed);
}

void AppendBracketsJson(const BracketPositions& brackets, std::string& json) {
  json += "{\"unopened\":";
  PutPlaces(brackets.unopened, json);
  json += ",\"unclosed\":";
  PutPlaces(brackets.unclosed, json);
  json += '}';
}
