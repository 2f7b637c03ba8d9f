/*
 * Counts the lines and pages a text fills in three passes: the bytes are filtered, then paired
 * into codes, then walked with a running column. The whole text is in memory, so no pair or column
 * has to survive a chunk boundary.
 */
#include "tests/analysis/paper_reference.h"

#include <algorithm>
#include <vector>

namespace {

// 、 ， ､ , 。 ． ？ ！ 」 ｡ ｣ ! ? and 』, written out as a list.
bool MayHangHere(int c) {
  static const std::vector<int> kHanging = {0x8141, 0x8143, 0xA4, 0x2C, 0x8142, 0x8144, 0x8148,
                                            0x8149, 0x8176, 0xA1, 0xA3, 0x21,   0x3F,   0x8178};
  return std::find(kHanging.begin(), kHanging.end(), c) != kHanging.end();
}

bool Digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

PaperCount ReferencePaperCount(const std::string& bytes, const Paper& format) {
  std::vector<int> text;
  for (const char ch : bytes) {
    const int b = static_cast<unsigned char>(ch);
    if (b == 0x1A) break;
    if (b != 0x0D) text.push_back(b);
  }
  std::vector<int> codes;
  for (size_t i = 0; i < text.size(); ++i) {
    const int b = text[i];
    const bool lead = (b >= 0x80 && b <= 0x9F) || b >= 0xE0;
    if (!lead) {
      codes.push_back(b);
    } else if (i + 1 < text.size()) {
      codes.push_back(b * 256 + text[++i]);
    } else {
      // A lead byte with nothing after it still counts as one full-width character: 0x82 gives
      // 0x81FF, which the width test below takes as 2.
      codes.push_back(b * 256 - 1);
    }
  }
  long long newLines = 0;
  int column = 0;
  int prev = 0;
  for (const int c : codes) {
    if (format.rule == PaperRule::Manuscript) {
      // Column 1 suits both cases: a character moved to the new line fills its first cell, and a
      // break leaves that cell blank.
      if (c == 0x0A || (column >= format.cells && !MayHangHere(c))) {
        ++newLines;
        column = 1;
      } else if (!(Digit(c) && Digit(prev))) {
        ++column;
      }
    } else {
      const int width = c < 0x80 || (c >= 0xA0 && c <= 0xDF) ? 1 : 2;
      if (c == 0x0A) {
        ++newLines;
        column = 0;
      } else if (column + width > 2 * format.cells && !MayHangHere(c)) {
        ++newLines;
        column = width;
      } else {
        column += width;
      }
    }
    prev = c;
  }
  PaperCount count;
  count.lines = newLines + 1;
  count.pages = (count.lines + format.lines - 1) / format.lines;
  return count;
}
