// The Shift_JIS bytes of every text in ui/window_texts.h against its UTF-8
// spelling, converted to code page 932 by the platform.
#include "ui/window_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/shift_jis.h"

namespace {

TEST(WindowTexts, BytesAreTheUtf8SpellingInCodePage932) {
#define VELTOMA_CHECK_TEXT(name, shiftJis, utf8) \
  EXPECT_EQ(std::string(shiftJis), ShiftJis(utf8)) << #name;
  VELTOMA_WINDOW_TEXTS(VELTOMA_CHECK_TEXT)
#undef VELTOMA_CHECK_TEXT
}

}  // namespace
