#include "cli/aozora.h"

#include <algorithm>

#include "analysis/shift_jis_chars.h"

namespace {

constexpr int kNoteOpen = 0x816D;    // ［
constexpr int kNoteClose = 0x816E;   // ］
constexpr int kNoteMark = 0x8194;    // ＃, after ［ it opens a note
constexpr int kRubyOpen = 0x8173;    // 《
constexpr int kRubyClose = 0x8174;   // 》
constexpr int kRubyMarker = 0x8162;  // ｜
constexpr int kHeaderLines = 30;     // the first rule of a header is one of the first 30 lines
constexpr std::size_t kRuleDashes = 10;

// 底本： in Shift_JIS: the beginning of a colophon's first line.
const char kColophonStart[] = "\x92\xEA\x96\x7B\x81\x46";

// A corner bracket, opening or closing, as the analysis tells them.
bool IsOpeningOrClosingBracket(int code) {
  return IsOpeningBracket(code) || IsClosingBracket(code);
}

// A whole line of 10 or more ASCII dashes and nothing else.
bool IsRule(const AozoraPiece& piece) {
  return piece.startsLine && piece.endsLine && piece.bytes.size() >= kRuleDashes &&
         piece.bytes.find_first_not_of('-') == std::string::npos;
}

bool IsEmptyLine(const AozoraPiece& piece) {
  return piece.startsLine && piece.endsLine && piece.bytes.empty();
}

bool StartsColophon(const AozoraPiece& piece) {
  return piece.startsLine && piece.bytes.compare(0, sizeof kColophonStart - 1, kColophonStart) == 0;
}

}  // namespace

int AozoraFilter::ReadBlock(void* source, unsigned char* buffer, int size) {
  auto& filter = *static_cast<AozoraFilter*>(source);
  // What was handed out goes before more is made: with the command line's large blocks a block
  // seldom takes out_ to its end, and out_ would keep the whole text.
  filter.out_.erase(0, filter.outNext_);
  filter.outNext_ = 0;
  while (filter.out_.size() - filter.outNext_ < static_cast<std::size_t>(size) &&
         filter.Produce()) {
  }
  if (filter.failed_) return -filter.upstream_.Error();  // above 0 once the upstream failed
  const std::size_t count = std::min(filter.out_.size() - filter.outNext_, std::size_t(size));
  std::copy_n(filter.out_.data() + filter.outNext_, count, buffer);
  filter.outNext_ += count;
  if (filter.outNext_ == filter.out_.size()) {
    filter.out_.clear();
    filter.outNext_ = 0;
  }
  return static_cast<int>(count);
}

TextPosition AozoraFilter::TakeBracket() {
  if (brackets_.empty()) return TextPosition{0, 0};  // not reached: every bracket was recorded
  const TextPosition at = brackets_.front();
  brackets_.pop_front();
  return at;
}

TextPosition AozoraFilter::Locate(std::int64_t ordinal, int reader) {
  if (reader < 0 || static_cast<std::size_t>(reader) >= cursors_.size()) return TextPosition{0, 0};
  std::int64_t& at = cursors_[static_cast<std::size_t>(reader)];
  const auto held = [&](std::int64_t index) {
    return stretches_[static_cast<std::size_t>(index - dropped_)];
  };
  const auto end = dropped_ + static_cast<std::int64_t>(stretches_.size());
  while (at + 1 < end && held(at + 1).ordinal <= ordinal) ++at;
  // What lies before every reader's stretch is asked about no more.
  const std::int64_t least = *std::min_element(cursors_.begin(), cursors_.end());
  for (; dropped_ < least; ++dropped_) stretches_.pop_front();
  if (at >= end || held(at).ordinal > ordinal) return TextPosition{0, 0};
  const Stretch& stretch = held(at);
  return TextPosition{stretch.at.line, stretch.at.column + (ordinal - stretch.ordinal)};
}

