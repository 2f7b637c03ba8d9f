"""veltoma-lsp driven over pipes as an editor drives it, its answers held against veltoma-cli.

Usage: protocol_test.py VELTOMA_LSP VELTOMA_CLI
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsp_client import Client, index_of, units  # noqa: E402

LSP = CLI = None
URI = "file:///tmp/veltoma%20lsp/a.txt"
TEXT = "「春の話。\r\nここで、それと、あれと、これと、おわり。」」\n漢字漢字漢字漢字で。𠮷「\n"


def cli_line(text, *args):
    """veltoma-cli --json --from=utf-8's line for text, its file name left empty."""
    with tempfile.NamedTemporaryFile(suffix=".txt", delete=False) as f:
        f.write(text.encode("utf-8"))
    try:
        out = subprocess.run([CLI, "--json", "--from=utf-8", *args, f.name],
                             capture_output=True, check=False).stdout
    finally:
        os.unlink(f.name)
    return without_file(out.rstrip(b"\n"))


def without_file(line):
    return re.sub(rb'^\{"file":"(?:[^"\\]|\\.)*"', b'{"file":""', line)


class ServerCase(unittest.TestCase):
    def client(self, **init):
        c = Client(LSP)
        self.addCleanup(c.kill)
        if init is not None:
            self.init = c.initialize(**init)
        return c

    def report(self, c, uri=URI):
        rid = c.request("veltoma/report", {"textDocument": {"uri": uri}})
        body = c.raw_response(rid)
        prefix = b'{"jsonrpc":"2.0","id":%d,"result":' % rid
        self.assertTrue(body.startswith(prefix), body[:80])
        return body[len(prefix):-1]


class Lifecycle(ServerCase):
    def test_exit_status_and_errors_around_initialize(self):
        c = Client(LSP)
        self.addCleanup(c.kill)
        self.assertEqual(c.call("textDocument/codeLens", {})["error"]["code"], -32002)
        result = c.initialize()
        caps = result["capabilities"]
        self.assertEqual(caps["positionEncoding"], "utf-16")
        self.assertEqual(caps["textDocumentSync"]["change"], 2)
        self.assertIsInstance(caps["codeLensProvider"], dict)
        self.assertEqual(caps["executeCommandProvider"]["commands"], ["veltoma.report"])
        self.assertEqual(c.call("initialize", {"capabilities": {}})["error"]["code"], -32600)
        self.assertEqual(c.call("veltoma/nothing", {})["error"]["code"], -32601)
        c.notify("veltoma/unknownNotification", {"x": 1})
        c.notify("$/cancelRequest", {"id": 99})
        c.notify("textDocument/didSave", {"textDocument": {"uri": URI}})
        self.assertEqual(c.call("shutdown")["result"], None)
        self.assertEqual(c.call("textDocument/codeLens", {})["error"]["code"], -32600)
        c.notify("exit")
        self.assertEqual(c.wait(), 0)

    def test_arguments(self):
        for args, status, stream in [(["--version"], 0, "stdout"), (["--help"], 0, "stdout"),
                                     (["--port=9"], 2, "stderr")]:
            with self.subTest(args=args):
                run = subprocess.run([LSP, *args], capture_output=True, text=True, timeout=10,
                                     stdin=subprocess.DEVNULL)
                self.assertEqual(run.returncode, status)
                self.assertIn("veltoma-lsp", getattr(run, stream))

    def test_exit_without_shutdown_and_end_of_input(self):
        c = Client(LSP, args=["--stdio"])
        self.addCleanup(c.kill)
        c.initialize()
        self.assertEqual(c.finish(), 0)
        c = self.client()
        c.notify("exit")
        self.assertEqual(c.wait(), 1)
        c = self.client()
        self.assertEqual(c.wait(), 1)  # the input ends without exit


