// The iconv of the page's module: its C library's iconv has no code page 932, so the command
// line's own code converts through the tables of cp932.h instead.
#include <iconv.h>

#include "web/cp932.h"

extern "C" {

iconv_t iconv_open(const char* to, const char* from) {
  void* cd = web_iconv::Open(to, from);
  return cd != nullptr ? static_cast<iconv_t>(cd) : reinterpret_cast<iconv_t>(-1);  // NOLINT
}

size_t iconv(iconv_t cd, char** in, size_t* inLeft, char** out, size_t* outLeft) {
  return web_iconv::Convert(cd, in, inLeft, out, outLeft);
}

int iconv_close(iconv_t cd) {
  web_iconv::Close(cd);
  return 0;
}

}  // extern "C"
