// The character rules of the analysis: Shift_JIS pairs, the character sets,
// the punctuation classes and the place of a character on manuscript paper.
//
// Every rule is a range or an equality test on the character code (a byte by
// itself, or lead x 256 + trail), with no lookup table.
#pragma once

#include <cstdint>

// The punctuation class of one character.
enum class CharClass : int { None = 0, Comma = 1, Terminator = 2 };

// Where a character goes on manuscript paper of 20 x 20 cells.
enum class CellPlacement : int {
  LineBreak,  // a line break: a new line begins, and its first cell stays blank
  NewLine,    // the line was full: a new line begins with this character in its first cell
  NextCell,   // the next cell of the current line
  SameCell,   // an ASCII digit after an ASCII digit: the cell of the digits before it
  Hang,       // punctuation or 』 beyond the 20th cell of a full line
};

// The cells of one manuscript line.
constexpr int kCellsPerLine = 20;

// The lines of one sheet of manuscript paper.
constexpr int kLinesPerSheet = 20;

// Whether low <= c <= high, in one comparison: below low, c - low wraps around to a large value.
constexpr bool InRange(int c, int low, int high) {
  return static_cast<unsigned>(c - low) <= static_cast<unsigned>(high - low);
}

// Whether byte b begins a two-byte character: 0x80-0x9F or 0xE0-0xFF.
constexpr bool IsLeadByte(int b) { return InRange(b, 0x80, 0x9F) || b >= 0xE0; }

// ぁ-ん.
constexpr bool IsHiragana(int c) { return InRange(c, 0x829F, 0x82F1); }

// ァ-ン without ヴ ヵ ヶ, and ｦ-ﾝ with the small kana and ｰ.
constexpr bool IsKatakana(int c) { return InRange(c, 0x8340, 0x8393) || InRange(c, 0xA6, 0xDD); }

// 亜 and every code above it, assigned or not, and ヰ ヱ, which are katakana as well.
constexpr bool IsKanji(int c) { return c >= 0x889F || c == 0x8390 || c == 0x8391; }

// Ａ-Ｚ, the gap after it and ａ-ｏ; A-Z; a-z.
constexpr bool IsLatin(int c) {
  return InRange(c, 0x8260, 0x828F) || InRange(c, 0x41, 0x5A) || InRange(c, 0x61, 0x7A);
}

// 0-9.
constexpr bool IsAsciiDigit(int c) { return InRange(c, 0x30, 0x39); }

// ０ and 0-9; １-９ are not digits.
constexpr bool IsDigit(int c) { return c == 0x824F || IsAsciiDigit(c); }

// 、 ， ､ ,
constexpr bool IsComma(int c) { return c == 0x8141 || c == 0x8143 || c == 0xA4 || c == 0x2C; }

// 。 ． ？ ！ 」 ｡ ｣ ! ?
constexpr bool IsTerminator(int c) {
  return c == 0x8142 || c == 0x8144 || c == 0x8148 || c == 0x8149 || c == 0x8176 || c == 0xA1 ||
         c == 0xA3 || c == 0x21 || c == 0x3F;
}

// A line break.
constexpr int kLineBreak = 0x0A;

// The line break, the space and the ideographic space, which total leaves out.
constexpr bool IsSpaceOrBreak(int c) { return c == kLineBreak || c == 0x20 || c == 0x8140; }

// 「 ｢
constexpr bool IsOpeningBracket(int c) { return c == 0x8175 || c == 0xA2; }

// 」 ｣
constexpr bool IsClosingBracket(int c) { return c == 0x8176 || c == 0xA3; }

// 』, which may hang beyond a full line.
constexpr int kClosingDoubleBracket = 0x8178;

// The punctuation class of code c.
constexpr CharClass ClassOf(int c) {
  if (IsComma(c)) return CharClass::Comma;
  if (IsTerminator(c)) return CharClass::Terminator;
  return CharClass::None;
}

// Punctuation and 』 may hang beyond the 20th cell of a full manuscript line.
constexpr bool MayHang(int c, CharClass cls) {
  return cls != CharClass::None || c == kClosingDoubleBracket;
}

// Places code c, of class cls, after prevCode on a line with column cells used, and updates column.
//
// A line break, or a character that finds the line full and may not hang
// beyond it, begins a new line, whose first cell is then used. Otherwise the
// character takes the next cell, except that a run of ASCII digits shares one
// cell. A full line stays full while punctuation hangs beyond it, so column
// never grows past 20.
constexpr CellPlacement PlaceOnManuscript(int& column, int prevCode, int c, CharClass cls) {
  if (c == kLineBreak) {
    column = 1;
    return CellPlacement::LineBreak;
  }
  if (column >= kCellsPerLine && !MayHang(c, cls)) {
    column = 1;
    return CellPlacement::NewLine;
  }
  if (IsAsciiDigit(c) && IsAsciiDigit(prevCode)) return CellPlacement::SameCell;
  if (column < kCellsPerLine) {
    ++column;
    return CellPlacement::NextCell;
  }
  return CellPlacement::Hang;
}
