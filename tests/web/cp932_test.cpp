// The page's code page 932 conversions against glibc's iconv on this machine, on every input.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <random>
#include <string>

#include "web/cp932.h"

namespace {

// iconv's code for c: the bytes as in Cp932Encode, or kCp932Unmappable.
int IconvEncode(iconv_t cd, char32_t c) {
  wchar_t in[1] = {static_cast<wchar_t>(c)};
  unsigned char out[8];
  char* inPtr = reinterpret_cast<char*>(in);
  char* outPtr = reinterpret_cast<char*>(out);
  size_t inLeft = sizeof in;
  size_t outLeft = sizeof out;
  const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (done == static_cast<size_t>(-1)) return kCp932Unmappable;
  const size_t length = sizeof out - outLeft;
  if (length == 0) return kCp932NoBytes;
  return length == 1 ? out[0] : out[0] << 8 | out[1];
}

// Converts in with the converter, then with iconv, through an output of outSize bytes at a
// time; each conversion's output and where each stopped, errno and all, as one text.
std::string Trace(std::size_t (*convert)(void*, char**, std::size_t*, char**, std::size_t*),
                  void* cd, std::string in, std::size_t outSize) {
  std::string trace;
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  for (int calls = 0; calls < 100000; ++calls) {
    std::string out(outSize, '\0');
    char* outPtr = out.data();
    std::size_t outLeft = outSize;
    const std::size_t done = convert(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    trace += out.substr(0, outSize - outLeft);
    if (done != static_cast<std::size_t>(-1)) return trace + "|done";
    trace += "|errno " + std::to_string(errno) + " at " + std::to_string(in.size() - inLeft) + "|";
    if (errno == EILSEQ && inLeft > 0) {  // go on after the byte, as the command line does
      ++inPtr;
      --inLeft;
    } else if (errno != E2BIG) {
      return trace;
    }
  }
  return trace + "|no end";
}

std::size_t GlibcIconv(void* cd, char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
  return iconv(static_cast<iconv_t>(cd), in, inLeft, out, outLeft);
}

TEST(Cp932, EncodesEveryScalarValueAsIconvDoes) {
  iconv_t cd = iconv_open("CP932", "WCHAR_T");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));  // NOLINT(performance-no-int-to-ptr)
  int mapped = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const int expected = IconvEncode(cd, c);
    ASSERT_EQ(Cp932Encode(c), expected) << "U+" << std::hex << static_cast<unsigned>(c);
    mapped += expected >= 0;
  }
  iconv_close(cd);
  EXPECT_GT(mapped, 7000);
  // Those that no code decodes to, as a Mac types them: iconv encodes them, and so does the page.
  EXPECT_EQ(Cp932Encode(U'\u301C'), 0x8160);  // 〜
  EXPECT_EQ(Cp932Encode(U'\u2212'), 0x817C);  // −
  EXPECT_EQ(Cp932Encode(U'\u00A5'), 0x5C);    // ¥
  EXPECT_EQ(Cp932Encode(U'\U0001F600'), kCp932Unmappable);
}

TEST(Cp932, DecodesEveryByteAndPairAsIconvDoes) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));  // NOLINT(performance-no-int-to-ptr)
  void* ours = web_iconv::Open("UTF-8", "CP932");
  ASSERT_NE(ours, nullptr);
  for (int first = 0; first < 256; ++first) {
    std::string pairs;  // the byte alone, then followed by every byte
    for (int second = -1; second < 256; ++second) {
      const std::string in = second < 0
                                 ? std::string(1, static_cast<char>(first))
                                 : std::string{static_cast<char>(first), static_cast<char>(second)};
      ASSERT_EQ(Trace(web_iconv::Convert, ours, in, 16), Trace(GlibcIconv, cd, in, 16))
          << std::hex << first << " " << second;
    }
  }
  iconv_close(cd);
}

// Texts through small outputs: where each conversion stops, and what it has written by then.
TEST(Cp932, ConvertsTextsAsIconvDoesThroughSmallOutputs) {
  const std::string shiftJis = "ab\x82\xA0\x88\x9F\xB1\x81\x60\xFF\x81z\x82";  // cut at the end
  std::u32string text = U"a〜−¥\u3042\U0001F600漢ｱ\U000E0041b";
  std::string wide(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char32_t));
  static_assert(sizeof(wchar_t) == sizeof(char32_t), "wchar_t is UTF-32");
  iconv_t toUtf8 = iconv_open("UTF-8", "CP932");
  iconv_t fromWide = iconv_open("CP932", "WCHAR_T");
  for (std::size_t outSize : {1, 2, 3, 4, 7, 64}) {
    EXPECT_EQ(Trace(web_iconv::Convert, web_iconv::Open("UTF-8", "CP932"), shiftJis, outSize),
              Trace(GlibcIconv, toUtf8, shiftJis, outSize))
        << outSize;
    EXPECT_EQ(Trace(web_iconv::Convert, web_iconv::Open("CP932", "WCHAR_T"), wide, outSize),
              Trace(GlibcIconv, fromWide, wide, outSize))
        << outSize;
  }
  iconv_close(toUtf8);
  iconv_close(fromWide);
  EXPECT_EQ(web_iconv::Open("UTF-16", "CP932"), nullptr);
}

// UTF-8 to code page 932: well-formed text, and ill-formed and cut sequences of every kind, then
// random bytes from the sequences' bytes, through small outputs.
TEST(Cp932, ConvertsUtf8AsIconvDoes) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  void* ours = web_iconv::Open("CP932", "UTF-8");
  ASSERT_NE(ours, nullptr);
  const std::string cases[] = {
      "a〜−¥あ漢ｱ😀\xF3\xA0\x81\x81"
      "b",  // unmappable, and a tag character, which iconv drops
      "\xC0\xAF|\xE0\x80\xAF|\xED\xA0\x80|\xF4\x90\x80\x80|\xF8\x88\x80\x80\x80",  // overlong...
      "\x80|\xBF|\xC2|\xFE|\xFF|\xE3\x81|\xE3\x81",  // stray, and a sequence cut at the end
      "\xF0\x9F\x98",
  };
  for (const std::string& text : cases) {
    for (std::size_t outSize : {1, 2, 3, 64}) {
      EXPECT_EQ(Trace(web_iconv::Convert, ours, text, outSize),
                Trace(GlibcIconv, cd, text, outSize))
          << text << " " << outSize;
    }
  }
  std::mt19937 random(22);
  const unsigned char bytes[] = {'a',  0x80, 0x81, 0xA0, 0xBF, 0xC2, 0xE0, 0xE3,
                                 0xED, 0xEF, 0xF0, 0xF4, 0xF8, 0xFC, 0xC0, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    std::string text(1 + random() % 8, '\0');
    for (char& c : text) c = static_cast<char>(bytes[random() % sizeof bytes]);
    const std::size_t outSize = 1 + random() % 4;
    ASSERT_EQ(Trace(web_iconv::Convert, ours, text, outSize), Trace(GlibcIconv, cd, text, outSize))
        << testing::PrintToString(text);
  }
  iconv_close(cd);
}

}  // namespace
