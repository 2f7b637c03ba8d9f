// What the naive references of the tests and the fuzz target share: a mark that leaves their code
// out of the fuzz target's coverage, two tests of a character code, and the text's characters
// with their places, read by the reader's rules.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The fuzz target's coverage is that of the code under test: a reference, which it runs on every
// input too, is left out of it, and so out of the compares that the fuzzer traces.
#if defined(__clang__)
#define VELTOMA_NOT_COVERED __attribute__((no_sanitize("coverage")))
#else
#define VELTOMA_NOT_COVERED
#endif

// Whether c is one of codes.
VELTOMA_NOT_COVERED inline bool In(int c, std::initializer_list<int> codes) {
  // A plain loop, not std::any_of: a function template's copy would not be left out.
  for (const int code : codes) {  // NOLINT(readability-use-anyofallof)
    if (c == code) return true;
  }
  return false;
}

// Whether c lies in low–high, both included.
VELTOMA_NOT_COVERED inline bool Between(int c, int low, int high) { return low <= c && c <= high; }

// One character of a text: its code (a pair as lead * 256 + trail, -1 for a missing trail) and
// its line and column, each from 1.
struct ReferenceChar {
  int code;             // the byte, or the pair's two bytes
  std::int64_t line;    // 1 + the line breaks before it
  std::int64_t column;  // 1 + the characters before it on its line
};

// The characters of fileBytes as the reader forms them: 0x0D left out, the text ending at the
// first 0x1A, a lead byte pairing with the next byte.
VELTOMA_NOT_COVERED inline std::vector<ReferenceChar> ReferenceChars(const std::string& fileBytes) {
  std::vector<int> bytes;
  for (const char ch : fileBytes) {
    const int b = static_cast<unsigned char>(ch);
    if (b == 0x1A) break;
    if (b != 0x0D) bytes.push_back(b);
  }
  std::vector<ReferenceChar> text;
  std::int64_t line = 1;
  std::int64_t column = 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    int c = bytes[i];
    if (Between(c, 0x80, 0x9F) || Between(c, 0xE0, 0xFF)) {
      ++i;
      c = c * 256 + (i < bytes.size() ? bytes[i] : -1);
    }
    text.push_back(ReferenceChar{c, line, column});
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return text;
}
