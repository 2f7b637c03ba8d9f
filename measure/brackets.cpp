/*
 * Pairs corner brackets by depth alone and packs the places of those left over. Bracket must be
 * given them in text order; Finish then cuts the bottom of the stack to the final depth, hands
 * over both lists and leaves the tracker empty for another text.
 */
#include "measure/brackets.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "analysis/shift_jis_chars.h"

namespace {

constexpr std::uint32_t kHalfWidth = 0x80000000U;

std::uint32_t Clamped(std::int64_t value, std::uint32_t most) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, most));
}

}  // namespace

// The column stops at 0x7FFFFFFF, so it cannot spill into the flag bit.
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
      // Drops entries closed since: after two openings and one closing, depth_ is 1 but bottom_
      // still holds two, so the second goes before the new one is added.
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
