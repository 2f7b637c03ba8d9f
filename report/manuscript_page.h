// The text of one file drawn on the sheets of a page format (20 x 20 manuscript paper unless
// another is named): a web page drawn as the analysis runs, its bytes going to a PageSink.
//
// The page is written character by character as the analysis reads each one,
// placed by the format's rules, so it holds no more than the cell being
// written: one section.sheet per L lines, one .line per line the text fills,
// each with C cells and then one "cell hang" per character hanging beyond
// them. Under the word-processor rules two half-width characters in a row
// share a cell, a "cell pair", and a half-width character alone (before a
// full-width one, or at the end of a line) is a "cell half", half a cell
// tall, so that every line is as long as its half cells. Characters become UTF-8 one by one; a
// space takes an empty cell, a control character shows as its control picture (U+2400 + code,
// U+2421 for 0x7F), and a code that is no character of code page 932 shows as 〓, the mark for a
// character that cannot be set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/papers.h"
#include "analysis/shift_jis_chars.h"
#include "measure/codec.h"

// Where the bytes of a manuscript page go: the command line gives a file of its own
// (cli/page_file.h), which keeps the page whole or not at all; the page's module one of its own
// in the browser's file system (web/page_sink.h).
class PageSink {
 public:
  virtual ~PageSink() = default;

  // Opens the place of the page at path; false, with Error() telling why, when it cannot.
  virtual bool Open(const std::string& path) = 0;

  // Appends length bytes of the page; after a failure nothing more is written, and Error() tells
  // why.
  virtual void Write(const char* text, size_t length) = 0;

  // Ends the page and puts it in place; false, with Error(), when it could not be.
  virtual bool Finish() = 0;

  // Removes what was written of the page: it would be partial.
  virtual void Discard() = 0;

  // Why the page could not be opened or written; "" when it could.
  virtual const std::string& Error() const = 0;
};

// Why a page stopped at its limit of --manuscript-limit: cut there when it was written directly
// (a stream, a FIFO, a device), else not written at all.
std::string PageLimitError(std::uint64_t limit, bool cut);

// One manuscript page being drawn into a PageSink.
class ManuscriptPage {
 public:
  // A page whose bytes go to sink.
  explicit ManuscriptPage(std::unique_ptr<PageSink> sink);
  ManuscriptPage(const ManuscriptPage&) = delete;
  ManuscriptPage& operator=(const ManuscriptPage&) = delete;
  // Discards a page still open, as Discard does.
  ~ManuscriptPage();

  // Opens the sink at path and begins the page for the text of input (shown by its file name) on
  // sheets of format; false, with Error() telling why, when it cannot be begun.
  bool Open(const std::string& path, const std::string& input, const Paper& format);

  // Puts the next character of the text (a Shift_JIS code) where the format's rules place it.
  void Character(int code);

  // Ends the last line and sheet and finishes the sink; false, with Error(), when writing failed.
  bool Finish();

  // Discards what the sink took of the page: the analysis did not end and the page would be
  // partial.
  void Discard();

  // Why the page could not be begun or written; "" when it could.
  const std::string& Error() const;

 private:
  void Write(const char* text, size_t length);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  // A literal, written without a string made of it: the page allocates nothing per character.
  template <size_t N>
  void Write(const char (&text)[N]) {
    Write(text, N - 1);
  }
  void CloseCell();
  void BeginLine();
  void EndLine();
  void BeginSheet();
  void EndSheet();
  void Text(int code);
  void WordProcessorCharacter(int code, CellPlacement placement);
  void WriteHeld();

  std::unique_ptr<PageSink> sink_;  // where the page's bytes go
  bool open_ = false;               // the sink is open and takes the page
  std::string name_;                // the input's file name, escaped for HTML
  std::string error_;               // why the page could not be begun
  IconvConverter toUtf8_;           // each character to UTF-8
  Paper format_;                    // the sheets' format
  PaperLayout layout_{format_};     // places each character on it
  bool wordProcessor_ = false;      // half-width characters share cells
  int foldAfter_ = 0;               // the sheet folds after this line; 0: no fold
  int heldCode_ = -1;               // a half-width character awaiting its partner
  std::int64_t sheet_ = 0;          // the number of the current sheet
  int linesOnSheet_ = 0;            // lines begun on the current sheet
  int cells_ = 0;          // cells begun on the current line (half cells under the word processor)
  bool cellOpen_ = false;  // a cell element is open for more digits
};

// An AnalysisObserver::onCharacter that puts each character on the ManuscriptPage in context,
// which places it by its own format.
void PutOnManuscriptPage(void* context, int code, CellPlacement placement);
