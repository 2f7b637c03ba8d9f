#include "web/cp932.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "measure/codec.h"

namespace {

#include "cp932_tables.inc"

constexpr std::uint16_t kNoCode = 0xFFFF;
constexpr std::uint16_t kNoBytes = 0xFFFE;
constexpr std::uint32_t kNotOne = 0xFFFFFFFF;
constexpr std::uint32_t kLeadByte = 0xFFFFFFFE;

// The two converters; a converter is the address of its kind.
enum Kind { kToUtf8, kFromWide, kFromUtf8 };
Kind converters[3] = {kToUtf8, kFromWide, kFromUtf8};

// Writes c as UTF-8 into out; its length.
int PutUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | c >> 6);
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | c >> 12);
    out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | c >> 18);
  out[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

std::size_t Fail(int error) {
  errno = error;
  return static_cast<std::size_t>(-1);
}

std::size_t ToUtf8(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
  while (*inLeft > 0) {
    const Cp932Decoded d = Cp932Decode(reinterpret_cast<const unsigned char*>(*in), *inLeft);
    if (d.length == 0) return Fail(EILSEQ);
    if (d.length < 0) return Fail(EINVAL);
    char bytes[4];
    const int n = PutUtf8(d.c, bytes);
    if (static_cast<std::size_t>(n) > *outLeft) return Fail(E2BIG);
    std::memcpy(*out, bytes, static_cast<std::size_t>(n));
    *out += n;
    *outLeft -= static_cast<std::size_t>(n);
    *in += d.length;
    *inLeft -= static_cast<std::size_t>(d.length);
  }
  return 0;
}

std::size_t FromWide(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
  const auto* from = reinterpret_cast<const unsigned char*>(*in);
  auto* to = reinterpret_cast<unsigned char*>(*out);
  const unsigned char* const fromEnd = from + *inLeft / sizeof(wchar_t) * sizeof(wchar_t);
  unsigned char* const toEnd = to + *outLeft;
  int error = 0;
  while (from != fromEnd) {
    // As glibc: a character is looked at only with room for one byte, even one that writes none.
    if (to == toEnd) {
      error = E2BIG;
      break;
    }
    wchar_t w;
    std::memcpy(&w, from, sizeof w);
    const int code = Cp932Encode(static_cast<char32_t>(w));
    if (code >= 0x100) {
      if (toEnd - to < 2) {
        error = E2BIG;
        break;
      }
      to[0] = static_cast<unsigned char>(code >> 8);
      to[1] = static_cast<unsigned char>(code & 0xFF);
      to += 2;
    } else if (code >= 0) {
      *to++ = static_cast<unsigned char>(code);
    } else if (code == kCp932Unmappable) {
      error = EILSEQ;
      break;
    }
    from += sizeof w;
  }
  *inLeft -= static_cast<std::size_t>(from - reinterpret_cast<const unsigned char*>(*in));
  *outLeft = static_cast<std::size_t>(toEnd - to);
  *in = reinterpret_cast<char*>(const_cast<unsigned char*>(from));
  *out = reinterpret_cast<char*>(to);
  if (error == 0 && *inLeft > 0) error = EINVAL;  // a cut character at the end
  return error == 0 ? 0 : Fail(error);
}

std::size_t FromUtf8(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
  while (*inLeft > 0) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(*in);
    const Utf8Sequence s = ReadUtf8(bytes, *inLeft);
    if (s.kind == Utf8Kind::Invalid) {
      // glibc takes a sequence that the input ends too soon for as cut when the bytes it has
      // after the lead are continuation bytes, whatever their range.
      // It reads the old forms beyond U+10FFFF (F4 90 to FD) as characters, which have no code
      // and are looked at only with room for a byte, as any character.
      const std::size_t old = bytes[0] >= 0xFC ? 6 : bytes[0] >= 0xF8 ? 5 : 4;
      bool whole = bytes[0] >= 0xF4 && bytes[0] <= 0xFD && *inLeft >= old;
      for (std::size_t i = 1; whole && i < old; ++i) whole = (bytes[i] & 0xC0) == 0x80;
      if (whole && *outLeft == 0) return Fail(E2BIG);
      const std::size_t length = bytes[0] >= 0xF0 ? old : bytes[0] >= 0xE0 ? 3 : 2;
      bool cut = bytes[0] >= 0xC2 && bytes[0] <= 0xFD && *inLeft < length;
      for (std::size_t i = 1; cut && i < *inLeft; ++i) cut = (bytes[i] & 0xC0) == 0x80;
      return Fail(cut ? EINVAL : EILSEQ);
    }
    if (s.kind == Utf8Kind::Cut) return Fail(EINVAL);
    // As glibc (and FromWide): a character is converted only with room for one byte.
    if (*outLeft == 0) return Fail(E2BIG);
    const int code = Cp932Encode(s.codePoint);
    if (code == kCp932Unmappable) return Fail(EILSEQ);
    const std::size_t n = code == kCp932NoBytes ? 0 : code < 0x100 ? 1 : 2;
    if (n > *outLeft) return Fail(E2BIG);
    if (n == 1) (*out)[0] = static_cast<char>(code);
    if (n == 2) {
      (*out)[0] = static_cast<char>(code >> 8);
      (*out)[1] = static_cast<char>(code & 0xFF);
    }
    *out += n;
    *outLeft -= n;
    *in += s.length;
    *inLeft -= static_cast<std::size_t>(s.length);
  }
  return 0;
}

}  // namespace

int Cp932Encode(char32_t c) {
  int page = -1;
  if (c < 0x10000) {
    page = kEncodePageIndex[c >> 8];
  } else if (c >> 8 == 0xE0000 >> 8) {
    page = kEncodeTagPage;
  }
  if (page < 0) return kCp932Unmappable;
  const std::uint16_t code = kEncodePages[page][c & 0xFF];
  if (code == kNoCode) return kCp932Unmappable;
  if (code == kNoBytes) return kCp932NoBytes;
  return code;
}

Cp932Decoded Cp932Decode(const unsigned char* bytes, std::size_t size) {
  const std::uint32_t single = kDecodeSingle[bytes[0]];
  if (single == kNotOne) return {0, 0};
  if (single != kLeadByte) return {1, static_cast<char32_t>(single)};
  if (size < 2) return {-1, 0};
  const std::uint16_t c = kDecodePairs[kDecodeLeadRow[bytes[0]]][bytes[1]];
  if (c == 0xFFFF) return {0, 0};
  return {2, c};
}

namespace web_iconv {

void* Open(const char* to, const char* from) {
  if (std::strcmp(to, "UTF-8") == 0 && std::strcmp(from, "CP932") == 0) {
    return &converters[kToUtf8];
  }
  if (std::strcmp(to, "CP932") == 0 && std::strcmp(from, "WCHAR_T") == 0) {
    return &converters[kFromWide];
  }
  if (std::strcmp(to, "CP932") == 0 && std::strcmp(from, "UTF-8") == 0) {
    return &converters[kFromUtf8];
  }
  errno = EINVAL;
  return nullptr;
}

std::size_t Convert(void* cd, char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
  if (in == nullptr || *in == nullptr) return 0;  // a reset: the conversions keep no state
  switch (*static_cast<Kind*>(cd)) {
    case kToUtf8:
      return ToUtf8(in, inLeft, out, outLeft);
    case kFromWide:
      return FromWide(in, inLeft, out, outLeft);
    case kFromUtf8:
      break;
  }
  return FromUtf8(in, inLeft, out, outLeft);
}

void Close(void* /*cd*/) {}

}  // namespace web_iconv
