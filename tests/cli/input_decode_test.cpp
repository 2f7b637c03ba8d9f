#include "cli/input_decode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cli/codec.h"

#include "tests/test_files.h"

namespace {

// What the reader delivers of an input through a decoder, and what the decoder found.
struct Decoded {
  std::string text;
  InputEncoding encoding;
  std::int64_t unmappable;
  TextPosition first;
};

Decoded Decode(const std::string& bytes, InputEncoding from = InputEncoding::Auto) {
  TempFile file(bytes);
  InputDecoder input(from);
  EXPECT_TRUE(input.Open(file.path()));
  TextReader reader;
  input.Attach(reader);
  Decoded decoded{"", InputEncoding::Auto, 0, {0, 0}};
  for (int b; (b = reader.Next()) != kEndOfText;) decoded.text += static_cast<char>(b);
  EXPECT_FALSE(reader.Failed());
  decoded.encoding = input.Encoding();
  decoded.unmappable = input.Unmappable();
  decoded.first = input.FirstUnmappable();
  return decoded;
}

constexpr InputEncoding kAuto = InputEncoding::Auto;
constexpr InputEncoding kSjis = InputEncoding::ShiftJis;
constexpr InputEncoding kUtf8 = InputEncoding::Utf8;
constexpr InputEncoding kLe = InputEncoding::Utf16Le;
constexpr InputEncoding kBe = InputEncoding::Utf16Be;

TEST(InputDecoder, DetectsAndConverts) {
  struct Case {
    const char* shows;
    InputEncoding from;
    std::string input;
    std::string text;  // what the reader delivers
    InputEncoding encoding;
    std::int64_t unmappable;
    TextPosition first;
  };
  const Case cases[] = {
      {"ASCII is Shift_JIS", kAuto, "abc\r\n", "abc\n", kSjis, 0, {0, 0}},
      {"Shift_JIS as it is", kAuto, Hex("41 82 A0 82 A2"), Hex("41 82 A0 82 A2"), kSjis, 0, {0, 0}},
      {"UTF-8", kAuto, "aあい", Hex("61 82 A0 82 A2"), kUtf8, 0, {0, 0}},
      {"UTF-8 after its mark", kAuto, "\xEF\xBB\xBFあ", Hex("82 A0"), kUtf8, 0, {0, 0}},
      {"a mark, ASCII and 0x1A as the last byte of the first read",
       kAuto,
       "\xEF\xBB\xBF" + std::string(16380, 'a') + "\x1A" + Hex("82 A0"),
       std::string(16380, 'a'),
       kUtf8,
       0,
       {0, 0}},
      {"a mark and ASCII",
       kAuto,
       "\xEF\xBB\xBF"
       "ab",
       "ab",
       kUtf8,
       0,
       {0, 0}},
      {"a mark decides UTF-8: Shift_JIS after it is ill formed, a 〓 a byte",
       kAuto,
       Hex("EF BB BF 61 82 A0"),
       Hex("61 81 AC 81 AC"),
       kUtf8,
       2,
       {1, 2}},
      {"UTF-16 LE, carriage returns left out after conversion",
       kAuto,
       Hex("FF FE 42 30 0D 00 0A 00"),
       Hex("82 A0 0A"),
       kLe,
       0,
       {0, 0}},
      {"UTF-16 BE", kAuto, Hex("FE FF 30 42"), Hex("82 A0"), kBe, 0, {0, 0}},
      {"a surrogate pair without a Shift_JIS form",
       kAuto,
       Hex("FF FE 42 D8 B7 DF CE 91"),
       Hex("81 AC 96 EC"),
       kLe,
       1,
       {1, 1}},
      {"a lone surrogate",
       kAuto,
       Hex("FF FE 41 00 00 DC 41 00"),
       Hex("41 81 AC 41"),
       kLe,
       1,
       {1, 2}},
      {"an odd byte at the end", kAuto, Hex("FE FF 00 41 42"), Hex("41 81 AC"), kBe, 1, {1, 2}},
      {"a kanji E3 81 before the kana 82 A0 looks like UTF-8 for one sequence",
       kAuto,
       Hex("E3 81 82 A0"),
       Hex("E3 81 82 A0"),
       kSjis,
       0,
       {0, 0}},
      {"a sequence cut by the end of the file",
       kAuto,
       Hex("61 62 E3 81"),
       Hex("61 62 E3 81"),
       kSjis,
       0,
       {0, 0}},
      {"0x1A ends the text before the first non-ASCII byte",
       kAuto,
       "ab\x1A"
       "あ",
       "ab",
       kSjis,
       0,
       {0, 0}},
      {"nothing after 0x1A is counted", kAuto, "あ\x1A😀", Hex("82 A0"), kUtf8, 0, {0, 0}},
      {"the first unmappable: line and column in the text",
       kAuto,
       "ab\r\ncd😀x😀",
       "ab\ncd\x81\xACx\x81\xAC",
       kUtf8,
       2,
       {2, 3}},
      {"ill formed after the decision",
       kUtf8,
       "a\xFF"
       "b\xE3\x81",
       "a\x81\xAC"
       "b\x81\xAC",
       kUtf8,
       2,
       {1, 2}},
      {"--from=utf-8 drops the mark",
       kUtf8,
       "\xEF\xBB\xBF"
       "a",
       "a",
       kUtf8,
       0,
       {0, 0}},
      {"--from=sjis reads UTF-8 bytes as they are", kSjis, "あ", "\xE3\x81\x82", kSjis, 0, {0, 0}},
      {"--from=utf-16le without a mark", kLe, Hex("61 00 42 30"), Hex("61 82 A0"), kLe, 0, {0, 0}},
      {"--from=utf-16le drops its mark", kLe, Hex("FF FE 61 00"), "a", kLe, 0, {0, 0}},
      {"--from=utf-16be without a mark", kBe, Hex("00 61"), "a", kBe, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.input, c.from);
    EXPECT_EQ(d.text, c.text) << c.shows;
    EXPECT_EQ(d.encoding, c.encoding) << c.shows;
    EXPECT_EQ(d.unmappable, c.unmappable) << c.shows;
    EXPECT_EQ(d.first, c.first) << c.shows;
  }
}

TEST(InputDecoder, TheDetectionWindow) {
  const std::string a = "あ";
  const std::string sjisA = Hex("82 A0");
  const int window = kDetectionWindow / 3;  // characters of three bytes in a window

  // A window full of UTF-8 whose end cuts a sequence: UTF-8.
  Decoded d = Decode("x\n" + Repeat(a, window + 100));
  EXPECT_EQ(d.encoding, kUtf8);
  EXPECT_EQ(d.text, "x\n" + Repeat(sjisA, window + 100));

  // A byte that is not UTF-8 beyond the window: decided as UTF-8 already, it counts as 〓.
  d = Decode(Repeat(a, window + 10) + "\xFF");
  EXPECT_EQ(d.encoding, kUtf8);
  EXPECT_EQ(d.unmappable, 1);
  EXPECT_EQ(d.first, (TextPosition{1, window + 11}));

  // The same byte within the window: Shift_JIS, every byte as it is.
  const std::string inside = Repeat(a, window - 10) + "\xFF";
  d = Decode(inside);
  EXPECT_EQ(d.encoding, kSjis);
  EXPECT_EQ(d.text, inside);

  // Long ASCII before the first non-ASCII byte: handed on as it comes, then decided.
  d = Decode(Repeat("line\r\n", 20000) + "😀");
  EXPECT_EQ(d.encoding, kUtf8);
  EXPECT_EQ(d.text, Repeat("line\n", 20000) + "\x81\xAC");
  EXPECT_EQ(d.first, (TextPosition{20001, 1}));

  // After a UTF-8 mark, ASCII for a whole window decides UTF-8.
  d = Decode("\xEF\xBB\xBF" + std::string(kDetectionWindow + 10, 'x') + sjisA);
  EXPECT_EQ(d.encoding, kUtf8);
  EXPECT_EQ(d.unmappable, 2) << "82 and A0, each ill formed by itself";
}

TEST(InputDecoder, AgreesWithAConversionOfTheWholeText) {
  // Random texts of ASCII, UTF-8 (some without a Shift_JIS form), Shift_JIS and stray bytes,
  // around the block and window sizes: what the reader gets is the whole text converted, or the
  // bytes as they are, as the window from the first non-ASCII byte decides.
  const std::string pieces[] = {"a", "\n", "あ", "漢字", "😀", Hex("82 A0"), "\xFF", "xyz "};
  std::mt19937 random(20260101);
  for (int round = 0; round < 60; ++round) {
    const int length = std::uniform_int_distribution<int>(0, 3 * kDetectionWindow)(random);
    const int asciiRun = std::uniform_int_distribution<int>(0, 2000)(random);
    std::string text(static_cast<size_t>(asciiRun), 'p');
    // Mostly UTF-8, with a foreign piece now and then, more rarely the longer the text.
    const int foreignOdds = std::uniform_int_distribution<int>(50, 200000)(random);
    while (text.size() < static_cast<size_t>(length)) {
      const bool foreign = std::uniform_int_distribution<int>(0, foreignOdds)(random) == 0;
      text += foreign ? pieces[5 + (random() % 2)] : pieces[random() % 5];
    }
    const size_t first = text.find_first_not_of(std::string(1, '\0') + "\npaxyz ");
    std::string window = first == std::string::npos ? "" : text.substr(first, kDetectionWindow);
    bool utf8 = first != std::string::npos;
    for (size_t i = 0; utf8 && i < window.size();) {
      const Utf8Sequence s =
          ReadUtf8(reinterpret_cast<const unsigned char*>(window.data()) + i, window.size() - i);
      utf8 = s.kind == Utf8Kind::Valid ||
             (s.kind == Utf8Kind::Cut && first + kDetectionWindow < text.size());
      i += static_cast<size_t>(s.length);
    }
    const Decoded d = Decode(text);
    EXPECT_EQ(d.encoding, utf8 ? kUtf8 : kSjis) << "round " << round;
    EXPECT_TRUE(d.text == (utf8 ? Utf8ToShiftJis(text) : text)) << "round " << round;
  }
}

// The place of the first 〓 after a long ASCII stretch, which detection looks over block by
// block: line ends and carriage returns on both sides of a block's 16-byte steps and of its end.
TEST(InputDecoder, ThePlaceOfAFirstUnmappableAfterLongAscii) {
  struct Case {
    const char* shows;
    std::string ascii;
    TextPosition want;
  };
  const std::string line = std::string(37, 'w') + "\r\n";  // 39 bytes: ends fall anywhere
  const std::vector<Case> cases = {
      {"no line end in several blocks", std::string(5000, 'q'), {1, 5001}},
      {"CR LF lines over several blocks", Repeat(line, 100) + "ab", {101, 3}},
      {"LF only, 255 rounds of 16 bytes and more",
       Repeat(std::string(15, 'z') + "\n", 600),
       {601, 1}},
      {"a lone CR on the last line is left out", Repeat(line, 14) + "x\ry", {15, 3}},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.ascii + "\xF0\x9F\x98\x80");  // 😀, which has no Shift_JIS form
    EXPECT_EQ(d.encoding, kUtf8) << c.shows;
    EXPECT_EQ(d.unmappable, 1) << c.shows;
    EXPECT_EQ(d.first, c.want) << c.shows << ": " << d.first.line << ", " << d.first.column;
  }
}

