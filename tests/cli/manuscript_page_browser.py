#!/usr/bin/env python3
"""The page of veltoma-cli --manuscript in a real browser.

For a crafted text and real ones, the page is opened in headless Chromium and
checked against the figures of the same run and against the layout that the
manuscript rules give: one section.sheet per sheet of the JSON, each line's
cells holding exactly the characters the count put there, every cell of the
grid inside its sheet, lines right to left and cells top to bottom. The
same holds for a page in a word-processor format (--format=CxL), laid out by
its own rules, with two half-width characters in one cell. The printout must
have one page a sheet with a Japanese font embedded. A screenshot of the
first sheet of dazai-outo.txt is kept in OUT_DIR.

Usage: manuscript_page_browser.py VELTOMA_CLI CORPUS_DIR OUT_DIR
Exits 77 (a skip for CTest) when Chromium or poppler-utils are missing.
"""

import concurrent.futures
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
CELLS = 20
LINES_PER_SHEET = 20
PRINTED_SHEETS = 200  # sheets printed by one Chromium run
PRINTERS = 2          # Chromium runs printing at once

# Read by the page copy that the test gives to Chromium, never part of the page
# itself: it measures every sheet, line and cell once the page has loaded and
# leaves only its findings, as JSON, in the document that --dump-dom prints.
PROBE = """
<script>
window.addEventListener('load', () => {
  const slack = 0.5;
  const out = {sheets: 0, headers: [], columns: [], lines: [], faults: []};
  const fault = (text) => { if (out.faults.length < 20) out.faults.push(text); };
  const sheets = document.querySelectorAll('section.sheet');
  out.sheets = sheets.length;
  sheets.forEach((sheet, s) => {
    const where = 'sheet ' + (s + 1);
    if (getComputedStyle(sheet).writingMode !== 'vertical-rl') fault(where + ': not vertical-rl');
    const header = sheet.querySelector('header');
    out.headers.push(header ? header.textContent : '');
    const box = sheet.getBoundingClientRect();
    const inside = (r) => r.left >= box.left - slack && r.right <= box.right + slack &&
                          r.top >= box.top - slack && r.bottom <= box.bottom + slack;
    let previousLeft = Infinity;
    let lines = 0;
    let spares = 0;
    for (const column of sheet.querySelectorAll(':scope > .line, :scope > .spare')) {
      const isLine = column.classList.contains('line');
      if (isLine && spares > 0) fault(where + ': a line after an unused column');
      isLine ? ++lines : ++spares;
      const r = column.getBoundingClientRect();
      if (r.right > previousLeft + slack) fault(where + ': columns not right to left');
      previousLeft = r.left;
      let previousBottom = -Infinity;
      const cells = [];
      const hangs = [];
      for (const cell of column.children) {
        const c = cell.getBoundingClientRect();
        const isHang = cell.classList.contains('hang');
        if (!isHang && !inside(c)) fault(where + ': a cell of the grid outside its sheet');
        if (isHang && !inside(c)) fault(where + ': a hanging character outside its sheet');
        if (c.top < previousBottom - slack) fault(where + ': cells not top to bottom');
        if (Math.abs(c.left - r.left) > slack) fault(where + ': a cell beside its column');
        previousBottom = c.bottom;
        if (!isLine) continue;
        if (!cell.classList.contains('cell')) fault(where + ': a child of a line that is no cell');
        if (!isHang && hangs.length > 0) fault(where + ': a cell after a hanging character');
        (isHang ? hangs : cells).push(cell.textContent);
      }
      if (isLine) out.lines.push([cells, hangs]);
      else if (column.children.length !== CELLS) fault(where + ': an unused column not of CELLS cells');
    }
    out.columns.push([lines, spares]);
  });
  const pre = document.createElement('pre');
  pre.id = 'probe';
  pre.textContent = JSON.stringify(out);
  document.body.replaceChildren(pre);
});
</script>
"""

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


# The manuscript rules, written out again here from their description, on the
# bytes as the reader gives them to the analysis.

def codes(data):
    data = data.split(b"\x1a", 1)[0].replace(b"\r", b"")
    i = 0
    while i < len(data):
        b = data[i]
        if 0x80 <= b <= 0x9F or b >= 0xE0:
            trail = data[i + 1] if i + 1 < len(data) else -1
            yield b * 256 + trail
            i += 2
        else:
            yield b
            i += 1


def may_hang(c):
    commas = {0x8141, 0x8143, 0xA4, 0x2C}
    terminators = {0x8142, 0x8144, 0x8148, 0x8149, 0x8176, 0xA1, 0xA3, 0x21, 0x3F}
    return c in commas or c in terminators or c == 0x8178


