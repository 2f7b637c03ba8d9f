// File names as the command line shows them: quoted for a terminal, as bytes for a script.
#pragma once

#include <string>

// name as a shell reads it back, safe to show on a terminal: unchanged when nothing in it is
// special to a shell; else in single quotes ('a b'), in double quotes when it holds a single
// quote and nothing else a double quote would change ("it's"), and with $'\033' escapes for
// control characters and bytes that are not UTF-8, so that no control byte is ever shown raw.
std::string QuoteName(const std::string& name);

// bytes in base64 with the standard alphabet and padding.
std::string Base64(const std::string& bytes);

// json with the C1 control characters (U+0080 to U+009F) written as \u escapes, which a terminal
// could otherwise take for control sequences; json is UTF-8 JSON text, as a dump gives it.
std::string EscapeC1InJson(const std::string& json);
