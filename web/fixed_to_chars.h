// Fixed-point formatting of a double, and its reading back, correctly rounded, for the browser
// build: the C++ library of the browser's compiler has std::to_chars and std::from_chars for
// integers only. The build includes this header
// before every source, so the tables' figures are formatted as on every other platform.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace veltoma_web {

// Writes value (finite, of magnitude below 2^53 / 10^precision) with precision decimals (0 to 3)
// as std::to_chars(first, last, value, std::chars_format::fixed, precision) does: the exact value
// rounded to nearest, a tie to even.
inline std::to_chars_result FixedToChars(char* first, char* last, double value, int precision) {
  if (std::signbit(value)) {
    if (first == last) return {last, std::errc::value_too_large};
    *first = '-';
    return FixedToChars(first + 1, last, -value, precision);
  }
  std::uint64_t scale = 1;
  for (int i = 0; i < precision; ++i) scale *= 10;
  // value = mantissa * 2^exponent exactly, with a 53-bit mantissa.
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  const std::uint64_t scaled = mantissa * scale;  // below 2^63: 10^3 < 2^10
  std::uint64_t units;                            // value * scale, rounded
  if (exponent >= 0) {
    units = scaled << exponent;
  } else if (-exponent >= 64) {
    units = 0;  // below half a unit
  } else {
    const int shift = -exponent;
    units = scaled >> shift;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (units & 1) != 0)) ++units;
  }
  char digits[32];
  int length = 0;
  do {
    digits[length++] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0 || length <= precision);
  const int size = length + (precision > 0 ? 1 : 0);
  if (last - first < size) return {last, std::errc::value_too_large};
  char* out = first;
  for (int i = length - 1; i >= 0; --i) {
    *out++ = digits[i];
    if (i == precision && precision > 0) *out++ = '.';
  }
  return {out, std::errc()};
}

// Reads a decimal "[-]D[.D]" of at most 15 digits from [first, last) into value, as
// std::from_chars(first, last, value) does for such a text: correctly rounded (the digits as an
// integer and the power of ten are exact doubles, and one division rounds once).
inline std::from_chars_result FixedFromChars(const char* first, const char* last, double& value) {
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  std::uint64_t digits = 0;
  int count = 0;
  int decimals = 0;
  bool point = false;
  for (; p != last; ++p) {
    if (*p == '.' && !point) {
      point = true;
    } else if (*p >= '0' && *p <= '9' && count < 15) {
      digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
      ++count;
      decimals += point ? 1 : 0;
    } else {
      break;
    }
  }
  if (count == 0) return {first, std::errc::invalid_argument};
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  value = static_cast<double>(digits) / scale;
  if (negative) value = -value;
  return {p, std::errc()};
}

}  // namespace veltoma_web

#if defined(__EMSCRIPTEN__)
namespace std {
// The overload the sources call; fixed is the only format they ask for with a precision.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format,
                                int precision) {
  return veltoma_web::FixedToChars(first, last, value, precision);
}
// And the reading back of such a text.
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  return veltoma_web::FixedFromChars(first, last, value);
}
}  // namespace std
#endif
