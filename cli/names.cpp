#include "cli/names.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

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

// The Shift_JIS form of c, written over form; false when c has none. Names are converted one
// character at a time, with a converter of each thread's own.
bool ShiftJisForm(char32_t c, std::string& form) {
  thread_local IconvConverter toShiftJis("CP932", "WCHAR_T");
  if (!toShiftJis.IsOpen()) return false;
  auto wide = static_cast<wchar_t>(c);
  char bytes[8];
  char* in = reinterpret_cast<char*>(&wide);
  std::size_t inLeft = sizeof wide;
  char* out = bytes;
  std::size_t outLeft = sizeof bytes;
  const bool converted = toShiftJis.Convert(&in, &inLeft, &out, &outLeft) == 0;
  toShiftJis.Reset();
  if (!converted) return false;
  form.assign(bytes, static_cast<std::size_t>(out - bytes));
  return true;
}

// One character of a name as it is shown.
struct ShownChar {
  std::size_t at;      // its first byte in the name
  std::size_t length;  // its bytes in the name
  char32_t c;          // the character, for one that is shown
  bool escaped;        // shown as $'...' escapes of its bytes in the name
  std::string form;    // its bytes as shown, in the table's encoding, when not escaped
};

// The characters of name as a table in encoding shows them.
std::vector<ShownChar> CharsOf(const std::string& name, TableEncoding encoding) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  std::vector<ShownChar> chars;
  for (std::size_t i = 0; i < name.size();) {
    const Utf8Sequence s = ReadUtf8(bytes + i, name.size() - i);
    const auto length = static_cast<std::size_t>(s.length);
    ShownChar shown{i, length, s.codePoint, false, name.substr(i, length)};
    shown.escaped = s.kind != Utf8Kind::Valid || IsUnshownCharacter(s.codePoint);
    if (!shown.escaped && encoding == TableEncoding::ShiftJis && s.codePoint >= 0x80) {
      shown.escaped = !ShiftJisForm(s.codePoint, shown.form);
    }
    chars.push_back(std::move(shown));
    i += length;
  }
  return chars;
}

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

// The quoted form of a name that holds characters to escape: single quotes, left for a $'...'
// stretch of escapes wherever such characters stand.
std::string QuoteWithEscapes(const std::string& name, const std::vector<ShownChar>& chars) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  std::string quoted = "'";
  bool inEscapes = false;  // within $'...'
  for (const ShownChar& shown : chars) {
    if (shown.escaped) {
      if (!inEscapes) quoted += "'$'";
      inEscapes = true;
      for (std::size_t k = 0; k < shown.length; ++k) quoted += EscapeByte(bytes[shown.at + k]);
    } else if (shown.c == '\'') {
      quoted += "'\\''";
      inEscapes = false;
    } else {
      if (inEscapes) quoted += "''";  // ends $'...' and opens a plain quote again
      inEscapes = false;
      quoted += shown.form;
    }
  }
  return quoted + "'";
}

}  // namespace

bool IsUnshownCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string QuoteName(const std::string& name) { return QuoteName(name, TableEncoding::Utf8); }

std::string QuoteName(const std::string& name, TableEncoding encoding) {
  if (name.empty()) return "''";
  const std::vector<ShownChar> chars = CharsOf(name, encoding);
  bool needsQuotes = false;
  bool fitsDouble = true;
  bool singleQuote = false;
  for (const ShownChar& shown : chars) {
    if (shown.escaped) return QuoteWithEscapes(name, chars);
    CharQuoting q = QuotingOf(shown.c, shown.at, name.size());
    // A trail byte of a Shift_JIS pair reads as the ASCII character of its value.
    for (std::size_t k = 1; shown.c >= 0x80 && k < shown.form.size(); ++k) {
      const auto b = static_cast<unsigned char>(shown.form[k]);
      if (b >= 0x80) continue;
      const CharQuoting trail = QuotingOf(b, shown.at + k, name.size());
      q = {q.needsQuotes || trail.needsQuotes, q.fitsDouble && trail.fitsDouble};
    }
    needsQuotes = needsQuotes || q.needsQuotes;
    fitsDouble = fitsDouble && q.fitsDouble;
    singleQuote = singleQuote || shown.c == '\'';
  }
  std::string shownName;
  for (const ShownChar& shown : chars) shownName += shown.form;
  if (!needsQuotes) return shownName;
  if (singleQuote && fitsDouble) return "\"" + shownName + "\"";
  std::string quoted = "'";
  for (const ShownChar& shown : chars) quoted += shown.c == '\'' ? "'\\''" : shown.form;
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
