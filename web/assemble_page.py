#!/usr/bin/env python3
"""assemble_page.py OUT SOURCE_DIR SIMD_JS PORTABLE_JS: writes the page as one file.

The HTML of SOURCE_DIR/page.html gets its styles, its script, its worker's script, the two
modules' loaders and the two modules themselves (base64, each beside its loader's .js) put in its
placeholders, so that the page needs nothing beside it."""
import base64
import pathlib
import sys

LIMIT = 4 * 1024 * 1024


def main():
    out, source, simd_js, portable_js = sys.argv[1:5]
    source = pathlib.Path(source)
    parts = {
        "/*@page.css@*/": (source / "page.css").read_text(encoding="utf-8"),
        "/*@page.js@*/": (source / "page.js").read_text(encoding="utf-8"),
        "/*@page_worker.js@*/": (source / "page_worker.js").read_text(encoding="utf-8"),
    }
    for kind, js in (("simd", simd_js), ("portable", portable_js)):
        js = pathlib.Path(js)
        parts[f"/*@module-{kind}@*/"] = js.read_text(encoding="utf-8")
        wasm = js.with_suffix(".wasm").read_bytes()
        parts[f"/*@wasm-{kind}@*/"] = base64.b64encode(wasm).decode("ascii")
    page = (source / "page.html").read_text(encoding="utf-8")
    for mark, text in parts.items():
        if page.count(mark) != 1:
            sys.exit(f"assemble_page.py: page.html must hold {mark} once")
        if "</script" in text.lower():
            sys.exit(f"assemble_page.py: the text for {mark} would end its element")
        page = page.replace(mark, text)
    data = page.encode("utf-8")
    if len(data) > LIMIT:
        sys.exit(f"assemble_page.py: the page is {len(data)} bytes, more than {LIMIT}")
    pathlib.Path(out).write_bytes(data)


if __name__ == "__main__":
    main()
