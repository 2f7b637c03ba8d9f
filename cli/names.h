// File names as the command line shows them: quoted for a terminal, as bytes for a script.
#pragma once

#include <string>

#include "cli/codec.h"

// name as a shell reads it back, safe to show on a terminal: unchanged when nothing in it is
// special to a shell; else in single quotes ('a b'), in double quotes when it holds a single
// quote and nothing else a double quote would change ("it's"), and with $'\033' escapes for
// control characters and bytes that are not UTF-8, so that no control byte is ever shown raw.
std::string QuoteName(const std::string& name);

// QuoteName(name) for a table in encoding: in Shift_JIS the name is converted, and a character
// without a Shift_JIS form is escaped as a control character is; a byte of a character's
// Shift_JIS form that reads as a shell character quotes the name as that character would.
std::string QuoteName(const std::string& name, TableEncoding encoding);

// Whether a terminal or a browser may act on c rather than show it, so that a name is never
// shown with it raw: the C0 and C1 controls, DEL, the marks, embeddings, overrides and isolates
// of writing direction (U+061C, U+200E/F, U+202A to U+202E, U+2066 to U+2069: every character
// of Unicode's Bidi_Control property) and the line and paragraph separators (U+2028/9).
bool IsUnshownCharacter(char32_t c);

// bytes in base64 with the standard alphabet and padding.
std::string Base64(const std::string& bytes);

// json with the C1 control characters (U+0080 to U+009F) written as \u escapes, which a terminal
// could otherwise take for control sequences; json is UTF-8 JSON text, as a dump gives it.
std::string EscapeC1InJson(const std::string& json);
