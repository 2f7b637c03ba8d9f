#include "tests/shift_jis.h"

namespace {

bool IsTrail(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// The length of the well-formed UTF-8 character that starts at text[at], or 1
// for an ASCII byte and for a byte that starts none.
size_t CharLength(const std::string& text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (at + length > text.size()) return 1;
  for (size_t i = 1; i < length; ++i) {
    if (!IsTrail(static_cast<unsigned char>(text[at + i]))) return 1;
  }
  return length;
}

}  // namespace

std::string ShiftJis(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const size_t length = CharLength(utf8, i);
    out += length == 1 ? utf8.substr(i, 1) : CodePage932Char(utf8.substr(i, length));
    i += length;
  }
  return out;
}
