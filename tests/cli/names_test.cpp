/*
 * Checks the writing of file names for a terminal and for JSON, and the reading of UTF-8
 * sequences. Each test runs a table or a few literals through one function and compares exact
 * bytes. The tests share no state and can run in any order.
 */
#include "cli/names.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/utf8.h"
#include "tests/test_files.h"

namespace {

TEST(QuoteName, AsCoreutilsQuotesForATerminal) {
  struct Case {
    std::string name;
    const char* quoted;
    const char* shows;
  };
  // A control byte ends the single quotes, is written as an escape inside $'...', and the quotes
  // open again: a, ESC, b becomes 'a'$'\033''b'. A name that starts with such a byte therefore
  // begins with an empty ''.
  const Case cases[] = {
      {"plain.txt", "plain.txt", "nothing special: bare"},
      {"/tmp/a-b_c,d%e+f:g@h]i.txt", "/tmp/a-b_c,d%e+f:g@h]i.txt", "safe punctuation"},
      {"日本語.txt", "日本語.txt", "printable UTF-8 stays"},
      {"-", "-", "standard input"},
      {"", "''", "empty"},
      {"a b", "'a b'", "a blank"},
      {"a=b", "'a=b'", "a shell character"},
      {"a\\b", "'a\\b'", "a backslash"},
      {"it's", "\"it's\"", "a single quote alone: double quotes"},
      {"a\"b'", "'a\"b'\\'''", "a single quote with a double one"},
      {"a{b'", "'a{b'\\'''", "a brace inside does not fit double quotes"},
      {"#a", "'#a'", "# first"},
      {"a#", "a#", "# later"},
      {"~x", "'~x'", "~ first"},
      {"{", "'{'", "a brace alone"},
      {"{a", "{a", "a brace with more"},
      {"a\033b", "'a'$'\\033''b'", "ESC"},
      {"\033", "''$'\\033'", "ESC alone"},
      {"a\033]0;owned\007b.txt", "'a'$'\\033'']0;owned'$'\\a''b.txt'", "a title sequence"},
      {"a\nb", "'a'$'\\n''b'", "a line end"},
      {"tab\there", "'tab'$'\\t''here'", "a tab"},
      {"a\x7f"
       "b",
       "'a'$'\\177''b'", "DEL"},
      {"\xC2\x9B"
       "31m",
       "''$'\\302\\233''31m'", "C1 CSI, byte by byte"},
      {"\xE9t\xE9", "''$'\\351''t'$'\\351'", "bytes that are not UTF-8"},
      {"\x82\xA0.txt", "''$'\\202\\240''.txt'", "a Shift_JIS name"},
      {"\033'", "''$'\\033'\\'''", "ESC then a single quote"},
      {"'a\033'", "''\\''a'$'\\033'\\'''", "single quotes around ESC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteName(c.name), c.quoted) << c.shows;
    // Holds for whatever the table expects: even a wrong entry above could not let a raw control
    // byte through.
    EXPECT_EQ(QuoteName(c.name).find_first_of("\x1b\a\n\t\x7f"), std::string::npos) << c.shows;
  }
}

TEST(Base64, StandardAlphabetWithPadding) {
  EXPECT_EQ(Base64(""), "");
  EXPECT_EQ(Base64("f"), "Zg==");
  EXPECT_EQ(Base64("fo"), "Zm8=");
  EXPECT_EQ(Base64("foo"), "Zm9v");
  EXPECT_EQ(Base64("\x82\xA0.txt"), "gqAudHh0");
  // FB FF BF splits into the six-bit values 62, 63, 62, 63, the last two characters of the
  // alphabet.
  EXPECT_EQ(Base64(Hex("FB FF BF")), "+/+/");
}

TEST(EscapeC1InJson, OnlyTheC1Controls) {
  // C2 80 and C2 9F are the ends of the range. C2 A0 lies just past it, and the 81 and 82 in E3 81
  // 82 are trail bytes, so both stay.
  EXPECT_EQ(EscapeC1InJson("{\"file\":\"\xC2\x9B"
                           "31m\xC2\x80\xC2\x9F\xC2\xA0\xE3\x81\x82\"}"),
            "{\"file\":\"\\u009b31m\\u0080\\u009f\xC2\xA0\xE3\x81\x82\"}");
}

TEST(Utf8, WellFormedAndItsMaximalParts) {
  struct Case {
    const char* hex;
    Utf8Kind kind;
    int length;
    char32_t codePoint;
  };
  // For an invalid sequence, length is how many bytes to pass over. E0 80 gives 1, as 80 cannot
  // follow E0. E3 81 41 gives 2, and 41 is then read afresh. Cut means that the bytes fit so far
  // but the input ends.
  const Case cases[] = {
      {"41", Utf8Kind::Valid, 1, 0x41},
      {"C2 80", Utf8Kind::Valid, 2, 0x80},
      {"E3 81 82", Utf8Kind::Valid, 3, 0x3042},
      {"F0 A0 AE B7", Utf8Kind::Valid, 4, 0x20BB7},
      {"F4 8F BF BF", Utf8Kind::Valid, 4, 0x10FFFF},
      {"C0 AF", Utf8Kind::Invalid, 1, 0},  // overlong
      {"E0 80 80", Utf8Kind::Invalid, 1, 0},
      {"ED A0 80", Utf8Kind::Invalid, 1, 0},  // a surrogate
      {"F4 90 80 80", Utf8Kind::Invalid, 1, 0},
      {"F5 80", Utf8Kind::Invalid, 1, 0},
      {"80", Utf8Kind::Invalid, 1, 0},
      {"E3 81 41", Utf8Kind::Invalid, 2, 0},  // a maximal part of two bytes
      {"E3 81", Utf8Kind::Cut, 2, 0},
      {"F0 A0", Utf8Kind::Cut, 2, 0},
  };
  for (const Case& c : cases) {
    const std::string bytes = Hex(c.hex);
    const Utf8Sequence s =
        ReadUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EXPECT_EQ(s.kind, c.kind) << c.hex;
    EXPECT_EQ(s.length, c.length) << c.hex;
    EXPECT_EQ(s.codePoint, c.codePoint) << c.hex;
  }
  EXPECT_TRUE(IsUtf8("abc 日本"));
  EXPECT_FALSE(IsUtf8("\x82\xA0"));
}

}  // namespace
