/*
 * Converts one UTF-8 character to code page 932 with iconv, opening and closing a descriptor on
 * each call.
 */
#include <iconv.h>

#include <stdexcept>

#include "tests/shift_jis.h"

std::string CodePage932Char(const std::string& character) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv lacks CP932");
  std::string in = character;
  char out[8];
  char* from = in.data();
  size_t fromLeft = in.size();
  char* to = out;
  size_t toLeft = sizeof out;
  const size_t done = iconv(cd, &from, &fromLeft, &to, &toLeft);
  // Closed before the result is checked, so the throw below leaves no descriptor open.
  iconv_close(cd);
  if (done == static_cast<size_t>(-1) || fromLeft != 0) {
    throw std::runtime_error("not in code page 932: " + character);
  }
  return std::string(out, static_cast<size_t>(to - out));
}
