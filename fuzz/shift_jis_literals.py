#!/usr/bin/env python3
"""Writes a copy of a C++ source whose string literals hold Shift_JIS bytes.

The project's Japanese texts are written in UTF-8 and compiled with GCC's
-fexec-charset=CP932. Clang has no such option, so the clang builds compile
this copy instead: every non-ASCII character inside a string or character
literal becomes its code page 932 bytes, spelled as three-digit octal escapes
(which, unlike \\x escapes, never run on into the next character). Comments
and the rest of the code are copied as they are.

Usage: shift_jis_literals.py INPUT OUTPUT
"""
import sys


def escape(ch):
    return "".join("\\%03o" % byte for byte in ch.encode("cp932"))


def convert(text):
    out = []
    i = 0
    n = len(text)
    while i < n:
        ch = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(text[i:end])
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(text[i:end])
            i = end
        elif ch in "\"'":
            if ch == '"' and i > 0 and text[i - 1] == "R":
                raise ValueError("raw string literals are not converted")
            out.append(ch)
            i += 1
            while i < n and text[i] != ch:
                if text[i] == "\\":
                    out.append(text[i:i + 2])
                    i += 2
                    continue
                out.append(escape(text[i]) if ord(text[i]) > 0x7F else text[i])
                i += 1
            out.append(ch)
            i += 1
        else:
            out.append(ch)
            i += 1
    return "".join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as source:
        text = source.read()
    with open(sys.argv[2], "w", encoding="utf-8") as target:
        target.write('#line 1 "%s"\n' % sys.argv[1])
        target.write(convert(text))


if __name__ == "__main__":
    main()
