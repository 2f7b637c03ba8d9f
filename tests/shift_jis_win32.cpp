/*
 * Converts one UTF-8 character to code page 932 through UTF-16, with one failure check for both
 * steps.
 */
#include <windows.h>

#include <stdexcept>

#include "tests/shift_jis.h"

// Through UTF-16, as Windows converts.
std::string CodePage932Char(const std::string& character) {
  wchar_t wide[4];
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, character.data(),
                                        static_cast<int>(character.size()), wide, 4);
  char out[8];
  BOOL lost = FALSE;
  const int bytes =
      units <= 0 ? 0 : WideCharToMultiByte(932, 0, wide, units, out, sizeof out, nullptr, &lost);
  // lost reports a substituted default character, which would otherwise pass as a successful
  // conversion.
  if (bytes <= 0 || lost) throw std::runtime_error("not in code page 932: " + character);
  return std::string(out, static_cast<size_t>(bytes));
}
