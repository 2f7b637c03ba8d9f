// Code page 932 without iconv: the page's conversions, by tables that the build asks glibc's iconv
// for (cp932_table_gen.cpp), so that the page converts exactly as the command line does.
#pragma once

#include <cstddef>

// What Cp932Encode gives for a character that has no code.
constexpr int kCp932Unmappable = -1;
// What Cp932Encode gives for a character that is taken and writes no bytes (a tag character).
constexpr int kCp932NoBytes = -2;

// The code of c: one byte (below 0x100) or two (lead byte high); kCp932Unmappable or
// kCp932NoBytes.
int Cp932Encode(char32_t c);

// What decoding the bytes at the start of some input gave.
struct Cp932Decoded {
  int length;  // the bytes of the character; 0 when they do not decode; -1 when they are cut
  char32_t c;  // the character, for a length above 0
};

// Decodes the character at bytes[0] from the size bytes there (size at least 1).
Cp932Decoded Cp932Decode(const unsigned char* bytes, std::size_t size);

// An iconv for the conversions the command line asks for, by the tables: "UTF-8" from "CP932", and
// "CP932" from "WCHAR_T" or "UTF-8". Each behaves as glibc's iconv(3) does, errno and all.
namespace web_iconv {

// The converter from `from` to `to`; nullptr (errno EINVAL) for another pair.
void* Open(const char* to, const char* from);

// As iconv(3): converts what fits, -1 with errno EILSEQ, EINVAL or E2BIG where it stops.
std::size_t Convert(void* cd, char** in, std::size_t* inLeft, char** out, std::size_t* outLeft);

// Releases cd.
void Close(void* cd);

}  // namespace web_iconv
