// UTF-8 read strictly: no overlong forms, no surrogates, nothing beyond U+10FFFF.
#pragma once

#include <cstddef>
#include <string>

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

// Reads the sequence at text[0] from the size bytes there (size at least 1). An ill-formed
// part is as long as the longest start of a well-formed sequence it holds, at least one byte.
Utf8Sequence ReadUtf8(const unsigned char* text, std::size_t size);

// Whether the bytes of text are well-formed UTF-8 throughout.
bool IsUtf8(const std::string& text);
