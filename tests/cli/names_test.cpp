/*
 * Pins down, byte for byte, how file names are made fit to print. QuoteName must give a form that
 * a shell reads back as the same name while control and direction characters show only as octal
 * escapes, first for UTF-8 output and then for Shift_JIS. Base64 is checked on names as raw bytes,
 * and EscapeC1InJson on JSON text that is already built. The functions are called with literal
 * inputs and share no state, so the tests can run in any order.
 */
#include "cli/names.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_files.h"

namespace {

TEST(QuoteName, AsCoreutilsQuotesForATerminal) {
  struct Case {
    std::string name;
    const char* quoted;
    const char* shows;
  };
  // An escape interrupts the single quotes: for a, ESC, b the first quote closes after a, $'\033'
  // stands alone, and a new quote opens for b. A name that starts with an escape therefore begins
  // with an empty pair of quotes.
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
      {"a\u202Eb", "'a'$'\\342\\200\\256''b'", "RIGHT-TO-LEFT OVERRIDE"},
      {"\u200F\u200E\u2066\u2069",
       "''$'\\342\\200\\217\\342\\200\\216\\342\\201\\246\\342\\201\\251'",
       "direction marks and isolates"},
      {"a\u061Cb", "'a'$'\\330\\234''b'", "ARABIC LETTER MARK"},
      {"a\u2028b\u2029", "'a'$'\\342\\200\\250''b'$'\\342\\200\\251'",
       "line and paragraph separators"},
      {"a\u202Fb\u2065", "a\u202Fb\u2065", "their neighbours are shown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteName(c.name), c.quoted) << c.shows;
    // Checked apart from the expected text, so a raw control character would fail even if it had
    // slipped into a row's expectation as well.
    EXPECT_EQ(QuoteName(c.name).find_first_of("\x1b\a\n\t\x7f"), std::string::npos) << c.shows;
  }
}

TEST(QuoteName, InShiftJisWhatHasNoFormIsEscaped) {
  struct Case {
    std::string name;
    std::string quoted;  // Shift_JIS bytes
    const char* shows;
  };
  // 27 is the single quote. The katakana ソ is 83 5C, and 5C alone is a backslash, so the name is
  // quoted although it has no special character in UTF-8. The letter é is C3 A9 in UTF-8, hence
  // \303\251 in octal.
  const Case cases[] = {
      {"plain.txt", "plain.txt", "ASCII as it is"},
      {"日本語 1.txt", Hex("27 93 FA 96 7B 8C EA 20 31 2E 74 78 74 27"), "converted, quoted"},
      {"あい.txt", Hex("82 A0 82 A2 2E 74 78 74"), "bare"},
      {"ソ.txt", Hex("27 83 5C 2E 74 78 74 27"), "a trail byte that reads as a backslash"},
      {"it'sソ", Hex("27 69 74 27 5C 27 27 73 83 5C 27"), "nor do double quotes fit then"},
      {"é日.txt", "''$'\\303\\251''" + Hex("93 FA") + ".txt'", "é has no Shift_JIS form"},
      {"a\033あ", "'a'$'\\033''" + Hex("82 A0") + "'", "controls as in UTF-8"},
      {"\xE9t", "''$'\\351''t'", "bytes that are not UTF-8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteName(c.name, TableEncoding::ShiftJis), c.quoted) << c.shows;
  }
  // The same name as in the table above stays bare here, so it is the output encoding and not the
  // letter that calls for the escape.
  EXPECT_EQ(QuoteName("é日.txt", TableEncoding::Utf8), "é日.txt");
}

TEST(Base64, StandardAlphabetWithPadding) {
  EXPECT_EQ(Base64(""), "");
  EXPECT_EQ(Base64("f"), "Zg==");
  EXPECT_EQ(Base64("fo"), "Zm8=");
  EXPECT_EQ(Base64("foo"), "Zm9v");
  EXPECT_EQ(Base64("\x82\xA0.txt"), "gqAudHh0");
  // Split into groups of six bits, FB FF BF reads 62, 63, 62, 63, which reaches the last two
  // characters of the alphabet, + and /.
  EXPECT_EQ(Base64(Hex("FB FF BF")), "+/+/");
}

TEST(EscapeC1InJson, OnlyTheC1Controls) {
  // C1 controls are C2 80 to C2 9F in UTF-8. C2 A0 lies just past them and stays, as does あ, whose
  // later bytes 81 and 82 fall in that range but do not follow C2. The literal is split after \x9B
  // because the digits of 31m would otherwise be read as part of the hex escape.
  EXPECT_EQ(EscapeC1InJson("{\"file\":\"\xC2\x9B"
                           "31m\xC2\x80\xC2\x9F\xC2\xA0\xE3\x81\x82\"}"),
            "{\"file\":\"\\u009b31m\\u0080\\u009f\xC2\xA0\xE3\x81\x82\"}");
}

}  // namespace
