// A made-up Japanese prose text in Shift_JIS, for measuring the analysis.
//
// The text is built from a small vocabulary by a fixed pseudo-random sequence,
// so that every run writes the same bytes: paragraphs that open with an
// ideographic space and end with CR LF, sentences of kanji and kana with 、
// and 。, dialogue in 「」, now and then ASCII words and digits. Every byte
// pair is valid code page 932, so that a decoder reads the file to its end.
#pragma once

#include <cstdint>

// Writes at least minBytes of prose to the file at path, ending after a whole
// paragraph; false when the file cannot be written.
bool WriteProseFile(const char* path, std::int64_t minBytes);
