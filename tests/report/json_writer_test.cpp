#include "report/json_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "report/numbers.h"

namespace {

// A string as nlohmann's dump writes it, ill-formed UTF-8 replaced, with the C1 controls then
// escaped as the command line has always written them.
std::string AsNlohmann(const std::string& text) {
  const std::string dumped =
      nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const auto b = static_cast<unsigned char>(dumped[i]);
    const auto next = i + 1 < dumped.size() ? static_cast<unsigned char>(dumped[i + 1]) : 0;
    if (b == 0xC2 && next >= 0x80 && next <= 0x9F) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[next >> 4];
      out += kHex[next & 15];
      ++i;
    } else {
      out += dumped[i];
    }
  }
  return out;
}

std::string Written(const std::string& text) {
  std::string out;
  JsonWriter(out).String(text);
  return out;
}

TEST(JsonWriter, StringsAsTheLinesHaveAlwaysBeenWritten) {
  const std::string cases[] = {
      "",
      "plain.txt",
      "a\"b\\c\n\r\t\b\f\x01\x1F\x7F",                      // escapes, controls, DEL as it is
      "\xC2\x9B\x33\x31m\xC2\x80\xC2\x9F\xC2\xA0",          // C1 controls escaped, U+00A0 not
      "\xE3\x81\x82\xF0\x9F\x98\x80",                       // あ and a character beyond the BMP
      "\x82\xA0\xFF\x80",                                   // Shift_JIS and stray bytes
      "\xE3\x81",                                           // cut off at the end
      "\xE3\x81x\xE0\x80\xAF\xED\xA0\x80\xF4\x90\x80\x80",  // cut, overlong, surrogate, too high
      "\xC0\xAF\xF8\x88\x80\x80\x80",
  };
  for (const std::string& text : cases) EXPECT_EQ(Written(text), AsNlohmann(text)) << text;
  // Many more, of bytes that UTF-8 leads and trails are made of, and the controls.
  std::mt19937 random(27);
  const unsigned char alphabet[] = {0x00, 0x0A, 0x22, 0x41, 0x5C, 0x7F, 0x80, 0x9F, 0xA0, 0xBF,
                                    0xC2, 0xC0, 0xE0, 0xE3, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 9, ' ');
    for (char& c : text) c = static_cast<char>(alphabet[random() % sizeof alphabet]);
    ASSERT_EQ(Written(text), AsNlohmann(text)) << ::testing::PrintToString(text);
  }
}

TEST(JsonWriter, CommasBetweenMembersAndItemsAtEveryDepth) {
  std::string out = "x";  // appended to what is there
  JsonWriter json(out);
  json.BeginObject();
  json.Member("a", std::int64_t{-1});
  json.Key("b");
  json.BeginList();
  json.BeginList();
  json.EndList();
  json.Number(2);
  json.BeginObject();
  json.EndObject();
  json.Null();
  json.EndList();
  json.Member("c", "d");
  json.Key("e");
  json.NumberText("1.5");
  json.EndObject();
  EXPECT_EQ(out, R"(x{"a":-1,"b":[[],2,{},null],"c":"d","e":1.5})");
}

TEST(Fixed2Json, TheNumberThatNlohmannWritesForTheRoundedValue) {
  std::mt19937 random(20);
  for (int round = 0; round < 20000; ++round) {
    const double value = (static_cast<double>(random()) - 2147483648.0) / 997.0;
    const std::string shown = Fixed2(value);
    const double rounded = std::stod(shown);
    ASSERT_EQ(Fixed2Json(value), nlohmann::json(rounded).dump()) << shown;
  }
  for (const double value : {0.0, -0.0, 0.004, -0.004, 0.1, 12.5, 100.0, 99.995}) {
    EXPECT_EQ(Fixed2Json(value), nlohmann::json(std::stod(Fixed2(value))).dump()) << value;
  }
}

}  // namespace
