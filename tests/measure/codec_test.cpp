// The command line's encodings: names, the converter, the conversions, the UTF-8 reader, widths.
#include "measure/codec.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/test_files.h"

namespace {

TEST(Utf8, WellFormedAndItsMaximalParts) {
  struct Case {
    const char* hex;
    Utf8Kind kind;
    int length;
    char32_t codePoint;
  };
  // The length is how far a caller may step before reading again. E3 81 41 gives 2, because E3 81
  // could still begin a character until 41 breaks it, so 41 is read afresh as A. E0 80 gives 1,
  // since 80 can't follow E0. Cut is kept for input that ends inside a sequence which was well
  // formed so far. E3 81 82 decodes as 0x3000 + 0x40 + 0x02 = 0x3042.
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
  // These bytes are あ in Shift_JIS; as UTF-8 they fail at once, since 82 can't lead a sequence.
  EXPECT_FALSE(IsUtf8("\x82\xA0"));
}

TEST(ShiftJisToUtf8, DecodesCodePage932AndReplacesWhatIsNot) {
  // One and two byte characters are mixed, and the second byte of × is 7E, within the ASCII range,
  // so pairs must be taken whole from the left.
  EXPECT_EQ(ShiftJisToUtf8(Hex("82 A0 81 7E 83 94 B1 41")), "あ×ヴｱA");
  EXPECT_EQ(ShiftJisToUtf8(Hex("87 40 ED 40")), "①纊") << "vendor extensions of code page 932";
  EXPECT_EQ(ShiftJisToUtf8(Hex("41 82")), "A\xEF\xBF\xBD") << "a cut-off pair";
  // The literal is split because B is a hexadecimal digit and would be read as part of the \xBD
  // escape.
  EXPECT_EQ(ShiftJisToUtf8(Hex("41 A0 42")),
            "A\xEF\xBF\xBD"
            "B")
      << "an unassigned byte";
  EXPECT_EQ(ShiftJisToUtf8(""), "");
}

TEST(Utf8ToShiftJis, ConvertsAndSubstitutes) {
  EXPECT_EQ(Utf8ToShiftJis("aあ〓"), Hex("61 82 A0 81 AC"));
  // A character that code page 932 lacks and a malformed byte both become 81 AC, the same bytes as
  // a real 〓 in the text.
  EXPECT_EQ(Utf8ToShiftJis("😀x\xFF"), Hex("81 AC 78 81 AC"));
}

TEST(EncodingNames, EachNameAndItsAliases) {
  const std::pair<const char*, InputEncoding> inputs[] = {
      {"auto", InputEncoding::Auto},          {"sjis", InputEncoding::ShiftJis},
      {"shift_jis", InputEncoding::ShiftJis}, {"cp932", InputEncoding::ShiftJis},
      {"utf-8", InputEncoding::Utf8},         {"utf8", InputEncoding::Utf8},
      {"utf-16le", InputEncoding::Utf16Le},   {"utf-16be", InputEncoding::Utf16Be},
  };
  for (const auto& [name, expected] : inputs) {
    InputEncoding encoding = InputEncoding::Auto;
    EXPECT_TRUE(InputEncodingNamed(name, encoding)) << name;
    EXPECT_EQ(encoding, expected) << name;
  }
  InputEncoding input = InputEncoding::Utf8;
  EXPECT_FALSE(InputEncodingNamed("latin1", input));
  EXPECT_FALSE(InputEncodingNamed("UTF-8", input)) << "the names are lower case";
  EXPECT_EQ(input, InputEncoding::Utf8) << "left as it was";
  // Names don't round-trip for Auto: "auto" is accepted as input, but its encoding is shown as
  // shift_jis.
  EXPECT_STREQ(EncodingName(InputEncoding::Auto), "shift_jis");
  EXPECT_STREQ(EncodingName(InputEncoding::Utf16Le), "utf-16le");
}

TEST(IconvConverter, OpensConvertsResetsAndMoves) {
  IconvConverter none("NO-SUCH-ENCODING", "UTF-8");
  EXPECT_FALSE(none.IsOpen());
  EXPECT_EQ(none.OpenError(), EINVAL);

  IconvConverter converter("UTF-8", "CP932");
  ASSERT_TRUE(converter.IsOpen());
  std::string text = Hex("82 A0 41 82");  // あ, A, and a cut-off pair
  char* in = text.data();
  std::size_t inLeft = text.size();
  char out[16];
  char* outPtr = out;
  std::size_t outLeft = sizeof out;
  // iconv gives EINVAL for input that ends inside a character. The three bytes before it are
  // already converted, and the pointers and counts have moved past them.
  EXPECT_EQ(converter.Convert(&in, &inLeft, &outPtr, &outLeft), EINVAL);
  EXPECT_EQ(std::string(out, outPtr), "あA");
  EXPECT_EQ(inLeft, 1U) << "stopped at the cut-off pair";
  converter.Reset();

  IconvConverter moved = std::move(converter);
  // The source is left closed, so that only one of the two closes the converter.
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_FALSE(converter.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  // Reset left the caller's pointers alone, so the moved converter meets the same single byte 82
  // again.
  EXPECT_EQ(moved.Convert(&in, &inLeft, &outPtr, &outLeft), EINVAL) << "the same stop";
}

TEST(Utf8Width, WideAndFullWidthTakeTwoColumns) {
  EXPECT_EQ(Utf8Width("abc"), 3U);
  EXPECT_EQ(Utf8Width("あ漢ｱ×Ａ"), 2U + 2 + 1 + 1 + 2) << "half-width kana and × are narrow";
  EXPECT_EQ(Utf8Width("a\xE3\x81"), 2U) << "a cut sequence counts one column";
}

}  // namespace