class Positions(ServerCase):
    def test_negotiated_unit_for_each_offer(self):
        # 𠮷 is two UTF-16 units, four UTF-8 bytes, one scalar; the lone 「 after it.
        text = "あ𠮷「い\n"
        for offered, unit, character in [
                (None, "utf-16", 3), ([], "utf-16", 3), (["utf-8", "utf-16"], "utf-8", 7),
                (["utf-32", "utf-8"], "utf-32", 2), (["x-bytes", "utf-32"], "utf-32", 2),
                (["x-bytes"], "utf-16", 3)]:
            with self.subTest(offered=offered):
                caps = {} if offered is None else {"general": {"positionEncodings": offered}}
                c = self.client(capabilities=caps, options={"checks": False})
                self.assertEqual(self.init["capabilities"]["positionEncoding"], unit)
                [d] = c.open(URI, text)
                self.assertEqual(d["range"]["start"], {"line": 0, "character": character})
                self.assertEqual(d["range"]["end"],
                                 {"line": 0, "character": character + units("「", unit)})

    def test_range_edits_give_the_text_an_editor_has(self):
        base = "一行目𠮷𠮷の「文」。\r\n二行目、😀と。\n三行目\r四行目。"
        # (start, end, new text) as indices of the str, turned into each unit's positions.
        edits = [
            ((0, 0), "「"),                         # insert at the start
            ((4, 5), "吉"),                         # replace the character of a surrogate pair
            ((5, 7), ""),                           # delete one and the character after it
            ((8, 15), ""),                          # delete across the CR LF
            ((9, 9), "\n追加の行\n"),               # insert lines after a surrogate pair
            ((13, 22), "😀😀」"),                    # replace across lines
        ]
        for unit in ["utf-8", "utf-16", "utf-32"]:
            with self.subTest(unit=unit):
                c = self.client(capabilities={"general": {"positionEncodings": [unit]}})
                c.open(URI, base)
                text = base
                for version, ((start, end), new) in enumerate(edits, start=2):
                    start, end = min(start, len(text)), min(end, len(text))
                    rng = {"start": self.position(text, start, unit),
                           "end": self.position(text, end, unit)}
                    c.notify("textDocument/didChange", {
                        "textDocument": {"uri": URI, "version": version},
                        "contentChanges": [{"range": rng, "text": new}]})
                    text = text[:start] + new + text[end:]
                    c.diagnostics(URI)
                # Two changes in one message apply in order, the second on the text of the first.
                changes = []
                for start, end, new in [(0, 2, "あ"), (1, 1, "\r\n")]:
                    changes.append({"range": {"start": self.position(text, start, unit),
                                              "end": self.position(text, end, unit)}, "text": new})
                    text = text[:start] + new + text[end:]
                c.notify("textDocument/didChange", {
                    "textDocument": {"uri": URI, "version": 99}, "contentChanges": changes})
                c.diagnostics(URI)
                self.assertEqual(without_file(self.report(c)), cli_line(text.replace("\r\n", "\n").replace(
                    "\r", "\n"), "--style", "--check", "--format=genko"))

    @staticmethod
    def position(text, index, unit):
        from lsp_client import protocol_lines
        before = text[:index]
        line = len(protocol_lines(before)) - 1
        last = protocol_lines(before)[-1]
        if before.endswith("\r") and text[index:index + 1] == "\n":
            raise AssertionError("an edit between CR and LF")
        return {"line": line, "character": units(last, unit)}


