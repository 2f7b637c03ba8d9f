"""The diagnostics of each real text, opened as UTF-8, against veltoma-cli's places on it.

Usage: corpus_test.py VELTOMA_LSP VELTOMA_CLI CORPUS_DIR
Every third line end is sent as a lone CR, which veltoma-cli is given as LF. Exits 77 when the
folder holds no text.
"""

import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsp_client import (Client, cli_line, expected_places, index_of,  # noqa: E402
                        utf8_of_shift_jis)

TERMINATORS = "。．？！」｡｣!?"
COMMAS = "、，､,"


def figure(message):
    return int(re.match(r"\D*([\d,]+)", message).group(1).replace(",", ""))


def check_text(lsp, cli, path, unit):
    raw = utf8_of_shift_jis(path)
    parts = raw.split("\r\n")
    text = "".join(p + ("\r" if i % 3 == 2 else "\r\n") for i, p in enumerate(parts[:-1]))
    text += parts[-1]
    line = cli_line(cli, text.replace("\r\n", "\n").replace("\r", "\n"))
    client = Client(lsp, timeout=60)
    try:
        client.initialize(capabilities={"general": {"positionEncodings": [unit]}})
        diagnostics = client.open("file://" + os.path.abspath(path), text)
        assert client.finish() == 0
    finally:
        client.kill()

    expected = expected_places(line, text, unit)
    got = [(d["code"], d["range"]["start"]) for d in diagnostics]
    key = lambda e: (e[0], e[1]["line"], e[1]["character"])  # noqa: E731
    if sorted(got, key=key) != sorted(expected, key=key):
        missing = [e for e in expected if e not in got][:5]
        extra = [g for g in got if g not in expected][:5]
        raise AssertionError(f"{path} {unit}: missing {missing}, extra {extra}")
    # Each range covers what it names: the figure of its message is counted in it.
    for d in diagnostics:
        start = index_of(text, d["range"]["start"], unit)
        end = index_of(text, d["range"]["end"], unit)
        covered = text[start:end].replace("\r", "\n")
        n = figure(d["message"]) if d["code"] in ("long-sentence", "comma-heavy",
                                                   "kanji-run") else None
        ok = {
            "lone-bracket": lambda: covered in ("「", "」", "｢", "｣"),
            "long-sentence": lambda: covered[-1] in TERMINATORS and
            len(re.sub("[\n 　]", "", covered)) == n,
            "comma-heavy": lambda: covered[-1] in TERMINATORS and
            sum(covered.count(c) for c in COMMAS) == n,
            "kanji-run": lambda: len(covered) == n and "\n" not in covered,
        }.get(d["code"], lambda: len(covered) >= 1)()
        if not ok:
            raise AssertionError(f"{path} {unit}: {d['code']} covers {covered!r}: {d['message']}")
    return len(diagnostics)


def main():
    lsp, cli, corpus = sys.argv[1:4]
    texts = sorted(glob.glob(os.path.join(corpus, "*.txt")))
    if not texts:
        print("no texts in", corpus)
        return 77
    for path in texts:
        for unit in ("utf-16", "utf-8"):
            print(os.path.basename(path), unit, check_text(lsp, cli, path, unit), "diagnostics")
    return 0


if __name__ == "__main__":
    sys.exit(main())
