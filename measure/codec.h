// The command line's encodings in one place: their names, the iconv converters, the Shift_JIS and
// UTF-8 conversions, the strict UTF-8 reader, and the width of a UTF-8 text on a terminal.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>

// How the bytes of an input are read: detected, or as named by --from.
enum class InputEncoding { Auto, ShiftJis, Utf8, Utf16Le, Utf16Be };

// The input encoding that name (auto, sjis, shift_jis, cp932, utf-8, utf8, utf-16le, utf-16be)
// stands for; false for none.
bool InputEncodingNamed(const std::string& name, InputEncoding& encoding);

// The name of an encoding as JSON gives it: "shift_jis", "utf-8", "utf-16le" or "utf-16be".
const char* EncodingName(InputEncoding encoding);

// An iconv converter from one encoding to another, closed when it goes; none open by default.
class IconvConverter {
 public:
  IconvConverter() = default;
  // Opens the converter to the encoding to from the encoding from, as iconv_open names them.
  IconvConverter(const char* to, const char* from);
  IconvConverter(IconvConverter&& other) noexcept;
  IconvConverter& operator=(IconvConverter&& other) noexcept;
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;
  ~IconvConverter();

  // Whether a converter is open.
  bool IsOpen() const;

  // Why the converter could not be opened (errno); 0 when it is open or none was asked for.
  int OpenError() const { return openError_; }

  // Converts as iconv(3) does, what fits: 0 when all was converted, else the errno where it
  // stopped (EILSEQ, EINVAL for a cut sequence, E2BIG when out is full).
  int Convert(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft);

  // Back to the initial state, after a sequence that was refused.
  void Reset();

 private:
  void Close();

  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr): iconv's none
  int openError_ = 0;                           // why iconv_open failed
};

// Code page 932 text converted to UTF-8; each byte that is no character, or part of one cut
// off, becomes U+FFFD. Without a converter the bytes as they are.
std::string ShiftJisToUtf8(const std::string& text);

// UTF-8 text converted to code page 932, each character without a Shift_JIS form and each
// ill-formed sequence as 〓 (81 AC). Without a converter the bytes as they are.
std::string Utf8ToShiftJis(const std::string& text);

// What one UTF-8 sequence at the start of some bytes turned out to be.
enum class Utf8Kind {
  Valid,    // a whole, well-formed sequence
  Invalid,  // an ill-formed part, to be replaced as one character
  Cut,      // the bytes end inside a sequence that is well formed so far
};

// One sequence read from the start of some bytes.
struct Utf8Sequence {
  Utf8Kind kind;       // what the bytes hold
  int length;          // the bytes it takes: the sequence, the ill-formed part, or all of a cut one
  char32_t codePoint;  // the character, for a Valid sequence; else 0
};

// Reads the sequence at text[0] from the size bytes there (size at least 1), strictly: no
// overlong forms, no surrogates, nothing beyond U+10FFFF. An ill-formed part is as long as the
// longest start of a well-formed sequence it holds, at least one byte.
Utf8Sequence ReadUtf8(const unsigned char* text, std::size_t size);

// Whether the bytes of text are well-formed UTF-8 throughout.
bool IsUtf8(const std::string& text);

// The columns a UTF-8 text takes on a terminal: two for each East Asian wide and full-width
// character, one for any other (the ambiguous ones, such as ×, as narrow) and for each
// ill-formed part.
std::size_t Utf8Width(const std::string& text);