class Documents(ServerCase):
    def test_close_clears_and_forgets(self):
        c = self.client()
        self.assertTrue(c.open(URI, TEXT))
        c.notify("textDocument/didClose", {"textDocument": {"uri": URI}})
        self.assertEqual(c.diagnostics(URI), [])
        r = c.call("textDocument/codeLens", {"textDocument": {"uri": URI}})
        self.assertEqual(r["error"]["code"], -32602)

    def test_text_rules(self):
        # (text, the diagnostics' codes and start positions)
        for text, expected in [
                ("あ\0い\0」", [("nul", 1, 0, 1)]),
                ("「あ。\rい」」", [("lone-bracket", 2, 1, 2)]),       # a lone CR ends a line
                ("「あ。\r\nい」」", [("lone-bracket", 2, 1, 2)]),
                ("あ\x1a」", []),                                     # the text ends at U+001A
                ("「あ\x1a\0", [("lone-bracket", 2, 0, 0)])]:
            with self.subTest(text=text):
                c = self.client(options={"checks": False})
                got = [(d["code"], d["severity"], d["range"]["start"]["line"],
                        d["range"]["start"]["character"]) for d in c.open(URI, text)]
                self.assertEqual(got, expected)

    def test_diagnostics_cover_what_they_name(self):
        c = self.client()
        diags = c.open(URI, TEXT)
        seen = {}
        for d in diags:
            self.assertEqual(d["source"], "veltoma")
            start = index_of(TEXT, d["range"]["start"], "utf-16")
            end = index_of(TEXT, d["range"]["end"], "utf-16")
            seen[d["code"]] = (TEXT[start:end], d["severity"], d["message"])
        self.assertEqual(seen["lone-bracket"][0], "「")
        self.assertEqual(seen["lone-bracket"][1], 2)
        self.assertEqual(seen["comma-heavy"],
                         ("ここで、それと、あれと、これと、おわり。", 3, "読点が4個あります（3個まで）"))
        self.assertEqual(seen["kanji-run"], ("漢字漢字漢字漢字", 3, "漢字が8字続いています（6字まで）"))
        c.notify("workspace/didChangeConfiguration", {"settings": {"veltoma": {"maxSentence": 5}}})
        long = [d for d in c.diagnostics(URI) if d["code"] == "long-sentence"]
        self.assertEqual([d["message"] for d in long],
                         ["一文が20字です（5字まで）", "一文が10字です（5字まで）"])

    def test_a_sentence_goes_on_past_a_terminator_after_punctuation(self):
        # 。 after 、 ends nothing: the range goes on over the line end to the 。 after a letter.
        text = "あ、。い\nうえお。\n"
        c = self.client(options={"maxSentence": 3, "checks": False})
        got = []
        for d in c.open(URI, text):
            if d["code"] == "long-sentence":
                start = index_of(text, d["range"]["start"], "utf-16")
                end = index_of(text, d["range"]["end"], "utf-16")
                got.append((text[start:end], d["message"]))
        self.assertEqual(got, [("あ、。い\nうえお。", "一文が8字です（3字まで）")])

    def test_code_lens_and_its_refresh(self):
        c = self.client(capabilities={"workspace": {"codeLens": {"refreshSupport": True}}},
                        options={"formats": ["genko", "30x40", "10x10:wp"]})
        self.assertEqual(c.held, [])  # nothing but the answer came before initialized
        c.open(URI, TEXT * 40)
        refresh = c.wait_for(lambda m: m.get("method") == "workspace/codeLens/refresh")
        c.send({"jsonrpc": "2.0", "id": refresh["id"],
                "error": {"code": -32601, "message": "not here"}})
        lenses = c.call("textDocument/codeLens", {"textDocument": {"uri": URI}})["result"]
        line = json.loads(cli_line(TEXT * 40, "--style", "--check",
                                   "--format=genko,30x40,10x10:wp"))
        self.assertEqual([lens["command"]["title"] for lens in lenses], [
            "{:,}字・原稿用紙{}枚（{}行）".format(line["stats"]["total"],
                                         line["manuscript"]["sheets"], line["manuscript"]["lines"]),
            "30字×40行: {}ページ".format(line["formats"][1]["pages"]),
            "10字×10行: {}ページ".format(line["formats"][2]["pages"])])
        self.assertTrue(all(lens["range"]["start"]["line"] == 0 for lens in lenses))
        c.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 2},
                                            "contentChanges": [{"text": "あ"}]})
        c.wait_for(lambda m: m.get("method") == "workspace/codeLens/refresh")
        lenses = c.call("textDocument/codeLens", {"textDocument": {"uri": URI}})["result"]
        self.assertEqual(lenses[0]["command"]["title"], "1字・原稿用紙1枚（1行）")


