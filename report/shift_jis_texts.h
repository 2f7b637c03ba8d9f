// Every Japanese text of the program, in one place: the results table's, and the window's own
// (its button, its dialog's title and its boxes), which the page shows too.
//
// Each text is written twice: as the Shift_JIS (code page 932) bytes that the
// program stores, draws and passes to the ANSI Win32 operations, spelled as
// octal escapes so that every compiler and checker reads the same bytes
// whatever its execution character set; and beside them in UTF-8, as a person
// reads it. tests/report/shift_jis_texts_test.cpp converts each UTF-8 spelling
// to code page 932 and checks that it gives the bytes.
#pragma once

// XX(name, Shift_JIS bytes, UTF-8 spelling) for every text: the fifteen
// labels of the table, the Japanese pieces of the value rows and of the
// bracket warning, the heading of the sums of many texts, and the window's.
// clang-format off
#define VELTOMA_SHIFT_JIS_TEXTS(XX) \
  XX(kLabelTotal, "\221\123\225\266\216\232\220\224\201\151\203\130\203\171\201\133\203\130,\211\374\215\163\217\234\202\255\201\152:", "全文字数（スペース,改行除く）:") \
  XX(kLabelHiragana, "\202\320\202\347\202\252\202\310\220\224\201\106", "ひらがな数：") \
  XX(kLabelKatakana, "\203\112\203\136\203\112\203\151\220\224\201\151\203\225\203\226\217\234\202\255\201\152:", "カタカナ数（ヵヶ除く）:") \
  XX(kLabelKanji, "\212\277\216\232\220\224\201\151\203\225\203\226\212\334\202\336\201\152:", "漢字数（ヵヶ含む）:") \
  XX(kLabelLatin, "\211\160\216\232\220\224:", "英字数:") \
  XX(kLabelDigits, "\220\224\216\232\220\224\201\151\203\101\203\211\203\162\203\101\220\224\216\232\202\314\202\335\201\152:", "数字数（アラビア数字のみ）:") \
  XX(kLabelSentences, "\225\266\217\315\202\314\220\224:", "文章の数:") \
  XX(kLabelSentencesNote, "\201\151\201\102\201\101\201\111\201\110\201\166\202\314\220\224\201\101\230\101\221\261\202\315\217\234\202\255\201\152", "（。、！？」の数、連続は除く）") \
  XX(kLabelCommas, "\201\101\201\103\202\314\220\224:", "、，の数:") \
  XX(kLabelManuscriptLines, "20\201\17620\214\264\215\145\227\160\216\206\202\311\202\250\202\257\202\351\215\163\220\224:", "20×20原稿用紙における行数:") \
  XX(kLabelLineBreaks, "\214\314\210\323\202\314\211\374\215\163\202\314\220\224:", "故意の改行の数:") \
  XX(kLabelBracketRegions, "\214\256\212\207\214\312\202\305\210\315\202\334\202\352\202\275\227\314\210\346\202\314\220\224:", "鍵括弧で囲まれた領域の数:") \
  XX(kLabelBracketRegionsNote, "\201\151\214\256\212\207\214\312\223\340\202\314\214\256\212\207\214\312\202\315\220\224\202\246\202\310\202\242\201\152", "（鍵括弧内の鍵括弧は数えない）") \
  XX(kLabelBracketedChars, "\214\256\212\207\214\312\202\305\210\315\202\334\202\352\202\275\221\123\225\266\216\232\220\224:", "鍵括弧で囲まれた全文字数:") \
  XX(kLabelBracketedSentences, "\214\256\212\207\214\312\202\305\210\315\202\334\202\352\202\275\225\266\217\315\202\314\220\224:", "鍵括弧で囲まれた文章の数:") \
  XX(kAverageLengthOpen, " (\225\275\213\317\225\266\222\267\201\106", " (平均文長：") \
  XX(kCommasPerSentenceOpen, " (\225\266\217\315\222\206\225\275\213\317\201\106", " (文章中平均：") \
  XX(kSheetsOpen, " (\214\264\215\145\227\160\216\206", " (原稿用紙") \
  XX(kSheetsAnd, "\226\207\202\306", "枚と") \
  XX(kLinesClose, "\215\163)", "行)") \
  XX(kBracketWarning, "!!\214\256\212\207\214\312\202\252\225\163\220\263!!\201\106 <\201\165> \202\252 <\201\166> \202\346\202\350", "!!鍵括弧が不正!!： <「> が <」> より") \
  XX(kBracketsMore, "\214\302\221\275\202\242\202\305\202\267", "個多いです") \
  XX(kBracketsFewer, "\214\302\217\255\202\310\202\242\202\305\202\267", "個少ないです") \
  XX(kTotalHeading, "\215\207\214\166", "合計") \
  XX(kButtonText, "\212\112\202\255", "開く") \
  XX(kDialogTitle, "\203\164\203\100\203\103\203\213\202\360\212\112\202\255", "ファイルを開く") \
  XX(kNotOneFileMessage, "\225\241\220\224\202\314\203\164\203\100\203\103\203\213\202\360\216\167\222\350\202\265\202\304\202\334\202\271\202\361\202\251\201\110", "複数のファイルを指定してませんか？") \
  XX(kReadErrorMessage, "\223\307\202\335\215\236\202\335\203\107\203\211\201\133", "読み込みエラー") \
  XX(kFinishedMessage, "\211\360\220\315\217\111\227\271", "解析終了") \
  /* end of the texts */
// clang-format on

// Each text as a constant of its Shift_JIS bytes: kLabelTotal, kBracketWarning...
#define VELTOMA_SHIFT_JIS_TEXT(name, shiftJis, utf8) inline constexpr char name[] = shiftJis;
VELTOMA_SHIFT_JIS_TEXTS(VELTOMA_SHIFT_JIS_TEXT)
#undef VELTOMA_SHIFT_JIS_TEXT

// Each text as a constant of its UTF-8 spelling, for a table written in UTF-8:
// kLabelTotalUtf8, kBracketWarningUtf8... The u8 prefix keeps the bytes UTF-8
// whatever the compiler's execution character set.
#define VELTOMA_UTF8_TEXT(name, shiftJis, utf8) inline constexpr char name##Utf8[] = u8"" utf8;
VELTOMA_SHIFT_JIS_TEXTS(VELTOMA_UTF8_TEXT)
#undef VELTOMA_UTF8_TEXT
