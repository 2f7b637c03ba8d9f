// veltoma-cp932-table OUT: writes the code page 932 tables of the page, asked of this machine's
// glibc iconv ("CP932") character by character, as C++ arrays.
//
// The browser has no code page 932 encoder, so the page converts with these tables. They come
// from iconv itself, not from inverting the decoding: iconv also encodes characters that no code
// decodes to (U+301C as 0x8160, U+00A5 as 0x5C...). Every Unicode scalar value is encoded, every
// byte and every pair of bytes decoded.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// No code: an unmappable character, or bytes that do not decode.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
// A character that iconv takes and writes nothing for (the tag characters U+E0000-U+E007F).
constexpr std::uint32_t kDropped = 0xFFFFFFFD;
// A byte that begins a two-byte code.
constexpr std::uint32_t kLead = 0xFFFFFFFE;
// In the encoding pages: no code; no bytes (a dropped character).
constexpr std::uint16_t kNoCode = 0xFFFF;
constexpr std::uint16_t kNoBytes = 0xFFFE;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "veltoma-cp932-table: %s\n", what);
  std::exit(1);
}

iconv_t Open(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) Fail("this iconv has no CP932");  // NOLINT
  return cd;
}

// The code of c; kNone when iconv cannot encode it, kDropped when it writes nothing for it.
std::uint32_t Encode(iconv_t cd, char32_t c) {
  char32_t in[1] = {c};
  unsigned char out[8];
  char* inPtr = reinterpret_cast<char*>(in);
  char* outPtr = reinterpret_cast<char*>(out);
  size_t inLeft = sizeof in;
  size_t outLeft = sizeof out;
  const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (done == static_cast<size_t>(-1)) {
    if (errno != EILSEQ) Fail("an encoding failed otherwise than as unmappable");
    return kNone;
  }
  const size_t length = sizeof out - outLeft;
  if (length == 1) return out[0];
  if (length == 2) return static_cast<std::uint32_t>(out[0] << 8 | out[1]);
  if (length == 0) return kDropped;
  Fail("a character took other than one or two bytes");
}

