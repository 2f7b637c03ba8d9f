// The text of one file drawn on the sheets of a page format (20 x 20 manuscript paper unless
// another is named): a web page written as the analysis runs.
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
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/manuscript_formats.h"
#include "analysis/shift_jis_chars.h"
#include "cli/codec.h"

// One manuscript page being written to a file.
class ManuscriptPage {
 public:
  ManuscriptPage() = default;
  ManuscriptPage(const ManuscriptPage&) = delete;
  ManuscriptPage& operator=(const ManuscriptPage&) = delete;
  // Closes a page still open and removes it, as Discard does.
  ~ManuscriptPage();

  // Bounds the page to bytes: one that would pass them is not written (a page written directly
  // stops there, cut off), and Finish fails telling the limit.
  void SetLimit(std::uint64_t bytes) { limit_ = bytes; }

  // Creates the page at path for the text of input (shown by its file name) on sheets of format,
  // and begins the first line; false, with Error() telling why, when it cannot be created.
  bool Open(const std::string& path, const std::string& input, const ManuscriptFormat& format);

  // Puts the next character of the text (a Shift_JIS code) where the format's rules place it.
  void Character(int code);

  // Ends the last line and sheet and closes the page, putting it in place of the file at the path
  // (written beside it until then, so that it is there whole or not at all); false, with
  // Error(), when writing failed and the file at the path was left as it was.
  bool Finish();

  // Closes the page and removes what was written of it: the analysis did not end and the page
  // would be partial. A page written directly into a FIFO or device stays cut off.
  void Discard();

  // Why the page could not be created or written; "" when it could.
  const std::string& Error() const { return error_; }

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

  std::FILE* file_ = nullptr;  // the page, while it is written
  std::string target_;         // the file the page replaces at the end, its links followed
  std::string temporary_;      // the file written until then, beside it; "" when written directly
  std::string name_;           // the input's file name, escaped for HTML
  std::string error_;          // why the page failed
  bool direct_ = false;        // written straight into a stream, a FIFO or a device
  std::uint64_t limit_ = std::uint64_t{512} << 20;  // the most bytes the page may take
  std::uint64_t written_ = 0;                       // the bytes written so far
  IconvConverter toUtf8_;                           // each character to UTF-8
  ManuscriptFormat format_;                         // the sheets' format
  FormatLayout layout_{format_};                    // places each character on it
  bool wordProcessor_ = false;                      // half-width characters share cells
  int foldAfter_ = 0;                               // the sheet folds after this line; 0: no fold
  int heldCode_ = -1;                               // a half-width character awaiting its partner
  std::int64_t sheet_ = 0;                          // the number of the current sheet
  int linesOnSheet_ = 0;                            // lines begun on the current sheet
  int cells_ = 0;          // cells begun on the current line (half cells under the word processor)
  bool cellOpen_ = false;  // a cell element is open for more digits
};

// The standard stream (STDOUT_FILENO, STDERR_FILENO) that the page at path is, by name
// (/dev/stdout, /proc/self/fd/2) or as the same file; -1 when it is neither.
int PageStandardStream(const std::string& page);

// Whether writing the page would overwrite one of the inputs or standard input: the same file.
bool PageWouldOverwrite(const std::string& page, const std::vector<std::string>& inputs);

// An AnalysisObserver::onCharacter that puts each character on the ManuscriptPage in context,
// which places it by its own format.
void PutOnManuscriptPage(void* context, int code, CellPlacement placement);
