// What the naive references of the tests and the fuzz target share: a mark that leaves their code
// out of the fuzz target's coverage, and two tests of a character code.
#pragma once

#include <initializer_list>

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
