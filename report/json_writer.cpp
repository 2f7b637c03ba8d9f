/*
 * Writes JSON straight into a string, with no tree in between. Each key or value first calls
 * Separate, which puts in the comma; begun_ holds one flag per open object or list, true once it
 * has an entry. The caller has to pair every Begin with its End and put a Key before each member's
 * value, as nothing here checks it.
 */
#include "report/json_writer.h"

#include <charconv>

#include "measure/codec.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

// \u00XX for the control character c.
void AppendControl(unsigned c, std::string& out) {
  // Two hex digits are enough, as the callers pass only values below 0x100: 0x1B gives 1 and b.
  out += "\\u00";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

}  // namespace

void AppendJsonString(std::string_view text, std::string& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = bytes[i];
    if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\') {  // the common case, one byte
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (b < 0x80) {
      switch (b) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\r':
          out += "\\r";
          break;
        default:
          AppendControl(b, out);
      }
      ++i;
      continue;
    }
    const Utf8Sequence s = ReadUtf8(bytes + i, text.size() - i);
    if (s.kind != Utf8Kind::Valid) {
      out += "\xEF\xBF\xBD";
    } else if (s.codePoint >= 0x80 && s.codePoint <= 0x9F) {
      AppendControl(s.codePoint, out);
    } else {
      out.append(text.data() + i, static_cast<std::size_t>(s.length));
    }
    // Also steps over an invalid sequence, so length has to be at least 1 there too, or the loop
    // would not end.
    i += static_cast<std::size_t>(s.length);
  }
}

void JsonWriter::Separate() {
  // The value after a key needs no comma: Key has already placed one where it was due and set the
  // flag of the object.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!begun_.empty()) {
    if (begun_.back()) out_ += ',';
    begun_.back() = true;
  }
}

void JsonWriter::BeginObject() {
  Separate();
  out_ += '{';
  begun_.push_back(false);
}

void JsonWriter::EndObject() {
  out_ += '}';
  begun_.pop_back();
}

void JsonWriter::BeginList() {
  Separate();
  out_ += '[';
  begun_.push_back(false);
}

void JsonWriter::EndList() {
  out_ += ']';
  begun_.pop_back();
}

void JsonWriter::Key(std::string_view key) {
  Separate();
  out_ += '"';
  AppendJsonString(key, out_);
  out_ += "\":";
  afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
  Separate();
  out_ += '"';
  AppendJsonString(text, out_);
  out_ += '"';
}

void JsonWriter::Number(std::int64_t value) {
  Separate();
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room.
  char text[24];
  out_.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void JsonWriter::NumberText(std::string_view text) {
  Separate();
  // Goes out unescaped and unchecked, so text has to be a JSON number already.
  out_ += text;
}

void JsonWriter::Null() {
  Separate();
  out_ += "null";
}
