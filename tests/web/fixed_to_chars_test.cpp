// The browser build's fixed-point formatting against std::to_chars.
#include "web/fixed_to_chars.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// The returned ptr marks the end of the text, as no NUL is relied on.
std::string Ours(double value, int precision) {
  char text[64];
  return std::string(text,
                     veltoma_web::FixedToChars(text, text + sizeof text, value, precision).ptr);
}

std::string Library(double value, int precision) {
  char text[64];
  return std::string(
      text,
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision).ptr);
}

TEST(FixedToChars, FormatsAsToChars) {
  // Ties that are exact in binary go to even; those that are not go where the binary value lies;
  // tiny, huge-ish, zero and negative values.
  const double cases[] = {
      0.0,    -0.0,   0.125, 0.375,        2.675, 1.005,         65.345,
      99.995, 5e-324, 1e-10, 0.0049999999, 0.005, 123456789.125, 4503599627.37049,
      -1.5,   -0.001, 100.0, 33.625};
  for (double value : cases) {
    // At two places 0.125 gives 0.12 and 0.375 gives 0.38, both exact ties, while 2.675 is stored
    // just below the tie and gives 2.67.
    for (int precision = 0; precision <= 3; ++precision) {
      // Comparing strings, not numbers, also catches a lost sign: -0.0 must print as -0.00 at two
      // places.
      EXPECT_EQ(Ours(value, precision), Library(value, precision)) << value << " " << precision;
    }
  }
  // The fixed seed repeats the engine's sequence, so a failing value comes back on the next run.
  std::mt19937_64 random(20261224);
  std::uniform_real_distribution<double> ratio(0.0, 1.0);
  for (int i = 0; i < 200000; ++i) {
    const double value = 100.0 * ratio(random) / (1 + static_cast<int>(random() % 7));
    ASSERT_EQ(Ours(value, 2), Library(value, 2)) << value;
    ASSERT_EQ(Ours(value * 1e4, 1), Library(value * 1e4, 1)) << value;
  }
}

TEST(FixedToChars, ReadsBackAsFromChars) {
  std::mt19937_64 random(1224);
  for (int i = 0; i < 200000; ++i) {
    // Library writes the text, so an error in FixedToChars cannot hide one in FixedFromChars; the
    // quotients reach about 100300.90.
    const std::string text = Library(static_cast<double>(random() % 100000000) / 997, 2);
    double ours = 0;
    double library = 0;
    veltoma_web::FixedFromChars(text.data(), text.data() + text.size(), ours);
    std::from_chars(text.data(), text.data() + text.size(), library);
    // The doubles must be equal exactly, with no tolerance for a last-bit difference.
    ASSERT_EQ(ours, library) << text;
  }
  for (const char* text : {"0", "-1.5", "0.01", "100.00", "99999.99"}) {
    double ours = 0;
    double library = 0;
    const char* end = text + std::strlen(text);
    // Stopping early would leave ptr short of end.
    EXPECT_EQ(veltoma_web::FixedFromChars(text, end, ours).ptr, end);
    std::from_chars(text, end, library);
    EXPECT_EQ(ours, library) << text;
  }
}

TEST(FixedToChars, ReportsTooSmallABuffer) {
  // 1.25 at two places needs four characters, one more than fits.
  char text[3];
  EXPECT_EQ(veltoma_web::FixedToChars(text, text + sizeof text, 1.25, 2).ec,
            std::errc::value_too_large);
}

}  // namespace
