// The framing of the language server's messages: header lines, an empty line, then a body of
// Content-Length bytes. A FrameReader takes the input as it arrives and hands out whole bodies,
// or one error for each stretch of input that is no frame, and never holds more than one body.
#pragma once

#include <cstddef>
#include <string>

// The largest body taken; a longer one is skipped without being kept.
constexpr std::size_t kMaxBodySize = std::size_t{256} * 1024 * 1024;

// The longest header line taken; a longer one is dropped up to its end.
constexpr std::size_t kMaxHeaderLine = 8 * 1024;

// What the reader found next.
struct Frame {
  bool ok = false;    // a body; otherwise an error
  std::string body;   // the body, when ok
  std::string error;  // what was wrong with the input, when not ok
};

// Takes the input in pieces and finds the frames in it.
class FrameReader {
 public:
  // Adds the next size bytes of input.
  void Feed(const char* data, std::size_t size);

  // The next body or error; false when more input is needed first.
  bool Next(Frame& frame);

  // Whether input is held that is not yet a whole frame (at its end: a frame cut off).
  bool Pending() const { return pos_ < buffer_.size() || state_ != State::Header || sawHeader_; }

 private:
  enum class State { Header, Body, Skip, DropLine };

  // Ends the header lines: to the body, or an error; false when nothing is to be handed out.
  bool EndHeaders(Frame& frame);

  // Reads one header line; false when it was wrong, error then set.
  bool HeaderLine(const std::string& line, std::string& error);

  // An error frame; with coalesce, none when the one before it was also coalesced and no frame
  // came between them, so that a stretch of stray lines is told once.
  bool Fail(Frame& frame, const std::string& error, bool coalesce);

  // Drops the bytes before pos_ once they are many.
  void Compact();

  std::string buffer_;
  std::size_t pos_ = 0;  // the first byte not yet read
  State state_ = State::Header;
  bool sawHeader_ = false;   // a header line of this frame has been read
  bool haveLength_ = false;  // its Content-Length
  bool badLength_ = false;   // a Content-Length that is no number, or two that differ
  std::size_t length_ = 0;   // the body's length
  std::size_t skip_ = 0;     // bytes of a long body still to drop
  bool failed_ = false;      // an error was handed out since the last body
};
