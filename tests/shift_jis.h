// Shift_JIS texts for the tests, written as UTF-8 in their sources.
#pragma once

#include <string>

// The code page 932 bytes of utf8. Each well-formed UTF-8 character is
// converted; any other byte is copied as it stands, so that a test may put a
// lone lead byte or other raw bytes among the characters: ShiftJis("あ\x82").
// Throws std::runtime_error for a character that code page 932 lacks.
std::string ShiftJis(const std::string& utf8);

// The code page 932 bytes of one UTF-8 character, by the platform's converter
// (glibc's iconv, or Windows through UTF-16); throws when it has none.
std::string CodePage932Char(const std::string& character);
