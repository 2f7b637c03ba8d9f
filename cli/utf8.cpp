#include "cli/utf8.h"

namespace {

// The sequence length that lead announces and the range its second byte must lie in; length 0
// for a byte that cannot start a sequence (a continuation byte, C0, C1, F5 to FF).
struct Lead {
  int length;
  unsigned char low;   // the second byte's least value
  unsigned char high;  // and its greatest
};

Lead LeadOf(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};  // no overlong three-byte forms
  if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};  // no overlong four-byte forms
  if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing beyond U+10FFFF
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

}  // namespace

Utf8Sequence ReadUtf8(const unsigned char* text, std::size_t size) {
  const unsigned char first = text[0];
  if (first < 0x80) return {Utf8Kind::Valid, 1, first};
  const Lead lead = LeadOf(first);
  if (lead.length == 0) return {Utf8Kind::Invalid, 1, 0};

  char32_t codePoint = first & (0x7F >> lead.length);
  for (int i = 1; i < lead.length; ++i) {
    if (static_cast<std::size_t>(i) >= size) return {Utf8Kind::Cut, i, 0};
    const unsigned char b = text[i];
    const unsigned char low = i == 1 ? lead.low : 0x80;
    const unsigned char high = i == 1 ? lead.high : 0xBF;
    if (b < low || b > high) return {Utf8Kind::Invalid, i, 0};
    codePoint = (codePoint << 6) | (b & 0x3F);
  }
  return {Utf8Kind::Valid, lead.length, codePoint};
}

bool IsUtf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence s = ReadUtf8(bytes + i, text.size() - i);
    if (s.kind != Utf8Kind::Valid) return false;
    i += static_cast<std::size_t>(s.length);
  }
  return true;
}
