// JSON written as it goes: each object and list, key and value in the order the caller gives
// them, into one string, with nothing patched afterwards.
//
// Strings are written as UTF-8: the quotation mark and the backslash escaped, the C0 controls as
// \b \t \n \f \r or \u00XX, the C1 controls (U+0080 to U+009F), which a terminal could take for
// control sequences, as \u00XX, and each ill-formed part of the bytes as one U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Writes one JSON text at the end of a string.
class JsonWriter {
 public:
  // A writer that appends to out, which must outlive it.
  explicit JsonWriter(std::string& out) : out_(out) {}

  // Opens an object, as a value.
  void BeginObject();
  // Closes the object opened last.
  void EndObject();
  // Opens a list, as a value.
  void BeginList();
  // Closes the list opened last.
  void EndList();

  // The key of the next member of the object open.
  void Key(std::string_view key);

  // A string value.
  void String(std::string_view text);
  // A whole number.
  void Number(std::int64_t value);
  // A number already written as JSON (a decimal fraction, say).
  void NumberText(std::string_view text);
  // null.
  void Null();

  // Key(key) and then the value.
  void Member(std::string_view key, std::string_view text) {
    Key(key);
    String(text);
  }
  void Member(std::string_view key, const char* text) { Member(key, std::string_view(text)); }
  void Member(std::string_view key, std::int64_t value) {
    Key(key);
    Number(value);
  }

 private:
  // The comma before a value or key that follows another in its object or list.
  void Separate();

  std::string& out_;
  std::vector<bool> begun_;  // for each object and list open: whether it holds anything yet
  bool afterKey_ = false;    // a key was written and its value comes next
};

// text as the contents of a JSON string, without the quotation marks, appended to out.
void AppendJsonString(std::string_view text, std::string& out);