bool AozoraFilter::Produce() {
  if (ended_) return false;
  AozoraPiece& piece = piece_;
  if (!ReadPiece(piece)) {
    ended_ = true;
    failed_ = upstream_.Failed();
    if (!headerKnown_) ReleaseHeld();
    FinishBody();
    return !failed_;
  }
  if (headerKnown_) {
    Body(piece);
  } else {
    HoldForHeader(piece);
  }
  return true;
}

bool AozoraFilter::ReadPiece(AozoraPiece& piece) {
  piece.bytes.clear();
  piece.endsLine = piece.hasBreak = false;
  piece.line = line_;
  piece.firstColumn = lineChars_;
  piece.startsLine = atLineStart_;
  std::int64_t chars = 0;
  for (;;) {
    const int b = upstream_.Next();
    if (b == kEndOfText) {
      // The last piece of the text; an empty one after a line break is no line.
      if (piece.startsLine && piece.bytes.empty()) return false;
      piece.endsLine = true;
      break;
    }
    if (b == kLineBreak) {
      piece.endsLine = piece.hasBreak = true;
      break;
    }
    piece.bytes += static_cast<char>(b);
    ++chars;
    if (IsLeadByte(b)) {
      const int trail = upstream_.Next();
      if (trail == kEndOfText) {
        piece.endsLine = true;
        break;
      }
      piece.bytes += static_cast<char>(trail);
    }
    if (piece.bytes.size() >= kAozoraPieceBytes) break;  // the line goes on in the next piece
  }
  if (piece.endsLine) {
    ++line_;
    lineChars_ = 0;
    atLineStart_ = true;
  } else {
    lineChars_ += chars;
    atLineStart_ = false;
  }
  return true;
}

void AozoraFilter::HoldForHeader(const AozoraPiece& piece) {
  const bool rule = IsRule(piece);
  if (firstRuleSeen_ && rule) {
    // The second rule: everything up to here was the header.
    counts_.headerLines = piece.line;
    held_.clear();
    heldBytes_ = 0;
    headerKnown_ = true;
    return;
  }
  if (!firstRuleSeen_ && piece.line > kHeaderLines) {
    ReleaseHeld();
    Body(piece);
    return;
  }
  firstRuleSeen_ = firstRuleSeen_ || rule;
  heldBytes_ += piece.bytes.size();
  held_.push_back(piece);
  if (heldBytes_ > kAozoraHeaderHold) ReleaseHeld();
}

void AozoraFilter::ReleaseHeld() {
  headerKnown_ = true;
  for (const AozoraPiece& piece : held_) Body(piece);
  held_.clear();
  heldBytes_ = 0;
}

void AozoraFilter::Body(const AozoraPiece& piece) {
  if (inColophon_) {
    if (piece.startsLine) ++counts_.colophonLines;
    return;
  }
  if (IsEmptyLine(piece) && piece.hasBreak) {
    ++emptyLines_;  // it goes with the colophon if one follows at once
    return;
  }
  if (StartsColophon(piece)) {
    inColophon_ = true;
    counts_.colophonLines = emptyLines_ + 1;
    emptyLines_ = 0;
    if (breakWaits_) out_ += '\n';  // the last line kept keeps its line break
    breakWaits_ = false;
    return;
  }
  if (piece.startsLine) KeepLine();
  StripPiece(piece);
}

void AozoraFilter::KeepLine() {
  breakWaits_ = false;  // a line follows: the emptied line goes with its line break
  out_.append(static_cast<std::size_t>(emptyLines_), '\n');
  emptyLines_ = 0;
  lineHadNote_ = false;
  lineKeptChars_ = false;
}

void AozoraFilter::FinishBody() {
  if (emptyLines_ > 0) {
    KeepLine();
  } else if (breakWaits_) {
    out_ += '\n';  // the line emptied of its notes is the last: it keeps its line break
    breakWaits_ = false;
  }
}

