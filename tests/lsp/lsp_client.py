"""A client of veltoma-lsp for the tests: the real binary over pipes, messages framed both ways."""

import json
import os
import select
import subprocess
import tempfile
import time

# Each diagnostic's code, and where veltoma-cli's JSON line lists the places of its rule.
RULES = [("lone-bracket", ("brackets", "unopened")), ("lone-bracket", ("brackets", "unclosed")),
         ("long-sentence", ("style", "long_sentences")), ("comma-heavy", ("style", "comma_heavy")),
         ("kanji-run", ("style", "kanji_runs"))] + [
             (rule, ("checks", rule)) for rule in (
                 "indent", "punct-before-close", "space-after-mark", "odd-ellipsis", "odd-dash",
                 "doubled-punct", "interpunct-run", "choonpu-run", "minus", "long-numeral",
                 "same-endings", "mixed-forms")]


class Client:
    """veltoma-lsp started as a child, with its standard input and output as the channel."""

    def __init__(self, binary, timeout=10.0, args=()):
        self.proc = subprocess.Popen([binary, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.timeout = timeout
        self.buffer = b""
        self.next_id = 1
        self.held = []  # messages read while waiting for another one

    def send_raw(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def send(self, message):
        body = json.dumps(message, ensure_ascii=False).encode("utf-8")
        self.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def notify(self, method, params=None):
        message = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)

    def request(self, method, params=None):
        """Sends a request and returns its id."""
        rid = self.next_id
        self.next_id += 1
        message = {"jsonrpc": "2.0", "id": rid, "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)
        return rid

    def _read_message(self, deadline):
        while True:
            head_end = self.buffer.find(b"\r\n\r\n")
            if head_end >= 0:
                headers = self.buffer[:head_end].decode("ascii")
                length = None
                for line in headers.split("\r\n"):
                    name, _, value = line.partition(":")
                    if name.lower() == "content-length":
                        length = int(value.strip())
                assert length is not None, headers
                if len(self.buffer) >= head_end + 4 + length:
                    body = self.buffer[head_end + 4:head_end + 4 + length]
                    self.buffer = self.buffer[head_end + 4 + length:]
                    return body
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no message from veltoma-lsp")
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                data = os.read(self.proc.stdout.fileno(), 1 << 20)
                if not data:
                    raise EOFError("veltoma-lsp closed its output")
                self.buffer += data

    def read(self, raw=False):
        """The next message: parsed, or its body's bytes with raw."""
        if self.held and not raw:
            return self.held.pop(0)
        body = self._read_message(time.monotonic() + self.timeout)
        return body if raw else json.loads(body)

    def wait_for(self, match):
        """Reads until a message for which match is true, holding the others back."""
        deadline = time.monotonic() + self.timeout
        for i, message in enumerate(self.held):
            if match(message):
                return self.held.pop(i)
        while True:
            message = json.loads(self._read_message(deadline))
            if match(message):
                return message
            self.held.append(message)

    def response(self, rid):
        return self.wait_for(lambda m: m.get("id") == rid and "method" not in m)

    def call(self, method, params=None):
        return self.response(self.request(method, params))

    def notification(self, method):
        return self.wait_for(lambda m: m.get("method") == method and "id" not in m)

    def diagnostics(self, uri):
        return self.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                             and m["params"]["uri"] == uri)["params"]["diagnostics"]

    def initialize(self, capabilities=None, options=None):
        params = {"processId": os.getpid(), "rootUri": None, "capabilities": capabilities or {}}
        if options is not None:
            params["initializationOptions"] = options
        result = self.call("initialize", params)["result"]
        self.notify("initialized", {})
        return result

    def open(self, uri, text, version=1):
        self.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "plaintext", "version": version, "text": text}})
        return self.diagnostics(uri)

    def finish(self):
        """shutdown and exit; the exit status."""
        self.call("shutdown")
        self.notify("exit")
        return self.wait()

    def wait(self):
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        return self.proc.wait(timeout=self.timeout)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for stream in (self.proc.stdin, self.proc.stdout):
            try:
                stream.close()
            except BrokenPipeError:
                pass

    def raw_response(self, rid):
        """The body of the response to rid as bytes, the other messages held back."""
        deadline = time.monotonic() + self.timeout
        while True:
            body = self._read_message(deadline)
            message = json.loads(body)
            if message.get("id") == rid and "method" not in message:
                return body
            self.held.append(message)


def utf16_units(text):
    return len(text.encode("utf-16-le")) // 2


def units(text, unit):
    """The length of text in a position unit of the protocol."""
    if unit == "utf-8":
        return len(text.encode("utf-8"))
    if unit == "utf-16":
        return utf16_units(text)
    return len(text)


def protocol_lines(text):
    """The lines of text as the protocol counts them: CR LF, LF and a lone CR each end one."""
    lines, start, i = [], 0, 0
    while i < len(text):
        if text[i] in "\r\n":
            lines.append(text[start:i])
            i += 2 if text[i] == "\r" and text[i + 1:i + 2] == "\n" else 1
            start = i
        else:
            i += 1
    lines.append(text[start:])
    return lines


class LineIndex:
    """The lines of a text and where each begins, for many look-ups in one text."""

    def __init__(self, text):
        self.text = text
        self.lines = protocol_lines(text)
        self.starts = []
        offset = 0
        for line in self.lines:
            self.starts.append(offset)
            offset += len(line)
            offset += 2 if text[offset:offset + 2] == "\r\n" else 1


_index_cache = {}


def line_index(text):
    key = id(text)
    if key not in _index_cache or _index_cache[key].text is not text:
        _index_cache.clear()
        _index_cache[key] = LineIndex(text)
    return _index_cache[key]


def index_of(text, position, unit):
    """The index in text (a str) of a protocol position."""
    index = line_index(text)
    offset = index.starts[position["line"]]
    line = index.lines[position["line"]]
    count = 0
    for k, ch in enumerate(line):
        if count >= position["character"]:
            return offset + k
        count += units(ch, unit)
    return offset + len(line)


def position_of(text, line, column, unit):
    """The protocol position of the character at line and column from 1 in Unicode scalars."""
    return {"line": line - 1,
            "character": units(line_index(text).lines[line - 1][:column - 1], unit)}


def utf8_of_shift_jis(path):
    """A real Shift_JIS text as a str, its line ends as they are."""
    return subprocess.run(["iconv", "-f", "CP932", "-t", "UTF-8", path], capture_output=True,
                          check=True).stdout.decode("utf-8")


def cli_line(cli, text, *args):
    """veltoma-cli --json --style --check --from=utf-8 ARGS... on text (a str, LF line ends)."""
    with tempfile.NamedTemporaryFile(suffix=".txt", delete=False) as f:
        f.write(text.encode("utf-8"))
    try:
        return json.loads(subprocess.run([cli, "--json", "--style", "--check", "--from=utf-8",
                                          *args, f.name], capture_output=True, check=True).stdout)
    finally:
        os.unlink(f.name)


def expected_places(line, text, unit):
    """Each place of veltoma-cli's line on text as (code, protocol position), in RULES' order."""
    return [(code, position_of(text, ln, col, unit)) for code, (group, name) in RULES
            for ln, col, *_ in line[group][name]]