TEST(InputDecoder, Utf16WithoutAMarkIsGuessedFromItsNulBytes) {
  struct Case {
    std::string input;
    InputEncoding from;
    InputEncoding guess;
  };
  const Case cases[] = {
      {Hex("61 00 62 00 0A 00"), kAuto, kLe},
      {Hex("00 61 00 62"), kAuto, kBe},
      {Hex("00 61 62 00"), kAuto, kAuto},  // both offsets: not UTF-16 by the look of it
      {std::string(300, 'a') + '\0' + std::string(900, 'b'), kAuto, kAuto},  // a lone NUL
      {Hex("22 6F 57 5B 61 00 0A 00"), kAuto, kLe},    // 漢字a and a line end: half the odd bytes
      {Hex("6F 22 5B 57 30 42 00 61"), kAuto, kAuto},  // a quarter of the even bytes
      {Repeat(Hex("00 61 00 62 00 00"), 1000), kAuto, kBe},  // even NULs outweigh the odd ones
      {Hex("42 30 44 30"), kAuto, kAuto},                    // no NUL at all
      {Hex("61 00 62 00"), kSjis, kLe},
      {Hex("FF FE 61 00 00 00"), kAuto, kAuto},  // read as UTF-16 already
  };
  for (const Case& c : cases) {
    TempFile file(c.input);
    InputDecoder input(c.from);
    ASSERT_TRUE(input.Open(file.path()));
    TextReader reader;
    input.Attach(reader);
    while (reader.Next() != kEndOfText) {
    }
    EXPECT_EQ(input.Utf16Guess(), c.guess) << file.path();
  }
}

TEST(InputDecoder, OpenFailuresTellWhy) {
  InputDecoder missing(kAuto);
  EXPECT_FALSE(missing.Open(TempDir() + "/no-such-file.txt"));
  EXPECT_EQ(missing.Error(), ENOENT);
  InputDecoder folder(kAuto);
  EXPECT_FALSE(folder.Open(TempDir()));
  EXPECT_EQ(folder.Error(), EISDIR);
}

TEST(InputDecoder, AReadFailureEndsTheTextWithItsReason) {
  // Reading /proc/self/mem at offset 0 fails with EIO.
  for (const InputEncoding from : {kAuto, kSjis, kUtf8, kLe}) {
    InputDecoder input(from);
    ASSERT_TRUE(input.Open("/proc/self/mem"));
    TextReader reader;
    input.Attach(reader);
    EXPECT_EQ(reader.Next(), kEndOfText);
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(reader.Error(), EIO);
  }
}

}  // namespace
