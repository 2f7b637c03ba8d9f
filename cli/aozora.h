// Aozora Bunko markup left out of a text before it is measured.
//
// An Aozora Bunko file carries, besides the work, a header between two rules
// of dashes, a colophon from 底本： on, ruby readings 《…》 with the marker ｜
// where the ruby begins, and editor's notes ［＃…］. AozoraFilter reads the
// text that a TextReader delivers (no CR, ended at 0x1A), takes out all of
// that, and serves what is left in blocks to the TextReader of the analysis
// (TextReader::OpenSource with AozoraFilter::ReadBlock).
//
// The text is taken as lines split at 0x0A bytes that are not the second byte
// of a Shift_JIS pair, and as characters paired as the analysis pairs them (a
// lead byte 0x80-0x9F or 0xE0-0xFF takes the next byte, whatever it is).
//  - Header: when one of the first 30 lines is a rule (10 or more ASCII '-'
//    and nothing else) and another rule follows, every line up to and
//    including that second rule goes.
//  - Colophon: from the first line after the header that begins with 底本：
//    to the end, with the empty lines directly before it.
//  - In every line that is left, from left to right: ［＃ up to its matching ］
//    (nested ［ ］ counted) goes, 《 up to the next 》 goes, every ｜ goes; an
//    opener whose closer is not on the line stays as text. A line that held a
//    note and is empty once the markup is gone leaves with its line break,
//    except the last line kept, which keeps its line break.
//
// Memory stays bounded whatever the file: lines are held only while a header
// may be open (at most kAozoraHeaderHold bytes; a header whose second rule
// comes later than that is kept as text), and a line is taken in pieces of at
// most kAozoraPieceBytes (markup across the end of a piece stays as text, and
// a line that long is no rule).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "analysis/text_reader.h"
#include "cli/brackets.h"

// The most bytes of lines held while the header is not yet known.
constexpr std::size_t kAozoraHeaderHold = std::size_t{256} * 1024;

// The longest piece of one line that the notes and readings are looked for in.
constexpr std::size_t kAozoraPieceBytes = std::size_t{256} * 1024;

// What the markup filter took out of a text.
struct AozoraCounts {
  std::int64_t ruby = 0;           // readings 《…》 taken from the lines kept
  std::int64_t annotations = 0;    // notes ［＃…］ taken from the lines kept
  std::int64_t headerLines = 0;    // lines of the header, both rules included
  std::int64_t colophonLines = 0;  // lines of the colophon and of the empty lines before it
};

// A piece of one line of the text: all of it, or a part of a very long one.
struct AozoraPiece {
  std::string bytes;             // the piece's bytes, without the 0x0A that ends the line
  std::int64_t line = 0;         // the line in the file, from 1
  std::int64_t firstColumn = 0;  // the characters of the line before this piece
  bool startsLine = false;       // the piece is the line's first
  bool endsLine = false;         // the piece is the line's last
  bool hasBreak = false;         // a 0x0A ends the line after this piece
};

// The text of a reader without its Aozora Bunko markup, as a block source.
class AozoraFilter {
 public:
  // Reads the text of upstream, which must be open and outlive the filter.
  explicit AozoraFilter(TextReader& upstream) : upstream_(upstream) {}

  // A BlockReader over an AozoraFilter: the stripped text, the negative code of upstream's failure.
  static int ReadBlock(void* source, unsigned char* buffer, int size);

  // The place in the file of the next corner bracket that the stripped text holds, in text order.
  TextPosition TakeBracket();

  // Keeps what Locate needs from here on for one more reader of places, and returns its number
  // (0 for the first); without it Locate knows no place.
  int KeepPlaces() {
    keepPlaces_ = true;
    cursors_.push_back(dropped_);
    return static_cast<int>(cursors_.size()) - 1;
  }

  // The place in the file of the character of the stripped text that has ordinal characters other
  // than line breaks before it, for reader number `reader`; each reader's calls must come in text
  // order, and what lies before every reader's last call is let go of.
  TextPosition Locate(std::int64_t ordinal, int reader = 0);

  // What was taken out so far; complete once the stripped text has ended.
  const AozoraCounts& counts() const { return counts_; }

 private:
  // Fills out_ with more of the stripped text; false once there is no more.
  bool Produce();

  // The next piece of a line from upstream; false at the end of the text.
  bool ReadPiece(AozoraPiece& piece);

  // Takes a piece while the header is not known yet.
  void HoldForHeader(const AozoraPiece& piece);

  // Gives the held pieces to the body: there is no header.
  void ReleaseHeld();

  // Takes a piece after the header: the colophon, the empty lines before it, the lines kept.
  void Body(const AozoraPiece& piece);

  // Strips the markup of one piece of a line kept and appends what is left to out_.
  void StripPiece(const AozoraPiece& piece);

  // Ends a piece of a line kept: its line break, unless the line was emptied of its notes.
  void EndPiece(const AozoraPiece& piece);

  // A line is kept after the one whose line break waits: that line break goes.
  void KeepLine();

  // The text has ended: the empty lines and the line break still waiting are written.
  void FinishBody();

  TextReader& upstream_;
  AozoraCounts counts_;
  std::string out_;                    // stripped text not yet handed out
  std::size_t outNext_ = 0;            // the next byte of out_ to hand out
  std::deque<TextPosition> brackets_;  // places of the brackets in out_ and after

  // Where a stretch of the stripped text that the file holds unbroken begins.
  struct Stretch {
    std::int64_t ordinal;  // the characters other than line breaks before it in the stripped text
    TextPosition at;       // its first character's place in the file
  };
  std::deque<Stretch> stretches_;      // the stretches that Locate may still be asked about
  std::int64_t dropped_ = 0;           // the stretches let go of before them
  std::vector<std::int64_t> cursors_;  // each reader's stretch, counted from the first
  std::int64_t keptChars_ = 0;         // characters other than line breaks kept so far
  bool keepPlaces_ = false;            // the stretches are kept for Locate
  bool ended_ = false;                 // upstream has delivered all of its text
  bool failed_ = false;                // upstream's reading failed

  // Reading pieces.
  std::int64_t line_ = 1;       // the line being read
  std::int64_t lineChars_ = 0;  // characters of it before the next piece
  bool atLineStart_ = true;     // the next piece starts a line

  // The header.
  bool headerKnown_ = false;       // decided: there is a header and it is gone, or none
  bool firstRuleSeen_ = false;     // one of the first 30 lines is a rule
  std::vector<AozoraPiece> held_;  // the pieces while the header is not known
  std::size_t heldBytes_ = 0;      // their bytes

  // The body.
  bool inColophon_ = false;      // the colophon has begun: the rest goes
  std::int64_t emptyLines_ = 0;  // empty lines held back: before a colophon they go with it
  bool breakWaits_ = false;      // a line emptied of its notes waits to know if it is the last
  bool lineHadNote_ = false;     // a note was taken from the current line
  bool lineKeptChars_ = false;   // a character of the current line was kept

  AozoraPiece piece_;  // the piece being read, kept to spare allocations

  // Scratch space of StripPiece, kept to spare allocations.
  std::vector<int> codes_;      // the characters of the piece (a lone final lead as -lead)
  std::vector<int> match_;      // for each ［, the index of its matching ］, or -1
  std::vector<int> nextClose_;  // for each index, the next 》 at or after it, or -1
};