def is_ascii_digit(c):
    return 0x30 <= c <= 0x39


def shown(c):
    """The text of one character in its cell."""
    if c in (0x20, 0x8140):
        return ""
    if c < 0x20 or c == 0x7F:
        return "\u2421" if c == 0x7F else chr(0x2400 + c)
    raw = bytes([c]) if c < 0x100 else bytes([(c >> 8) & 0xFF, c & 0xFF])
    try:
        text = raw.decode("cp932")
    except UnicodeDecodeError:
        return "\u3013"
    # Python alone maps 0xA0 to a private-use character; a lead byte that
    # Python takes as a character by itself leaves two characters.
    return text if len(text) == 1 and c != 0xA0 else "\u3013"


def layout_wp(data, cells):
    """The lines of the text under the word-processor rules on lines of cells cells:
    [cells, hanging characters] each. Two half-width characters in a row share a cell; one
    alone takes half a cell, and so does the empty half that then ends its line."""
    lines = [[[], []]]
    column = 0
    held = None

    def end_line(line, used):
        nonlocal held
        if held is not None:
            line[0].append(held)
            held = None
        if used % 2:
            line[0].append("")
            used += 1
        line[0].extend([""] * ((2 * cells - used) // 2))

    used = 0  # half cells written on the current line
    for c in codes(data):
        width = 1 if c < 0x100 else 2
        if c == 0x0A:
            end_line(lines[-1], used)
            lines.append([[], []])
            column = used = 0
            continue
        if column + width > 2 * cells:
            if may_hang(c):
                if held is not None:
                    lines[-1][0].append(held)
                    held = None
                    used += 1
                lines[-1][1].append(shown(c))
                column = 2 * cells + 1
                continue
            end_line(lines[-1], used)
            lines.append([[], []])
            column = used = 0
        cells_, _ = lines[-1]
        if width == 1:
            if held is not None:
                cells_.append(held + shown(c))
                held = None
                used += 2
            else:
                held = shown(c)
        else:
            if held is not None:
                cells_.append(held)
                held = None
                used += 1
            cells_.append(shown(c))
            used += 2
        column += width
    end_line(lines[-1], used)
    return lines


def layout(data):
    """The lines of the text on manuscript paper: [cells, hanging characters] each."""
    lines = [[[], []]]
    column = 0
    previous = 0
    for c in codes(data):
        cells, hangs = lines[-1]
        if c == 0x0A:
            lines.append([[""], []])
            column = 1
        elif column >= CELLS and not may_hang(c):
            lines.append([[shown(c)], []])
            column = 1
        elif is_ascii_digit(c) and is_ascii_digit(previous):
            cells[-1] += shown(c)
        elif column < CELLS:
            cells.append(shown(c))
            column += 1
        else:
            hangs.append(shown(c))
        previous = c
    for cells, _ in lines:
        cells.extend([""] * (CELLS - len(cells)))
    return lines


class Browser:
    """Headless Chromium, with a fresh profile for every run."""

    def __init__(self, program, work):
        self.program = program
        self.work = work

    def run(self, url, *options, timeout=600):
        profile = tempfile.mkdtemp(prefix="profile-", dir=self.work)
        command = [self.program, "--headless", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--hide-scrollbars", "--user-data-dir=" + profile,
                   "--virtual-time-budget=10000", *options, url]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=timeout)
        shutil.rmtree(profile, ignore_errors=True)
        return result

    def probe(self, page, cells):
        """What the probe finds in page of cells cells a line, or None when Chromium gave
        nothing."""
        probed = page[:-len(".html")] + "-probe.html"
        with open(page, "rb") as source, open(probed, "wb") as copy:
            copy.write(source.read())
            copy.write(PROBE.replace("CELLS", str(cells)).encode())
        dom = self.run("file://" + probed, "--dump-dom").stdout.decode("utf-8", "replace")
        os.remove(probed)
        found = re.search(r'<pre id="probe">(.*?)</pre>', dom, re.S)
        return json.loads(html.unescape(found.group(1))) if found else None

    def print_pdf(self, page, pdf):
        if os.path.exists(pdf):
            os.remove(pdf)
        self.run("file://" + page, "--no-pdf-header-footer", "--print-to-pdf=" + pdf)
        return os.path.exists(pdf) and os.path.getsize(pdf) > 0

    def screenshot(self, page, png, width, height):
        if os.path.exists(png):
            os.remove(png)
        self.run("file://" + page, "--window-size=%d,%d" % (width, height),
                 "--screenshot=" + png)
        return os.path.exists(png) and os.path.getsize(png) > 0


def measure(cli, text, page, format_name=None):
    """The JSON figures of text, with its manuscript page written to page (in format format_name)."""
    if os.path.exists(page):
        os.remove(page)
    formats = ["--format=" + format_name] if format_name else []
    run = subprocess.run([cli, "--json", "--manuscript=" + page, *formats, text],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    if not check(run.returncode == 0 and os.path.exists(page),
                 "%s: veltoma-cli failed: %s" % (text, run.stderr.decode(errors="replace"))):
        return None
    return json.loads(run.stdout)


def compare_lines(name, found, expected):
    if not check(len(found) == len(expected),
                 "%s: %d lines on the page, the rules give %d" % (name, len(found), len(expected))):
        return
    for number, (got, want) in enumerate(zip(found, expected), start=1):
        if not check(got == want, "%s: line %d is %r, the rules give %r" % (name, number, got, want)):
            return


def pdf_pages(pdf):
    info = subprocess.run(["pdfinfo", pdf], stdout=subprocess.PIPE).stdout.decode()
    pages = re.search(r"^Pages:\s+(\d+)", info, re.M)
    size = re.search(r"^Page size:\s+([\d.]+) x ([\d.]+) pts", info, re.M)
    a4_landscape = size is not None and abs(float(size.group(1)) - 841.9) < 2 and \
        abs(float(size.group(2)) - 595.3) < 2
    return (int(pages.group(1)) if pages else None), a4_landscape


def check_printout(browser, name, page, source, sheets, work):
    """Prints the page, in parts of PRINTED_SHEETS sheets when it has more."""
    if sheets <= PRINTED_SHEETS:
        parts = [(page, sheets)]
    else:
        # The page's own head and end around each run of its sheets: the
        # printout of a thousand sheets at once takes gigabytes.
        head, rest = source.split('<section class="sheet">', 1)
        pieces = ('<section class="sheet">' + rest).split("</section>\n")
        tail, sections = pieces[-1], [p + "</section>\n" for p in pieces[:-1]]
        parts = []
        for first in range(0, len(sections), PRINTED_SHEETS):
            part = os.path.join(work, "%s-part-%d.html" % (name, first // PRINTED_SHEETS + 1))
            run = sections[first:first + PRINTED_SHEETS]
            with open(part, "w", encoding="utf-8") as f:
                f.write(head + "".join(run) + tail)
            parts.append((part, len(run)))

    def printed(part):
        path, count = part
        pdf = path[:-len(".html")] + ".pdf"
        if not check(browser.print_pdf(path, pdf), "%s: Chromium printed no PDF" % path):
            return 0
        pages, a4_landscape = pdf_pages(pdf)
        check(pages == count, "%s: %s printed pages for %d sheets" % (path, pages, count))
        check(a4_landscape, path + ": pages not A4 landscape")
        if path == parts[0][0]:
            fonts = subprocess.run(["pdffonts", pdf], stdout=subprocess.PIPE).stdout.decode()
            japanese = [row for row in fonts.splitlines()[2:]
                        if re.search(r"Mincho|Gothic|CJK|Hiragino|IPA", row) and
                        row.split()[-5] == "yes"]
            check(japanese, "%s: no Japanese font embedded:\n%s" % (name, fonts))
        return pages or 0

    with concurrent.futures.ThreadPoolExecutor(PRINTERS) as pool:
        total = sum(pool.map(printed, parts))
    check(total == sheets, "%s: %d printed pages for %d sheets" % (name, total, sheets))


def check_page(browser, cli, name, text, work, expected=None, printed=True, format_name=None):
    """The checks of one text, on manuscript paper or in the word-processor format format_name
    ("CxL"); returns the page's path."""
    page = os.path.join(work, name + ".html")
    figures = measure(cli, text, page, format_name)
    if figures is None:
        return None
    if format_name:
        cells, lines_per_sheet = (int(n) for n in format_name.split("x"))
        sheets = figures["formats"][0]["pages"]
        lines = figures["formats"][0]["lines"]
    else:
        cells, lines_per_sheet = CELLS, LINES_PER_SHEET
        sheets = figures["manuscript"]["sheets"]
        lines = figures["manuscript"]["lines"]
    with open(text, "rb") as f:
        data = f.read()
    with open(page, "rb") as f:
        source = f.read().decode("utf-8")
    check(not re.search(r"<script|\bsrc=|\bhref=|url\(|@import", source),
          name + ": the page loads or runs something")

    probe = browser.probe(page, cells)
    if not check(probe is not None, name + ": Chromium printed no probe result"):
        return page
    check(probe["sheets"] == sheets,
          "%s: %d section.sheet, the JSON has %d sheets" % (name, probe["sheets"], sheets))
    check(probe["faults"] == [], "%s: %s" % (name, "; ".join(probe["faults"])))
    shown_name = os.path.basename(text)
    check(all(h == "%s%d枚目" % (shown_name, n) for n, h in enumerate(probe["headers"], start=1)),
          "%s: sheets not headed by the file name and their number: %s" %
          (name, probe["headers"][:3]))
    columns = probe["columns"]
    check(all(c == [lines_per_sheet, 0] for c in columns[:-1]),
          "%s: a sheet before the last without %d lines" % (name, lines_per_sheet))
    if columns:
        check(columns[-1] == [lines - lines_per_sheet * (sheets - 1),
                              lines_per_sheet * sheets - lines],
              "%s: the last sheet has %s lines and unused columns" % (name, columns[-1]))
    check(len(probe["lines"]) == lines,
          "%s: %d .line, the JSON has %d lines" % (name, len(probe["lines"]), lines))
    compare_lines(name, probe["lines"], layout_wp(data, cells) if format_name else layout(data))
    if expected is not None:
        compare_lines(name + " (as written down)", probe["lines"], expected)

    if printed:
        check_printout(browser, name, page, source, sheets, work)
    return page


# A crafted text: a full line with 。」 hanging beyond it, a line begun by the
# character after them, blank lines, a digit run, the characters HTML must
# escape, a tab, a code that is no character, half-width brackets and kana,
# and a second sheet.
CRAFTED = ("一二三四五六七八九十一二三四五六七八九十。」次\r\n"
           "\r\n"
           "　2024年<b>&c\t").encode("cp932") + b"\x81\xad" + "｢ｱ｣".encode("cp932") + \
          ("\r\n" * 17 + "終わり").encode("cp932")
EMPTY = [""] * CELLS
CRAFTED_LINES = (
    [[list("一二三四五六七八九十一二三四五六七八九十"), ["。", "」"]],
     [["次"] + EMPTY[1:], []],
     [EMPTY, []],
     [["", "", "2024", "年", "<", "b", ">", "&", "c", "\u2409", "\u3013", "｢", "ｱ", "｣"] +
      EMPTY[14:], []]] +
    [[EMPTY, []]] * 16 +
    [[["", "終", "わ", "り"] + EMPTY[4:], []]])


# A text for lines of 4 cells, 8 half cells, on two sheets of 3 lines:
# half-width letters two to a cell, 。 hanging at a full line and the
# character after it beginning the next, a line break, half-width kana with
# one alone at the end of its line and the empty half cell after it, a letter
# alone before full-width characters, three in a row as a pair and one alone.
WP = "abあcdえ。お\r\nｱｲｳｴｵ\r\nxかきく\r\nあa12い".encode("cp932")
WP_LINES = [
    [["ab", "あ", "cd", "え"], ["。"]],
    [["お", "", "", ""], []],
    [["ｱｲ", "ｳｴ", "ｵ", "", ""], []],
    [["x", "か", "き", "く", ""], []],
    [["あ", "a1", "2", "い", ""], []],
]


def main():
    cli, corpus, out = sys.argv[1:4]
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if chromium is None:
        print("no chromium (Debian package chromium): skipped")
        return SKIP
    if shutil.which("pdfinfo") is None or shutil.which("pdffonts") is None:
        print("no pdfinfo or pdffonts (Debian package poppler-utils): skipped")
        return SKIP
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="manuscript-", dir=out)
    browser = Browser(chromium, work)

    crafted = os.path.join(work, "crafted.txt")
    with open(crafted, "wb") as f:
        f.write(CRAFTED)
    check_page(browser, cli, "crafted", crafted, work, expected=CRAFTED_LINES)
    wp = os.path.join(work, "wp.txt")
    with open(wp, "wb") as f:
        f.write(WP)
    check_page(browser, cli, "wp", wp, work, expected=WP_LINES, format_name="4x3")

    dazai = os.path.join(corpus, "dazai-outo.txt")
    novel = os.path.join(corpus, "dostoevsky-tsumi-to-batsu.txt")
    if not os.path.exists(dazai) or not os.path.exists(novel):
        print("no corpus of real texts at %s: only the crafted text checked" % corpus)
    else:
        page = check_page(browser, cli, "dazai-outo", dazai, work)
        shot = os.path.join(out, "dazai-outo-sheet-1.png")
        # The window is one sheet, 297 x 210 mm at 96 pixels an inch.
        if page and check(browser.screenshot(page, shot, 1123, 794),
                          "Chromium made no screenshot"):
            print("screenshot of the first sheet: " + shot)
        check_page(browser, cli, "novel", novel, work)
        check_page(browser, cli, "dazai-outo-30x40", dazai, work, format_name="30x40")

    if not failures:
        shutil.rmtree(work, ignore_errors=True)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
