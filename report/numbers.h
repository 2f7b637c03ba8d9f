// The numbers of every table and JSON line, written the same way everywhere: in "C" style
// whatever the locale, by std::to_chars.
#pragma once

#include <cstdint>
#include <string>

// "%d" of a 64-bit count: decimal, a minus sign when negative, no grouping.
std::string Number(std::int64_t value);

// "%.2f": two decimals, correctly rounded from the exact double, halfway cases to the even digit,
// "." as the point.
std::string Fixed2(double value);

// The value of Fixed2(value) as JSON writes that number: its shortest form, with at least one
// decimal ("12.5", "3.0").
std::string Fixed2Json(double value);
