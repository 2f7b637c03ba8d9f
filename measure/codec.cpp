#include "measure/codec.h"

#include <cerrno>
#include <vector>

namespace {

// The value of an iconv_t that holds no converter, as iconv_open fails with.
// NOLINTNEXTLINE(performance-no-int-to-ptr): (iconv_t)-1 is the documented failure value.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// What an ill-formed sequence becomes among wide characters: no character, so that the
// conversion refuses it and it becomes 〓 like a character without a Shift_JIS form.
constexpr char32_t kNoChar = 0x110000;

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

bool InputEncodingNamed(const std::string& name, InputEncoding& encoding) {
  if (name == "auto") {
    encoding = InputEncoding::Auto;
  } else if (name == "sjis" || name == "shift_jis" || name == "cp932") {
    encoding = InputEncoding::ShiftJis;
  } else if (name == "utf-8" || name == "utf8") {
    encoding = InputEncoding::Utf8;
  } else if (name == "utf-16le") {
    encoding = InputEncoding::Utf16Le;
  } else if (name == "utf-16be") {
    encoding = InputEncoding::Utf16Be;
  } else {
    return false;
  }
  return true;
}

const char* EncodingName(InputEncoding encoding) {
  switch (encoding) {
    case InputEncoding::Utf8:
      return "utf-8";
    case InputEncoding::Utf16Le:
      return "utf-16le";
    case InputEncoding::Utf16Be:
      return "utf-16be";
    case InputEncoding::Auto:
    case InputEncoding::ShiftJis:
      break;
  }
  return "shift_jis";
}

IconvConverter::IconvConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
  if (!IsOpen()) openError_ = errno != 0 ? errno : EINVAL;
}

IconvConverter::IconvConverter(IconvConverter&& other) noexcept
    : cd_(other.cd_), openError_(other.openError_) {
  other.cd_ = kNoConverter;
}

IconvConverter& IconvConverter::operator=(IconvConverter&& other) noexcept {
  if (this != &other) {
    Close();
    cd_ = other.cd_;
    openError_ = other.openError_;
    other.cd_ = kNoConverter;
  }
  return *this;
}

IconvConverter::~IconvConverter() { Close(); }

bool IconvConverter::IsOpen() const { return cd_ != kNoConverter; }

int IconvConverter::Convert(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
  if (!IsOpen()) return EBADF;
  return iconv(cd_, in, inLeft, out, outLeft) == static_cast<std::size_t>(-1) ? errno : 0;
}

void IconvConverter::Reset() {
  if (IsOpen()) iconv(cd_, nullptr, nullptr, nullptr, nullptr);
}

void IconvConverter::Close() {
  if (IsOpen()) iconv_close(cd_);
  cd_ = kNoConverter;
}

namespace {

// All of in[0..inLeft) converted: each unit of step bytes that the converter refuses (no
// character, or none in the target) becomes replacement, and the conversion goes on after it.
std::string ConvertAll(IconvConverter& converter, char* in, std::size_t inLeft, std::size_t step,
                       const char* replacement) {
  std::string out;
  char chunk[256];
  while (inLeft > 0) {
    char* outPtr = chunk;
    std::size_t outLeft = sizeof chunk;
    const int refusal = converter.Convert(&in, &inLeft, &outPtr, &outLeft);
    out.append(chunk, static_cast<std::size_t>(outPtr - chunk));
    if (refusal != 0 && refusal != E2BIG) {
      out += replacement;
      in += step;
      inLeft -= step;
      converter.Reset();
    }
  }
  return out;
}

}  // namespace

std::string ShiftJisToUtf8(const std::string& text) {
  IconvConverter converter("UTF-8", "CP932");
  if (!converter.IsOpen()) return text;
  // An invalid or cut-off sequence: one byte replaced, the conversion going on after it.
  return ConvertAll(converter, const_cast<char*>(text.data()), text.size(), 1, "\xEF\xBF\xBD");
}

std::string Utf8ToShiftJis(const std::string& text) {
  // Decoded here and converted from wide characters: glibc's UTF-8 step would decode all the
  // rest of the text again after every character that has no Shift_JIS form.
  std::vector<wchar_t> chars;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence s = ReadUtf8(bytes + i, text.size() - i);
    chars.push_back(static_cast<wchar_t>(s.kind == Utf8Kind::Valid ? s.codePoint : kNoChar));
    i += static_cast<std::size_t>(s.length);
  }
  IconvConverter converter("CP932", "WCHAR_T");
  if (!converter.IsOpen()) return text;
  // No Shift_JIS form, or ill formed: 〓 in its place.
  return ConvertAll(converter, reinterpret_cast<char*>(chars.data()),
                    chars.size() * sizeof(wchar_t), sizeof(wchar_t), "\x81\xAC");
}

std::size_t Utf8Width(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence s = ReadUtf8(bytes + i, text.size() - i);
    const char32_t cp = s.codePoint;
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6);
    width += wide ? 2 : 1;
    i += static_cast<std::size_t>(s.length);
  }
  return width;
}