void AozoraFilter::StripPiece(const AozoraPiece& piece) {
  // The characters, paired as the analysis pairs them.
  codes_.clear();
  const auto* bytes = reinterpret_cast<const unsigned char*>(piece.bytes.data());
  const std::size_t size = piece.bytes.size();
  for (std::size_t i = 0; i < size; ++i) {
    const int b = bytes[i];
    if (IsLeadByte(b)) {
      codes_.push_back(i + 1 < size ? b * 256 + bytes[i + 1] : -b);
      ++i;
    } else {
      codes_.push_back(b);
    }
  }
  const int n = static_cast<int>(codes_.size());

  // A piece without openers or markers, as most lines of plain prose: all of it stays.
  if (std::none_of(codes_.begin(), codes_.end(),
                   [](int c) { return c == kNoteOpen || c == kRubyOpen || c == kRubyMarker; })) {
    out_ += piece.bytes;
    if (keepPlaces_ && n > 0)
      stretches_.push_back(Stretch{keptChars_, {piece.line, piece.firstColumn + 1}});
    keptChars_ += n;
    for (int i = 0; i < n; ++i) {
      if (IsOpeningOrClosingBracket(codes_[i])) {
        brackets_.push_back(TextPosition{piece.line, piece.firstColumn + i + 1});
      }
    }
    lineKeptChars_ = lineKeptChars_ || n > 0;
    EndPiece(piece);
    return;
  }

  // Each ［ with the ］ that brings the count of ［ against ］ from it back to zero.
  match_.assign(static_cast<std::size_t>(n), -1);
  std::vector<int>& open = nextClose_;  // used as the stack of ［ first
  open.clear();
  for (int i = 0; i < n; ++i) {
    if (codes_[i] == kNoteOpen) {
      open.push_back(i);
    } else if (codes_[i] == kNoteClose && !open.empty()) {
      match_[open.back()] = i;
      open.pop_back();
    }
  }
  // The next 》 from each index on.
  nextClose_.assign(static_cast<std::size_t>(n) + 1, -1);
  for (int i = n - 1; i >= 0; --i) nextClose_[i] = codes_[i] == kRubyClose ? i : nextClose_[i + 1];

  int keptUpTo = -1;  // the index after the last character kept, where a stretch goes on
  for (int i = 0; i < n;) {
    const int c = codes_[i];
    if (c == kNoteOpen && i + 1 < n && codes_[i + 1] == kNoteMark && match_[i] >= 0) {
      ++counts_.annotations;
      lineHadNote_ = true;
      i = match_[i] + 1;
    } else if (c == kRubyOpen && nextClose_[i + 1] >= 0) {
      ++counts_.ruby;
      i = nextClose_[i + 1] + 1;
    } else if (c == kRubyMarker) {
      ++i;
    } else {
      if (c < 0) {
        out_ += static_cast<char>(-c);  // a lead byte that ends the text
      } else if (c > 0xFF) {
        out_ += static_cast<char>(c >> 8);
        out_ += static_cast<char>(c & 0xFF);
      } else {
        out_ += static_cast<char>(c);
      }
      if (IsOpeningOrClosingBracket(c)) {
        brackets_.push_back(TextPosition{piece.line, piece.firstColumn + i + 1});
      }
      if (keepPlaces_ && keptUpTo != i)
        stretches_.push_back(Stretch{keptChars_, {piece.line, piece.firstColumn + i + 1}});
      ++keptChars_;
      keptUpTo = i + 1;
      lineKeptChars_ = true;
      ++i;
    }
  }

  EndPiece(piece);
}

void AozoraFilter::EndPiece(const AozoraPiece& piece) {
  if (piece.hasBreak) {
    if (lineHadNote_ && !lineKeptChars_) {
      breakWaits_ = true;  // it goes unless this line turns out to be the last one kept
    } else {
      out_ += '\n';
    }
  }
}
