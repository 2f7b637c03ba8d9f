/*
 * Turns a byte stream, cut at any point, into frames with a state machine that keeps its place
 * between calls. Feed only appends; Next reads on from pos_, passes header lines to HeaderLine,
 * which gathers flags and a length, and lets EndHeaders turn these into a body to wait for, a
 * stretch to skip or an error. One Feed can complete several frames, so Next is called until it
 * returns false.
 */
#include "lsp/framing.h"

#include <cctype>
#include <cstring>

namespace {

// Whether name is header's name, in any case.
bool NameIs(const std::string& header, std::size_t colon, const char* name) {
  // Only the header's letters are lowered, so name must be given in lower case.
  if (colon != std::strlen(name)) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    if (std::tolower(static_cast<unsigned char>(header[i])) != name[i]) return false;
  }
  return true;
}

// The room the buffer keeps between frames.
constexpr std::size_t kKeptRoom = std::size_t{256} * 1024;

}  // namespace

void FrameReader::Feed(const char* data, std::size_t size) { buffer_.append(data, size); }

void FrameReader::Compact() {
  // Erasing moves the unread bytes to the front, so it waits until all is read or more than 64 KiB
  // lies behind pos_; small frames that arrive together do not each cost a move.
  if (pos_ > 0 && (pos_ >= buffer_.size() || pos_ > std::size_t{64} * 1024)) {
    buffer_.erase(0, pos_);
    pos_ = 0;
    // The room of a large body is given back once it has been handed out.
    if (buffer_.capacity() > kKeptRoom && buffer_.size() < kKeptRoom) buffer_.shrink_to_fit();
  }
}

bool FrameReader::Fail(Frame& frame, const std::string& error, bool coalesce) {
  if (coalesce && failed_) return false;
  // An error without coalesce clears the mark, so a stray line after it is told again.
  failed_ = coalesce;
  frame.ok = false;
  frame.body.clear();
  frame.error = error;
  return true;
}

bool FrameReader::HeaderLine(const std::string& line, std::string& error) {
  const std::size_t colon = line.find(':');
  bool named = colon != std::string::npos && colon > 0;
  for (std::size_t i = 0; named && i < colon; ++i) {
    named = std::isalnum(static_cast<unsigned char>(line[i])) != 0 || line[i] == '-';
  }
  if (!named) {
    error = "a header line without a name and a colon";
    return false;
  }
  sawHeader_ = true;
  if (!NameIs(line, colon, "content-length")) return true;  // Content-Type and others
  std::size_t i = colon + 1;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::size_t end = line.size();
  while (end > i && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  if (i == end) {
    // The line still counts as a header: EndHeaders reports the bad length once, at the empty
    // line.
    badLength_ = true;
    return true;
  }
  std::size_t value = 0;
  for (std::size_t k = i; k < end; ++k) {
    if (!std::isdigit(static_cast<unsigned char>(line[k]))) {
      badLength_ = true;
      return true;
    }
    if (value <= kMaxBodySize) value = value * 10 + static_cast<std::size_t>(line[k] - '0');
  }
  // A repeated equal length passes: 5 and 5 give 5, while 5 and 6 spoil the header.
  if (haveLength_ && value != length_) badLength_ = true;
  haveLength_ = true;
  length_ = value;
  return true;
}

bool FrameReader::EndHeaders(Frame& frame) {
  // Copied before the reset, so that every way out leaves the next header a fresh start.
  const bool saw = sawHeader_;
  const bool have = haveLength_;
  const bool bad = badLength_;
  const std::size_t length = length_;
  sawHeader_ = haveLength_ = badLength_ = false;
  length_ = 0;
  if (!saw) return false;  // an empty line between frames
  // The state stays Header here, so a body that follows is read as header lines.
  if (bad) return Fail(frame, "a Content-Length that is not a byte count", false);
  if (!have) return Fail(frame, "a header without Content-Length", false);
  if (length > kMaxBodySize) {
    state_ = State::Skip;
    skip_ = length;
    return Fail(frame, "a body of more than 256 MiB, skipped", false);
  }
  state_ = State::Body;
  length_ = length;
  return false;
}

bool FrameReader::Next(Frame& frame) {
  for (;;) {
    switch (state_) {
      case State::Skip: {
        const std::size_t n = std::min(skip_, buffer_.size() - pos_);
        pos_ += n;
        skip_ -= n;
        Compact();
        if (skip_ > 0) return false;
        state_ = State::Header;
        break;
      }
      case State::DropLine: {
        const std::size_t end = buffer_.find('\n', pos_);
        if (end == std::string::npos) {
          pos_ = buffer_.size();
          Compact();
          return false;
        }
        pos_ = end + 1;
        state_ = State::Header;
        break;
      }
      case State::Body: {
        // A length of 0 passes at once and gives an empty body with ok set.
        if (buffer_.size() - pos_ < length_) return false;
        frame.ok = true;
        frame.error.clear();
        frame.body.assign(buffer_, pos_, length_);
        pos_ += length_;
        length_ = 0;
        state_ = State::Header;
        failed_ = false;
        Compact();
        return true;
      }
      case State::Header: {
        const std::size_t end = buffer_.find('\n', pos_);
        if (end == std::string::npos) {
          if (buffer_.size() - pos_ > kMaxHeaderLine) {
            state_ = State::DropLine;
            sawHeader_ = haveLength_ = badLength_ = false;
            if (Fail(frame, "a header line longer than 8 KiB", false)) return true;
            break;
          }
          Compact();
          return false;
        }
        std::size_t stop = end;
        // A bare LF ends a line too; the test against pos_ keeps an empty line from looking at the
        // byte before it.
        if (stop > pos_ && buffer_[stop - 1] == '\r') --stop;
        std::string line = buffer_.substr(pos_, stop - pos_);
        pos_ = end + 1;
        if (line.size() > kMaxHeaderLine) {
          sawHeader_ = haveLength_ = badLength_ = false;
          if (Fail(frame, "a header line longer than 8 KiB", false)) return true;
          break;
        }
        if (line.empty()) {
          if (EndHeaders(frame)) return true;
          break;
        }
        std::string error;
        if (!HeaderLine(line, error)) {
          // Input out of step, such as the rest of a body longer than its Content-Length: the
          // next frame may begin inside the line.
          sawHeader_ = haveLength_ = badLength_ = false;
          // With "}Content-Length: 20" the name check stops at the brace, but the tail from
          // "Content-Length:" is read as a header, so the next empty line starts a body of 20
          // bytes.
          const std::size_t again = line.find("Content-Length:");
          if (again != std::string::npos && again > 0) {
            std::string tail = line.substr(again);
            std::string ignored;
            HeaderLine(tail, ignored);
          }
          // When the stretch has already been told, Fail returns false and the loop reads the next
          // line.
          if (Fail(frame, error, true)) return true;
        }
        break;
      }
    }
  }
}
