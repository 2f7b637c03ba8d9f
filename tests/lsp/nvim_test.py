"""Neovim, headless, as the server's client on a real text: what it shows against veltoma-cli.

Usage: nvim_test.py VELTOMA_LSP VELTOMA_CLI CORPUS_DIR
Exits 77 when nvim or the text is missing.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsp_client import cli_line, expected_places, utf8_of_shift_jis  # noqa: E402


def main():
    lsp, cli, corpus = sys.argv[1:4]
    source = os.path.join(corpus, "dazai-outo.txt")
    nvim = shutil.which("nvim")
    if nvim is None or not os.path.exists(source):
        print("needs nvim and", source)
        return 77
    with tempfile.TemporaryDirectory() as work:
        text_path = os.path.join(work, "outo.txt")
        with open(text_path, "wb") as f:
            f.write(utf8_of_shift_jis(source).replace("\r\n", "\n").encode("utf-8"))
        out_path = os.path.join(work, "seen.json")
        env = dict(os.environ, VELTOMA_LSP=lsp, VELTOMA_INPUT=text_path, VELTOMA_OUTPUT=out_path,
                   XDG_STATE_HOME=work, XDG_DATA_HOME=work, XDG_CACHE_HOME=work)
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "nvim_client.lua")
        run = subprocess.run([nvim, "--headless", "-u", "NONE", "-i", "NONE", "-n",
                              "-c", "luafile " + script], env=env, timeout=120,
                             capture_output=True, text=True)
        if run.returncode != 0 or not os.path.exists(out_path):
            print(run.stdout, run.stderr)
            return 1
        with open(out_path, encoding="utf-8") as f:
            seen = json.load(f)
    text = seen["text"]
    line = cli_line(cli, text, "--format=genko,30x40")
    # Neovim keeps a diagnostic's column as a byte offset in the line.
    expected = sorted((code, p["line"], p["character"])
                      for code, p in expected_places(line, text, "utf-8"))
    got = sorted((d["code"], d["lnum"], d["col"]) for d in seen["diagnostics"])
    failures = []
    if got != expected:
        failures.append(f"diagnostics differ: {len(got)} seen, {len(expected)} expected; "
                        f"first apart: {[g for g in got if g not in expected][:3]} "
                        f"{[e for e in expected if e not in got][:3]}")
    last = text.rstrip("\n").split("\n")
    typed_ones = [d for d in seen["diagnostics"] if d["code"] == "lone-bracket" and
                  ((d["lnum"] == 0 and d["col"] == len(last[0].encode()) - 3) or
                   d["lnum"] == len(last) - 1)]
    if len(typed_ones) != 2:
        failures.append(f"the typed brackets: {typed_ones}")
    lenses = [(lens["line"], lens["title"]) for lens in seen["lenses"]]
    want = [(0, "{:,}字・原稿用紙{}枚（{}行）".format(line["stats"]["total"],
                                               line["manuscript"]["sheets"],
                                               line["manuscript"]["lines"])),
            (0, "30字×40行: {}ページ".format(line["formats"][1]["pages"]))]
    if lenses != want:
        failures.append(f"code lens {lenses}, expected {want}")
    for failure in failures:
        print(failure)
    print(len(got), "diagnostics,", len(lenses), "lenses seen in Neovim")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
