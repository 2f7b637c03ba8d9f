// The Shift_JIS bytes of every text in report/shift_jis_texts.h against its UTF-8
// spelling, converted to code page 932 by the platform (glibc's iconv, or
// Windows under Wine).
#include "report/shift_jis_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/shift_jis.h"

namespace {

struct Text {
  const char* name;
  std::string bytes;
  std::string utf8;
};

#define VELTOMA_LIST_TEXT(name, shiftJis, utf8) {#name, shiftJis, utf8},
const Text kTexts[] = {VELTOMA_SHIFT_JIS_TEXTS(VELTOMA_LIST_TEXT)};
#undef VELTOMA_LIST_TEXT

TEST(ShiftJisTexts, BytesAreTheUtf8SpellingInCodePage932) {
  for (const Text& text : kTexts) {
    EXPECT_EQ(text.bytes, ShiftJis(text.utf8)) << text.name;
    EXPECT_NE(text.bytes, text.utf8) << text.name << " has Japanese in it";
  }
}

// The converter of the tests themselves: characters converted, other bytes kept.
TEST(ShiftJisTexts, TheTestsConverterKeepsRawBytes) {
  EXPECT_EQ(ShiftJis("あ"), std::string("\x82\xA0"));
  EXPECT_EQ(ShiftJis("ｱ×Ａ1"), std::string("\xB1\x81\x7E\x82\x60"
                                           "1"));
  EXPECT_EQ(ShiftJis("あ\x82\n"), std::string("\x82\xA0\x82\n")) << "a lone lead byte kept";
  EXPECT_EQ(ShiftJis("\xE3\x81"), std::string("\xE3\x81")) << "a cut UTF-8 character kept";
  EXPECT_THROW(ShiftJis("😀"), std::runtime_error) << "not in code page 932";
}

}  // namespace
