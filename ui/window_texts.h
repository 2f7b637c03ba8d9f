// The Japanese texts of the window itself: its button, its dialog's title and its three boxes.
//
// Spelled as report/shift_jis_texts.h spells the table's texts: the Shift_JIS
// (code page 932) bytes as octal escapes, and beside them the UTF-8 that a
// person reads; tests/ui/window_texts_test.cpp checks that the two agree.
#pragma once

// XX(name, Shift_JIS bytes, UTF-8 spelling) for every text of the window.
// clang-format off
#define VELTOMA_WINDOW_TEXTS(XX) \
  XX(kButtonText, "\212\112\202\255", "開く") \
  XX(kDialogTitle, "\203\164\203\100\203\103\203\213\202\360\212\112\202\255", "ファイルを開く") \
  XX(kNotOneFileMessage, "\225\241\220\224\202\314\203\164\203\100\203\103\203\213\202\360\216\167\222\350\202\265\202\304\202\334\202\271\202\361\202\251\201\110", "複数のファイルを指定してませんか？") \
  XX(kReadErrorMessage, "\223\307\202\335\215\236\202\335\203\107\203\211\201\133", "読み込みエラー") \
  XX(kFinishedMessage, "\211\360\220\315\217\111\227\271", "解析終了") \
  /* end of the texts */
// clang-format on

// Each text as a constant of its Shift_JIS bytes: kButtonText, kReadErrorMessage...
#define VELTOMA_WINDOW_TEXT(name, shiftJis, utf8) inline constexpr char name[] = shiftJis;
VELTOMA_WINDOW_TEXTS(VELTOMA_WINDOW_TEXT)
#undef VELTOMA_WINDOW_TEXT