// The character that bytes decode to when they are one whole code; kLead when they begin one
// and end too soon; kNone when they do not decode.
std::uint32_t Decode(iconv_t cd, const unsigned char* bytes, size_t size) {
  char32_t out[4];
  char* inPtr = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  char* outPtr = reinterpret_cast<char*>(out);
  size_t inLeft = size;
  size_t outLeft = sizeof out;
  const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  const int error = errno;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  const size_t chars = (sizeof out - outLeft) / sizeof(char32_t);
  if (done == static_cast<size_t>(-1)) {
    if (chars != 0) return kNone;  // the first byte alone is a character: not one code
    if (error == EINVAL) return kLead;
    if (error == EILSEQ) return kNone;
    Fail("a decoding failed otherwise than as invalid or cut");
  }
  if (chars != 1 || inLeft != 0) return kNone;
  return out[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) Fail("usage: veltoma-cp932-table OUT");
  // UTF-32 in the machine's order: what a char32_t holds.
  const char* utf32 = "UTF-32LE";
  iconv_t encoder = Open("CP932", utf32);
  iconv_t decoder = Open(utf32, "CP932");

  // Encoding, in pages of 256 characters; pages without a code are left out.
  std::vector<int> pageIndex(0x110000 / 256, -1);
  std::vector<std::vector<std::uint16_t>> pages;
  std::uint32_t mapped = 0;
  for (char32_t page = 0; page < 0x110000 / 256; ++page) {
    std::vector<std::uint16_t> codes(256, kNoCode);
    bool any = false;
    for (char32_t low = 0; low < 256; ++low) {
      const char32_t c = page * 256 + low;
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const std::uint32_t code = Encode(encoder, c);
      if (code == kNone) continue;
      if (c != 0 && code == 0) Fail("a character other than U+0000 encoded as 0x00");
      codes[low] = code == kDropped ? kNoBytes : static_cast<std::uint16_t>(code);
      any = true;
      ++mapped;
    }
    if (any) {
      pageIndex[page] = static_cast<int>(pages.size());
      pages.push_back(codes);
    }
  }
  // Beyond U+FFFF the only characters iconv takes are the tags, which it drops.
  for (size_t page = 256; page < pageIndex.size(); ++page) {
    if (pageIndex[page] < 0) continue;
    if (page != 0xE0000 / 256) Fail("a character beyond U+FFFF has a code");
    for (int low = 0; low < 256; ++low) {
      const std::uint16_t code = pages[pageIndex[page]][low];
      if (code != kNoCode && !(code == kNoBytes && low < 0x80)) Fail("an unexpected tag code");
    }
  }

  // Decoding: each byte alone, then the pairs of each byte that begins one.
  std::vector<std::uint32_t> single(256);
  std::vector<int> leads;
  for (int b = 0; b < 256; ++b) {
    const unsigned char byte = static_cast<unsigned char>(b);
    single[b] = Decode(decoder, &byte, 1);
    if (single[b] == kLead) leads.push_back(b);
  }
  std::vector<std::uint16_t> pairs;
  for (int lead : leads) {
    for (int trail = 0; trail < 256; ++trail) {
      const unsigned char bytes[2] = {static_cast<unsigned char>(lead),
                                      static_cast<unsigned char>(trail)};
      const std::uint32_t c = Decode(decoder, bytes, 2);
      if (c != kNone && (c > 0xFFFF || c == 0xFFFF)) Fail("a pair decoded beyond U+FFFE");
      pairs.push_back(c == kNone ? 0xFFFF : static_cast<std::uint16_t>(c));
    }
  }

  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) Fail("cannot write the tables");
  std::fprintf(out, "// Written by veltoma-cp932-table from glibc iconv CP932: %u characters.\n",
               mapped);
  std::fprintf(out, "// The page of each character of the Basic Multilingual Plane, -1 none.\n");
  std::fprintf(out, "static const std::int16_t kEncodePageIndex[256] = {");
  for (int page = 0; page < 256; ++page)
    std::fprintf(out, "%s%d", page ? "," : "", pageIndex[page]);
  std::fprintf(out, "};\n// The page of the tag characters, which iconv drops.\n");
  std::fprintf(out, "static const std::int16_t kEncodeTagPage = %d;\n", pageIndex[0xE0000 / 256]);
  std::fprintf(out, "// Each character's code: 0xFFFF none, 0xFFFE no bytes.\n");
  std::fprintf(out, "static const std::uint16_t kEncodePages[%zu][256] = {\n", pages.size());
  for (const auto& codes : pages) {
    std::fprintf(out, "{");
    for (int low = 0; low < 256; ++low) std::fprintf(out, "%s%u", low ? "," : "", codes[low]);
    std::fprintf(out, "},\n");
  }
  std::fprintf(out,
               "};\n// Each byte alone: its character, 0xFFFFFFFF none, 0xFFFFFFFE a lead byte.\n");
  std::fprintf(out, "static const std::uint32_t kDecodeSingle[256] = {");
  for (int b = 0; b < 256; ++b) std::fprintf(out, "%s%uu", b ? "," : "", single[b]);
  std::fprintf(out, "};\n// The lead bytes' rows of kDecodePairs, 0xFF for other bytes.\n");
  std::fprintf(out, "static const std::uint8_t kDecodeLeadRow[256] = {");
  for (int b = 0, row = 0; b < 256; ++b) {
    const bool lead = single[b] == kLead;
    std::fprintf(out, "%s%d", b ? "," : "", lead ? row : 255);
    if (lead) ++row;
  }
  std::fprintf(out, "};\n// Each lead byte with each second byte: the character, 0xFFFF none.\n");
  std::fprintf(out, "static const std::uint16_t kDecodePairs[%zu][256] = {\n", leads.size());
  for (size_t row = 0; row < leads.size(); ++row) {
    std::fprintf(out, "{");
    for (int trail = 0; trail < 256; ++trail) {
      std::fprintf(out, "%s%u", trail ? "," : "", pairs[row * 256 + trail]);
    }
    std::fprintf(out, "},\n");
  }
  std::fprintf(out, "};\n");
  if (std::fclose(out) != 0) Fail("cannot write the tables");
  iconv_close(encoder);
  iconv_close(decoder);
  return 0;
}
