/*
 * Gives the table's strings for an encoding from two constant lists, one of Shift_JIS bytes and
 * one of UTF-8 bytes, and turns an encoding's name into the enum value that selects a list. Both
 * lists are filled by position, so a text added to or moved in TableTexts must be added or moved
 * in both, with the labels in row order.
 */
#include "report/table_texts.h"

#include "report/shift_jis_texts.h"

namespace {

// The table's texts in each encoding, from the same list.
const TableTexts kShiftJisTexts = {
    {kLabelTotal, kLabelHiragana, kLabelKatakana, kLabelKanji, kLabelLatin, kLabelDigits,
     kLabelSentences, kLabelSentencesNote, kLabelCommas, kLabelManuscriptLines, kLabelLineBreaks,
     kLabelBracketRegions, kLabelBracketRegionsNote, kLabelBracketedChars,
     kLabelBracketedSentences},
    kAverageLengthOpen,
    kCommasPerSentenceOpen,
    kSheetsOpen,
    kSheetsAnd,
    kLinesClose,
    kBracketWarning,
    kBracketsMore,
    kBracketsFewer,
    kTotalHeading,
};
const TableTexts kUtf8Texts = {
    {kLabelTotalUtf8, kLabelHiraganaUtf8, kLabelKatakanaUtf8, kLabelKanjiUtf8, kLabelLatinUtf8,
     kLabelDigitsUtf8, kLabelSentencesUtf8, kLabelSentencesNoteUtf8, kLabelCommasUtf8,
     kLabelManuscriptLinesUtf8, kLabelLineBreaksUtf8, kLabelBracketRegionsUtf8,
     kLabelBracketRegionsNoteUtf8, kLabelBracketedCharsUtf8, kLabelBracketedSentencesUtf8},
    kAverageLengthOpenUtf8,
    kCommasPerSentenceOpenUtf8,
    kSheetsOpenUtf8,
    kSheetsAndUtf8,
    kLinesCloseUtf8,
    kBracketWarningUtf8,
    kBracketsMoreUtf8,
    kBracketsFewerUtf8,
    kTotalHeadingUtf8,
};

}  // namespace

const TableTexts& TableTextsIn(TextEncoding encoding) {
  // Whatever is not Utf8 gets the Shift_JIS list.
  return encoding == TextEncoding::Utf8 ? kUtf8Texts : kShiftJisTexts;
}

bool TextEncodingNamed(const std::string& name, TextEncoding& encoding) {
  if (name == "utf-8" || name == "utf8") {
    encoding = TextEncoding::Utf8;
  } else if (name == "sjis" || name == "shift_jis" || name == "cp932") {
    encoding = TextEncoding::ShiftJis;
  } else {
    // The match is exact, so "UTF-8" in capitals is refused too; encoding then keeps the caller's
    // value.
    return false;
  }
  return true;
}
