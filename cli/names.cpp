#include "cli/names.h"

#include <cstdint>
#include <cstring>

#include "cli/codec.h"

namespace {

// How one printable character of a name bears on its quoting.
struct CharQuoting {
  bool needsQuotes;  // the name cannot be shown bare
  bool fitsDouble;   // the character means the same inside double quotes
};

CharQuoting QuotingOf(char32_t c, std::size_t at, std::size_t nameSize) {
  if (c >= 0x80) return {false, true};  // printable letters of other scripts
  if (c == ' ' || c == '\'') return {true, true};
  if (c == '#' || c == '~') return {at == 0, at == 0};  // a comment or a home folder when first
  if (c == '{' || c == '}') return {nameSize == 1, nameSize == 1};  // special when alone
  if (std::strchr("!\"$&()*;<=>?[\\^`|", static_cast<int>(c)) != nullptr) return {true, false};
  return {false, true};  // letters, digits and % + , - . / : @ ] _
}

// Whether a character is one that a terminal may act on rather than show.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The escape of one byte inside $'...'.
std::string EscapeByte(unsigned char b) {
  switch (b) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\v':
      return "\\v";
    default:
      break;
  }
  const char octal[] = {'\\', static_cast<char>('0' + (b >> 6)),
                        static_cast<char>('0' + ((b >> 3) & 7)), static_cast<char>('0' + (b & 7))};
  return std::string(octal, sizeof octal);
}

// The quoted form of a name that holds control characters or bytes that are not UTF-8: single
// quotes, left for a $'...' stretch of escapes wherever such bytes stand.
std::string QuoteWithEscapes(const std::string& name) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  std::string quoted = "'";
  bool inEscapes = false;  // within $'...'
  for (std::size_t i = 0; i < name.size();) {
    const Utf8Sequence s = ReadUtf8(bytes + i, name.size() - i);
    const auto length = static_cast<std::size_t>(s.length);
    if (s.kind != Utf8Kind::Valid || IsControl(s.codePoint)) {
      if (!inEscapes) quoted += "'$'";
      inEscapes = true;
      for (std::size_t k = 0; k < length; ++k) quoted += EscapeByte(bytes[i + k]);
    } else if (s.codePoint == '\'') {
      quoted += "'\\''";
      inEscapes = false;
    } else {
      if (inEscapes) quoted += "''";  // ends $'...' and opens a plain quote again
      inEscapes = false;
      quoted.append(name, i, length);
    }
    i += length;
  }
  return quoted + "'";
}

}  // namespace

std::string QuoteName(const std::string& name) {
  if (name.empty()) return "''";
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  bool needsQuotes = false;
  bool fitsDouble = true;
  bool singleQuote = false;
  for (std::size_t i = 0; i < name.size();) {
    const Utf8Sequence s = ReadUtf8(bytes + i, name.size() - i);
    if (s.kind != Utf8Kind::Valid || IsControl(s.codePoint)) return QuoteWithEscapes(name);
    const CharQuoting q = QuotingOf(s.codePoint, i, name.size());
    needsQuotes = needsQuotes || q.needsQuotes;
    fitsDouble = fitsDouble && q.fitsDouble;
    singleQuote = singleQuote || s.codePoint == '\'';
    i += static_cast<std::size_t>(s.length);
  }
  if (!needsQuotes) return name;
  if (singleQuote && fitsDouble) return "\"" + name + "\"";
  std::string quoted = "'";
  for (const char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return out;
}

std::string EscapeC1InJson(const std::string& json) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    const auto b = static_cast<unsigned char>(json[i]);
    const auto next = i + 1 < json.size() ? static_cast<unsigned char>(json[i + 1]) : 0;
    // In UTF-8, 0xC2 is always a lead byte; with 0x80 to 0x9F it is U+0080 to U+009F.
    if (b == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += "\\u00";
      out += kHex[next >> 4];
      out += kHex[next & 15];
      ++i;
    } else {
      out += json[i];
    }
  }
  return out;
}
