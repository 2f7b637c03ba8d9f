#include "report/numbers.h"

#include <charconv>

std::string Number(std::int64_t value) {
  char text[24];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string Fixed2(double value) {
  char text[400];  // room for any double; no ratio of 64-bit counts comes near
  return std::string(
      text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr);
}

std::string Fixed2Json(double value) {
  std::string text = Fixed2(value);
  // Two decimals are at most fifteen digits for any value a reading takes, so the number they
  // stand for is read back as the same text without its trailing zeros.
  while (text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return text;
}
