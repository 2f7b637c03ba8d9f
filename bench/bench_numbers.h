// Numbers and lines as the benchmarks print them: in "C" style whatever the locale, through
// to_chars.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// value with exactly decimals digits after the point ("%.*f").
inline std::string Fixed(double value, int decimals) {
  char text[64];
  const char* end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  return std::string(text, static_cast<std::size_t>(end - text));
}

// value in decimal ("%d").
inline std::string Int(std::int64_t value) {
  char text[24];
  const char* end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, static_cast<std::size_t>(end - text));
}

// Prints line and a line end to standard output.
inline void Print(const std::string& line) { std::fputs((line + "\n").c_str(), stdout); }
