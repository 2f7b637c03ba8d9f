/*
 * Drops each pair as it closes, so memory follows the unmatched brackets, not the text length.
 */
#include "cli/brackets.h"

#include <utility>

#include "analysis/shift_jis_chars.h"

void BracketTracker::Bracket(int code, TextPosition at) {
  if (IsOpeningBracket(code)) {
    open_.push_back(LoneBracket{code, at});
  } else if (!open_.empty()) {
    open_.pop_back();
  } else {
    unopened_.push_back(LoneBracket{code, at});
  }
}

BracketPositions BracketTracker::Finish() {
  BracketPositions positions{std::move(unopened_), std::move(open_)};
  // A moved-from vector's contents are unspecified; clearing lets the tracker start another text.
  unopened_.clear();
  open_.clear();
  return positions;
}