class Checks(ServerCase):
    # (text, the rule, the text its range covers); each a text with that one place to fix.
    FIXABLE = [("　あ\nいう。\n", "indent", "い"),
               ("　「あいう。」\n", "punct-before-close", "。"),
               ("　えっ！そう。\n", "space-after-mark", "！"),
               ("　あ……ー…と。\n", "odd-ellipsis", "…"),
               ("　あ―と。\n", "odd-dash", "―")]

    @staticmethod
    def apply(text, edit, unit):
        start = index_of(text, edit["range"]["start"], unit)
        end = index_of(text, edit["range"]["end"], unit)
        return text[:start] + edit["newText"] + text[end:]

    def test_quick_fixes_remove_their_diagnostic(self):
        for unit in ["utf-16", "utf-8"]:
            c = self.client(capabilities={"general": {"positionEncodings": [unit]}},
                            options={"style": False})
            for n, (text, rule, covered) in enumerate(self.FIXABLE):
                with self.subTest(unit=unit, rule=rule):
                    uri = f"file:///tmp/fix{n}.txt"
                    body = "　𠮷" + text[1:]  # a surrogate pair before each place
                    found = [d for d in c.open(uri, body) if d["code"] == rule]
                    self.assertEqual(len(found), 1, found)
                    d = found[0]
                    self.assertEqual(d["severity"], 2)
                    start = index_of(body, d["range"]["start"], unit)
                    end = index_of(body, d["range"]["end"], unit)
                    self.assertEqual(body[start:end], covered)
                    actions = c.call("textDocument/codeAction", {
                        "textDocument": {"uri": uri}, "range": d["range"],
                        "context": {"diagnostics": [d]}})["result"]
                    self.assertEqual(len(actions), 1)
                    [edit] = actions[0]["edit"]["changes"][uri]
                    fixed = self.apply(body, edit, unit)
                    c.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2},
                                                        "contentChanges": [{"text": fixed}]})
                    self.assertEqual([x for x in c.diagnostics(uri) if x["code"] == rule], [])

    def test_check_places_and_settings(self):
        text = "あいう。」\n「えお、」と言った！すごい\n……と―と2024年。\n"
        c = self.client(options={"style": False, "maxDigits": 3})
        codes = sorted({d["code"] for d in c.open(URI, text)})
        line = json.loads(cli_line(text, "--check", "--max-digits=3", "--format=genko"))
        expected = {rule for rule, places in line["checks"].items() if places} | {"lone-bracket"}
        self.assertEqual(codes, sorted(expected))
        self.assertIn("long-numeral", codes)
        c.notify("workspace/didChangeConfiguration",
                 {"settings": {"veltoma": {"checks": ["indent"]}}})
        self.assertEqual(sorted({d["code"] for d in c.diagnostics(URI)}),
                         ["indent", "lone-bracket"])
        c.notify("workspace/didChangeConfiguration", {"settings": {"veltoma": {"checks": False}}})
        self.assertEqual({d["code"] for d in c.diagnostics(URI)}, {"lone-bracket"})
        c.notify("workspace/didChangeConfiguration",
                 {"settings": {"veltoma": {"checks": ["nonsense"]}}})
        self.assertIn("nonsense", c.notification("window/showMessage")["params"]["message"])


class Report(ServerCase):
    def test_report_is_the_command_lines_line(self):
        c = self.client(options={"maxKanjiRun": 3, "formats": ["genko", "40x30"]})
        c.open(URI, TEXT)
        expected = cli_line(TEXT.replace("\r\n", "\n"), "--style", "--max-kanji-run=3",
                            "--check", "--format=genko,40x30")
        body = self.report(c)
        self.assertEqual(without_file(body), expected)
        self.assertEqual(json.loads(body)["file"], "/tmp/veltoma lsp/a.txt")
        rid = c.request("workspace/executeCommand", {
            "command": "veltoma.report", "arguments": [{"textDocument": {"uri": URI}}]})
        self.assertEqual(json.loads(c.raw_response(rid))["result"], json.loads(body))
        c.open("untitled:Untitled-1", "あ")
        self.assertEqual(json.loads(self.report(c, "untitled:Untitled-1"))["file"],
                         "untitled:Untitled-1")

    def test_settings_and_bad_values(self):
        c = self.client(options={"style": False, "aozora": True})
        c.open(URI, TEXT)
        self.assertEqual(without_file(self.report(c)),
                         cli_line(TEXT.replace("\r\n", "\n"), "--aozora", "--check",
                                  "--format=genko"))
        for settings, words in [({"maxSentence": "abc"}, "--max-sentence"),
                                ({"maxCommas": 5000}, "--max-commas"),
                                ({"formats": ["genko", "bogus"]}, "unknown format bogus"),
                                ({"formats": "genko"}, "veltoma.formats"),
                                ({"style": "yes"}, "veltoma.style")]:
            with self.subTest(settings=settings):
                c.notify("workspace/didChangeConfiguration", {"settings": {"veltoma": settings}})
                message = c.notification("window/showMessage")["params"]
                self.assertEqual(message["type"], 1)
                self.assertIn(words, message["message"])
        c.notify("workspace/didChangeConfiguration",
                 {"settings": {"veltoma": {"style": True, "aozora": False}}})
        c.diagnostics(URI)
        self.assertEqual(without_file(self.report(c)),
                         cli_line(TEXT.replace("\r\n", "\n"), "--style", "--check", "--format=genko"))


class BadInput(ServerCase):
    def test_each_bad_input_is_told_and_the_documents_stay(self):
        c = self.client()
        c.open(URI, TEXT)
        other = "file:///tmp/other.txt"
        c.open(other, "「")
        log = lambda: c.notification("window/logMessage")["params"]["message"]  # noqa: E731
        c.send_raw(b"Content-Length: 5\r\n\r\n{oops")
        self.assertEqual(c.read()["error"]["code"], -32700)
        c.send_raw(b"Content-Length: 2\r\n\r\n[]")
        self.assertEqual(c.read()["error"]["code"], -32600)
        c.send_raw(b'Content-Length: 31\r\n\r\n{"jsonrpc":"2.0","id":{},"x":1}')
        self.assertEqual(c.read()["error"]["code"], -32600)
        c.send_raw(b"Content-Length: twelve\r\n\r\n")
        self.assertIn("Content-Length", log())
        c.send_raw(b"Content-Type: text/plain\r\n\r\n")
        self.assertIn("without Content-Length", log())
        c.send_raw(b"X-Long: " + b"a" * 20000 + b"\r\n\r\n")
        self.assertIn("longer than 8 KiB", log())
        # A body one byte too short: its rest before the next frame is dropped, that frame kept.
        c.send_raw(b'Content-Length: 20\r\n\r\n{"jsonrpc":"2.0","method":"x"}')
        self.assertEqual(c.read()["error"]["code"], -32700)
        self.assertTrue(c.call("textDocument/codeLens", {"textDocument": {"uri": URI}})["result"])
        self.assertIn("header line without a name", log())
        c.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 9},
                                            "contentChanges": [{"range": {
                                                "start": {"line": 40, "character": 0},
                                                "end": {"line": 40, "character": 1}}, "text": "x"}]})
        self.assertIn("outside", log())
        c.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 9},
                                            "contentChanges": [{"range": {
                                                "start": {"line": 2, "character": 11},
                                                "end": {"line": 2, "character": 11}}, "text": "x"}]})
        self.assertIn("outside", log())  # inside the surrogate pair of 𠮷
        c.notify("textDocument/didChange", {"textDocument": {"uri": "file:///none"},
                                            "contentChanges": []})
        self.assertIn("no open document", log())
        c.notify("textDocument/didOpen", {"textDocument": {"uri": 5}})
        self.assertIn("uri", log())
        r = c.call("veltoma/report", {"textDocument": {}})
        self.assertEqual(r["error"]["code"], -32602)
        r = c.call("workspace/executeCommand", {"command": "veltoma.report", "arguments": []})
        self.assertEqual(r["error"]["code"], -32602)
        big = 256 * 1024 * 1024 + 1
        c.send_raw(b"Content-Length: %d\r\n\r\n" % big)
        chunk = b" " * (1 << 20)
        for _ in range(big // len(chunk)):
            c.send_raw(chunk)
        c.send_raw(b" " * (big % len(chunk)))
        self.assertIn("256 MiB", log())
        self.assertEqual(without_file(self.report(c)),
                         cli_line(TEXT.replace("\r\n", "\n"), "--style", "--check", "--format=genko"))
        self.assertEqual(json.loads(self.report(c, other))["brackets"]["unclosed"], [[1, 1]])
        self.assertEqual(c.finish(), 0)

    def test_cut_input_ends_with_status_1(self):
        c = self.client()
        c.send_raw(b"Content-Length: 100\r\n\r\n{\"jsonrpc\"")
        self.assertEqual(c.wait(), 1)


if __name__ == "__main__":
    LSP, CLI = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
