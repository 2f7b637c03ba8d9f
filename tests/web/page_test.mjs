// The page in a real browser: Debian's chromium driven by playwright-core.
//
// node tests/web/page_test.mjs PAGE CLI CORPUS OUT
// Each real text of CORPUS, as it is and in UTF-8 and UTF-16, is chosen in the page, and typed
// texts are typed into it; its rows, its saved report and its sheets must equal what the command
// line CLI writes for the same input (--json, --manuscript). The page may send no request and
// throw no error. A screenshot of the page with the longest novel loaded is kept in OUT.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const [pagePath, cli, corpus, out] = process.argv.slice(2);
const pageUrl = pathToFileURL(path.resolve(pagePath)).href;
const work = path.resolve(out, "page-test");
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

let failures = 0;
function check(ok, what, detail = "") {
  console.log(`${ok ? "ok" : "not ok"} - ${what}`);
  if (!ok) {
    failures += 1;
    if (detail) console.log(`  ${detail.split("\n").join("\n  ")}`);
  }
}

// What the command line writes for an input: its JSON line and the hash of each of its sheets.
const cliPages = [];
function runCli(args, input) {
  const page = path.join(work, `cli-${cliPages.length}.html`);
  cliPages.push(page);
  const json = execFileSync(path.resolve(cli), ["--json", `--manuscript=${page}`, ...args],
    { cwd: work, input, maxBuffer: 1 << 26, stdio: ["pipe", "pipe", "ignore"] }).toString("utf8");
  return { json, page };
}

// The hashes of the sheets of a page (FNV-1a over each sheet's HTML), computed in the browser;
// typed, the command line's name of the standard input is the page's name of typed text.
function sheetHashes(root, typed) {
  return [...root.querySelectorAll("section.sheet")].map((sheet) => {
    let h = 0x811c9dc5;
    let html = sheet.outerHTML;
    if (typed) html = html.replace('<span class="name">標準入力</span>', '<span class="name">入力した文章</span>');
    for (let i = 0; i < html.length; ++i) h = Math.imul(h ^ html.charCodeAt(i), 0x01000193) >>> 0;
    return h;
  });
}

// Debian's chromium, or the one VELTOMA_CHROMIUM names; without the background connections that
// a closed network refuses.
const browserArgs = ["--disable-background-networking", "--disable-component-update",
  "--disable-sync", "--disable-quic", "--no-first-run"];
const browser = await chromium.launch({
  executablePath: process.env.VELTOMA_CHROMIUM ?? "/usr/bin/chromium",
  args: browserArgs,
});
const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 800 } });
const requests = [];
const errors = [];

async function openPage(init, inContext = context) {
  const page = await inContext.newPage();
  page.on("request", (request) => {
    const url = request.url();
    if (url !== pageUrl && !url.startsWith("blob:")) requests.push(url);
  });
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  if (init) await page.addInitScript(init);
  await page.goto(pageUrl);
  await page.evaluate(() => window.veltoma.ready);
  return page;
}

// Runs action, then waits until the page has recounted and drawn its sheets.
async function recounted(page, action) {
  const before = await page.evaluate(() => Number(document.documentElement.dataset.recounts ?? 0));
  await action();
  await page.waitForFunction((n) => Number(document.documentElement.dataset.recounts ?? 0) > n,
    before, { timeout: 60000 });
  await page.waitForFunction(() => document.querySelector("[data-manuscript]").dataset.state !== "waiting",
    null, { timeout: 120000 });
}

async function shownRows(page) {
  return page.evaluate(() => Object.fromEntries(
    [...document.querySelectorAll("[data-row]")].map((e) => [e.dataset.row, e.textContent])));
}

async function savedJson(page) {
  const [download] = await Promise.all([page.waitForEvent("download"),
    page.click('[data-action="save-json"]')]);
  return fs.readFileSync(await download.path(), "utf8");
}

// The page's figures, saved report and sheets against the command line's.
async function compare(page, what, expected) {
  const report = JSON.parse(expected.json);
  const rows = await shownRows(page);
  const mismatched = [15, ...Array.from({ length: 15 }, (_, i) => 20 + i)]
    .filter((r) => (rows[r] ?? "") !== (report.rows[r] ?? ""));
  check(mismatched.length === 0, `${what}: the rows`, mismatched
    .map((r) => `row ${r}: page ${JSON.stringify(rows[r])}, cli ${JSON.stringify(report.rows[r])}`).join("\n"));
  const saved = await savedJson(page);
  check(saved === expected.json, `${what}: the saved report`, `page ${saved}\ncli  ${expected.json}`);
  await page.evaluate(() => window.veltoma.drawAll());
  const ours = await page.evaluate(`(${sheetHashes})(document.querySelector("[data-manuscript]"), false)`);
  const cliPage = await context.newPage();
  await cliPage.goto(pathToFileURL(expected.page).href);
  const theirs = await cliPage.evaluate(`(${sheetHashes})(document, ${report.file === "-"})`);
  await cliPage.close();
  const first = theirs.findIndex((h, i) => ours[i] !== h);
  check(ours.length === theirs.length && first < 0, `${what}: the ${theirs.length} sheets`,
    `page ${ours.length} sheets, cli ${theirs.length}; first different: ${first + 1}`);
}

const page = await openPage();

// The real texts, as they are and in UTF-8 and UTF-16 with a byte-order mark (the shortest in UTF-8
// with one too, which the report leaves out as the command line does); when there are none,
// a small one of our own, and a long one of it repeated, for the checks of a long text's sheets (some 1,350 on 20 x 20
// paper, drawn as they come into view; over 2,000 at 10 x 10, offered).
let textDir = corpus;
let texts = fs.existsSync(corpus) ? fs.readdirSync(corpus).filter((name) => name.endsWith(".txt")).sort() : [];
if (texts.length === 0) {
  console.log(`# no real texts in ${corpus}: a short text of the test's own instead`);
  const own = "猫の話\n\n-------------------------------------------------------\n【テキスト中に現れる記号について】\n" +
    "《》：ルビ\n-------------------------------------------------------\n\n　｜吾輩《わがはい》は猫である。" +
    "「名前はまだ無い［＃「無い」に傍点］。\n\n底本：「手作りの本」\n";
  textDir = path.join(work, "own");
  fs.mkdirSync(textDir);
  fs.writeFileSync(path.join(textDir, "aozora-own.txt"), execFileSync("iconv", ["-f", "UTF-8", "-t", "CP932"], { input: own }));
  fs.writeFileSync(path.join(textDir, "own-long.txt"), execFileSync("iconv", ["-f", "UTF-8", "-t", "CP932"], { input: own.repeat(1800) }));
  texts = ["aozora-own.txt", "own-long.txt"];
}
const novels = [];
const sizeOf = (name) => fs.statSync(path.join(textDir, name)).size;
const shortest = [...texts].sort((a, b) => sizeOf(a) - sizeOf(b))[0];
for (const name of texts) {
  const base = name.replace(/\.txt$/, "");
  const copies = [[name, null], [`${base}-utf8.txt`, "UTF-8"], [`${base}-utf16.txt`, "UTF-16"]];
  if (name === shortest) copies.push([`${base}-utf8-bom.txt`, "UTF-8", Buffer.from([0xef, 0xbb, 0xbf])]);
  for (const [copy, encoding, mark] of copies) {
    const file = path.join(work, copy);
    const bytes = fs.readFileSync(path.join(textDir, name));
    const text = encoding ? execFileSync("iconv", ["-f", "CP932", "-t", encoding], { input: bytes, maxBuffer: 1 << 26 }) : bytes;
    fs.writeFileSync(file, mark ? Buffer.concat([mark, text]) : text);
    await recounted(page, () => page.setInputFiles('input[type="file"]', file));
    const expected = runCli([copy]);
    await compare(page, copy, expected);
    novels.push([bytes.length, file]);
    if (encoding === null) {
      // The box holds the file's text: measured as typed, it gives the file's tallies.
      check(await page.textContent('[data-shown="name"]') === copy && (await page.title()).includes(copy),
        `${copy}: its name above the box and in the title`);
      await recounted(page, () => page.dispatchEvent("textarea", "input"));
      const typedReport = JSON.parse(await savedJson(page));
      check(JSON.stringify(typedReport.stats) === JSON.stringify(JSON.parse(expected.json).stats),
        `${copy}: the text in the box counts as the file`, `box ${JSON.stringify(typedReport.stats)}`);
    }
  }
}


// Every message the page shows is Japanese: no ASCII word of three letters or more, but for the
// names of files, encodings, formats, JSON and the product.
const allowed = /[\w.-]+\.txt|[\w.-]+\.png|Shift_JIS|UTF-8|UTF-16(LE|BE)?|JSON|veltoma|genko|\d+x\d+(:\w+)?/g;
const shownMessages = new Set();
async function collectMessages(page) {
  const messages = await page.evaluate(() => [...document.querySelectorAll(
    '[data-shown="message"], .field-note, .box-note, [data-shown="sheets"], [data-shown="encoding"], .places h2, .style p, .more')]
    .filter((e) => !e.hidden && e.textContent !== "").map((e) => e.textContent));
  for (const message of messages) shownMessages.add(message);
}
const field = (page, name) => page.evaluate((n) => {
  const input = document.getElementById(n);
  const note = document.getElementById(input.getAttribute("aria-describedby"));
  return { invalid: input.getAttribute("aria-invalid") === "true", note: note.hidden ? "" : note.textContent };
}, name);
async function selectionAfterClick(page, selector, n = 0) {
  await page.evaluate(() => document.querySelector("textarea").setSelectionRange(0, 0));
  await page.locator(selector).nth(n).click();
  await page.waitForFunction(() => {
    const t = document.querySelector("textarea");
    return t.selectionEnd > t.selectionStart;
  }, null, { timeout: 20000 }).catch(() => {});
  return page.evaluate(() => {
    const t = document.querySelector("textarea");
    return t.value.slice(t.selectionStart, t.selectionEnd);
  });
}
async function fillAndApply(page, selector, value) {
  await recounted(page, async () => {
    await page.fill(selector, value);
    await page.press(selector, "Enter");
  });
}

// The markup filter, on and off again.
const sample = path.join(work, texts.find((name) => name.includes("aozora")) ?? texts[0]);
const sampleName = path.basename(sample);
await recounted(page, () => page.setInputFiles('input[type="file"]', sample));
await recounted(page, () => page.check('input[name="aozora"]'));
await compare(page, `${sampleName} with aozora`, runCli(["--aozora", sampleName]));
await recounted(page, () => page.uncheck('input[name="aozora"]'));
await compare(page, `${sampleName} without aozora`, runCli([sampleName]));

// Formats, as --format takes them, and as a writer types them (× ＊, full-width digits, 、 ，,
// the figures' own words): the report gains them and the page shows the table's lines. A format
// that is none is marked at its field, and the figures follow the other fields.
const formatCases = [
  ["genko,40x30,20x20:wp", "genko,40x30,20x20:wp"],
  ["３０×４０、４２×３４", "30x40,42x34"],
  ["30字×40行，20＊20", "30x40,20x20"],
  ["20字×20行 原稿用紙", "20x20:genko"],
];
for (const [typedFormat, option] of formatCases) {
  await fillAndApply(page, "#format", typedFormat);
  await compare(page, `${sampleName} with the format ${typedFormat}`, runCli([`--format=${option}`, sampleName]));
}
await fillAndApply(page, "#format", "genko,40x30,20x20:wp");
const withFormats = ["--format=genko,40x30,20x20:wp", sampleName];
const table = execFileSync(path.resolve(cli), withFormats, { cwd: work }).toString("utf8").trimEnd().split("\n");
const shownFormats = (await page.textContent('[data-shown="formats"]')).trimEnd();
check(shownFormats === table.slice(-3).join("\n"), "the formats' lines are the table's", `page ${shownFormats}\ncli  ${table.slice(-3).join("\n")}`);
await fillAndApply(page, "#format", "0x5");
const badFormat = await field(page, "format");
check(badFormat.invalid && badFormat.note !== "", "a format that is none is marked at its field", JSON.stringify(badFormat));
await collectMessages(page);
check(await savedJson(page) === runCli([sampleName]).json, "a format that is none leaves the figures to the other fields");
await fillAndApply(page, "#format", "");
check(!(await field(page, "format")).invalid, "an empty format is no fault");

// The style with a limit of its own, as --style and --max-sentence: the report and the block
// under the table are the command line's; a limit out of bounds is marked at its field and the
// figures follow the others; without the style it stops mattering.
const placeholders = await page.evaluate(() => [...document.querySelectorAll("input[data-limit]")].map((e) => [e.value, e.placeholder]));
check(JSON.stringify(placeholders) === JSON.stringify([["", "100"], ["", "3"], ["", "6"], ["", "2"], ["", "2"], ["", "1"]]), "the limits are empty, their defaults as placeholders", JSON.stringify(placeholders));
await recounted(page, () => page.check('input[name="style"]'));
await fillAndApply(page, "#max-sentence", "６０");
const withStyle = ["--style", "--max-sentence=60", sampleName];
await compare(page, `${sampleName} with the style`, runCli(withStyle));
const styleTable = execFileSync(path.resolve(cli), withStyle, { cwd: work }).toString("utf8");
const styleLines = await page.evaluate(() => [...document.querySelectorAll('[data-shown="style"] p')].map((p) => p.textContent));
check(styleLines.length > 0 && styleLines.every((line) => styleTable.includes(`${line}\n`)), "the style's block is the table's", styleLines.join("\n"));
await fillAndApply(page, "#max-commas", "2");
await fillAndApply(page, "#max-sentence", "0");
const badLimit = await field(page, "max-sentence");
check(badLimit.invalid && badLimit.note !== "", "a limit out of bounds is marked at its field", JSON.stringify(badLimit));
check(await savedJson(page) === runCli(["--style", "--max-commas=2", sampleName]).json, "a limit out of bounds leaves the figures to the other fields");
await collectMessages(page);
await recounted(page, () => page.uncheck('input[name="style"]'));
check(await savedJson(page) === runCli([sampleName]).json, "without the style, a limit out of bounds changes nothing");
await fillAndApply(page, "#max-sentence", "");
await fillAndApply(page, "#max-commas", "");

// Printed, each sheet fills an A4 landscape page, and nothing else is printed; the sheets not
// drawn yet are drawn first.
const drawnBefore = await page.evaluate(() => document.querySelectorAll("section.sheet").length);
const pdf = path.join(work, "printed.pdf");
await page.pdf({ path: pdf, preferCSSPageSize: true });
const info = execFileSync("pdfinfo", [pdf]).toString();
const sheetCount = JSON.parse(await savedJson(page)).manuscript.sheets;
check(info.includes(`Pages:           ${sheetCount}\n`) && /Page size: +841\.\d+ x 594\.\d+ pts/.test(info),
  `printed, the ${sheetCount} sheets (${drawnBefore} drawn before) are as many A4 landscape pages`, info);

// A file that is no text, dropped: a PNG (its signature holds a 0x1A, then controls), a file
// with a NUL byte, UTF-16 with a control: the page says so and keeps the figures it had.
const rowsBefore = await shownRows(page);
const savedBefore = await savedJson(page);
const boxBefore = await page.inputValue("textarea");
const png = Buffer.from("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000a49444154789c6300010000050001", "hex");
const utf16Control = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from("あいう\x07えお", "utf16le")]);
const notTexts = [["picture.png", [...png]], ["nul.txt", [...Buffer.from("abc\0def")]], ["bell.txt", [...utf16Control]]];
for (const [name, bytes] of notTexts) {
  await recounted(page, () => page.evaluate(([fileName, content]) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(content)], fileName));
    document.querySelector("[data-drop]").dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true }));
  }, [name, bytes]));
  const message = await page.textContent('[data-shown="message"]');
  check(message.startsWith("テキストファイルではないようです") && await page.isVisible('[data-shown="message"]'), `${name} is told to be no text`, message);
  check(JSON.stringify(await shownRows(page)) === JSON.stringify(rowsBefore) && await savedJson(page) === savedBefore &&
    await page.inputValue("textarea") === boxBefore, `${name} leaves the figures and the box as they were`);
}
await collectMessages(page);

// Two files dropped at once: told as the window tells it, and nothing counted.
await page.evaluate(() => {
  const data = new DataTransfer();
  data.items.add(new File(["一"], "one.txt"));
  data.items.add(new File(["二"], "two.txt"));
  document.querySelector("[data-drop]").dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true }));
});
check(await page.textContent('[data-shown="message"]') === "複数のファイルを指定してませんか？", "two files dropped are told");
check(JSON.stringify(await shownRows(page)) === JSON.stringify(rowsBefore), "two files dropped leave the rows as they were");

// What the box cannot hold of a file as it is, told beside it: a 0x1A before the end, a lone
// carriage return, bytes that are no character; the figures are the file's all the same.
const odd = [
  ["eof.txt", Buffer.from("前の文。\r\n\x1A後ろの文。\r\n"), "0x1A"],
  ["cr.txt", Buffer.from("一行目\r二行目\r\n", "utf8"), "CR"],
  ["bytes.txt", Buffer.from([0x82, 0xa0, 0x82, 0xa2, 0xa0, 0x82, 0xa4, 0x0a]), "\uFFFD"],
];
for (const [name, bytes, mark] of odd) {
  fs.writeFileSync(path.join(work, name), bytes);
  await recounted(page, () => page.setInputFiles('input[type="file"]', path.join(work, name)));
  const note = await page.evaluate(() => {
    const e = document.querySelector('[data-shown="box-note"]');
    return e.hidden ? "" : e.textContent;
  });
  check(note.includes(mark), `${name}: what the box cannot hold is told beside it`, note);
  check(await savedJson(page) === runCli([name]).json, `${name}: the figures are the file's`);
}
check((await page.inputValue("textarea")) === "あい\uFFFDう\n", "bytes that are no character stand as U+FFFD in the box");

// A text of more than a million characters stays out of the box until asked for: its figures
// are the file's, and a place's link puts it there first.
fs.writeFileSync(path.join(work, "long.txt"), `${"あ".repeat(1000000)}\n「`);
await recounted(page, () => page.setInputFiles('input[type="file"]', path.join(work, "long.txt")));
const held = [await page.inputValue("textarea"), await page.textContent('[data-shown="box-note"]'), await page.isVisible('[data-action="fill-box"]')];
check(held[0] === "" && held[1].includes("1,000,002字") && held[2], "a text of a million characters is not put in the box at once", held.slice(1).join(" "));
check(await savedJson(page) === runCli(["long.txt"]).json, "a text kept out of the box has the file's figures");
check(await selectionAfterClick(page, '[data-places] a', 0) === "「" && (await page.inputValue("textarea")).length === 1000002,
  "a place's link puts the text in the box and selects its place");
await collectMessages(page);
await collectMessages(page);

// Typed texts, read as UTF-8 standard input: brackets left open, characters that no code decodes
// to but iconv encodes (as a Mac types them), characters without a Shift_JIS form, and nothing.
const typed = [
  "「こんにちは」と言った。\n「さようなら",
  "波ダッシュ〜、全角マイナス−、円記号¥、ダブルバー‖。\n𠮷野家😀と👍🏽、ハングル한국어。\n",
  "ｱｲｳｴｵ 123 abc」\n\n\n」終わり。",
  "",
];
for (const [i, text] of typed.entries()) {
  await recounted(page, () => page.fill("textarea", text));
  await compare(page, `typed text ${i + 1}`, runCli(["--from=utf-8", "-"], Buffer.from(text, "utf8")));
}
check(await page.textContent('[data-shown="name"]') === "入力した文章" && !(await page.textContent('[data-shown="encoding"]')).includes("UTF-8"),
  "typed text is named 「入力した文章」, with no encoding read");

// Every kind of place is a link that selects exactly what it names in the box: a bracket, a
// long sentence, one whose 。 after a comma ends nothing, a comma-heavy one, a kanji run; ten of
// a list shown, 「さらに表示」 for the rest.
const placesText = "前書き。\n𠮷「これは、とても、長くて、読点の多い、文である。」\n国際連合安全保障理事会常任理事国の話。\n" +
  "あ、。いうえおかきくけこさし。\n" + "「".repeat(12) + "\n";
await recounted(page, () => page.check('input[name="style"]'));
await fillAndApply(page, "#max-sentence", "10");
await recounted(page, () => page.fill("textarea", placesText));
const placeCases = [
  ['[data-places] a[data-kind="bracket"]', 0, "「"],
  ['[data-shown="style"] ul:nth-of-type(1) a', 0, "𠮷「これは、とても、長くて、読点の多い、文である。"],
  ['[data-shown="style"] ul:nth-of-type(1) a', 2, "あ、。いうえおかきくけこさし。"],
  ['[data-shown="style"] ul:nth-of-type(2) a', 0, "𠮷「これは、とても、長くて、読点の多い、文である。"],
  ['[data-shown="style"] ul:nth-of-type(3) a', 0, "国際連合安全保障理事会常任理事国"],
];
for (const [selector, n, expected] of placeCases) {
  const selected = await selectionAfterClick(page, selector, n);
  check(selected === expected, `a place (${selector}) selects what it names`, JSON.stringify(selected));
}
const linksBefore = await page.locator('[data-places] a').count();
await page.click("[data-places] button.more");
const linksAfter = await page.locator('[data-places] a').count();
check(linksBefore === 10 && linksAfter === 12, "ten places shown, then all of them", `${linksBefore} then ${linksAfter}`);
const lastSelected = await selectionAfterClick(page, '[data-places] a', 11);
const lastAt = await page.evaluate(() => document.querySelector("textarea").selectionStart);
check(lastSelected === "「" && lastAt === placesText.length - 2, "the last place selects its bracket", String(lastAt));
await collectMessages(page);
await fillAndApply(page, "#max-sentence", "");
await recounted(page, () => page.uncheck('input[name="style"]'));

// The checks of the manuscript conventions, as --check and its limits: the report and the block
// under the table are the command line's, each place a link that selects the characters it
// spans; a limit out of bounds is marked, and counts only with the checks.
const checksText = "あ……い…\n　う。。\n　数字は12345です。\n";
await recounted(page, () => page.check('input[name="check"]'));
await recounted(page, () => page.fill("textarea", checksText));
await compare(page, "typed text with the checks", runCli(["--check", "--from=utf-8", "-"], Buffer.from(checksText)));
const checksTable = execFileSync(path.resolve(cli), ["--check", "--from=utf-8", "-"], { input: checksText }).toString("utf8");
const checkLines = await page.evaluate(() => [...document.querySelectorAll('[data-shown="checks"] p')].map((p) => p.textContent));
check(checkLines.length > 10 && checkLines.every((line) => checksTable.includes(`${line}\n`)), "the checks' block is the table's", checkLines.join("\n"));
const checkCases = [["段落の字下げなし", "あ"], ["三点リーダーが奇数", "…"], ["句読点の連続", "。。"], ["長いアラビア数字", "12345"]];
for (const [heading, expected] of checkCases) {
  const selected = await selectionAfterClick(page, `[data-shown="checks"] p:has-text("${heading}") + ul a`);
  check(selected === expected, `a check's place (${heading}) selects what it spans`, JSON.stringify(selected));
}
await fillAndApply(page, "#max-digits", "0");
check((await field(page, "max-digits")).invalid, "a check's limit out of bounds is marked at its field");
await fillAndApply(page, "#max-digits", "５");
await compare(page, "typed text with the checks and a limit", runCli(["--check", "--max-digits=5", "--from=utf-8", "-"], Buffer.from(checksText)));
await collectMessages(page);
await recounted(page, () => page.uncheck('input[name="check"]'));
check(await savedJson(page) === runCli(["--from=utf-8", "-"], Buffer.from(checksText)).json, "without the checks, their limit changes nothing");
await fillAndApply(page, "#max-digits", "");

// A file's places too, on its own lines (its CR LF line ends gone in the box).
fs.writeFileSync(path.join(work, "places.txt"), execFileSync("iconv", ["-f", "UTF-8", "-t", "CP932"],
  { input: "一行目。\r\n二行目」の話。\r\n三行目「開いたまま\r\n" }));
await recounted(page, () => page.setInputFiles('input[type="file"]', path.join(work, "places.txt")));
check(await selectionAfterClick(page, '[data-places] a', 0) === "「" &&
  await page.evaluate(() => document.querySelector("textarea").selectionStart) === 16, "a file's bracket place selects it in the box");

// Only drops that carry files are the page's: text dragged inside the box moves.
await recounted(page, () => page.fill("textarea", "移動する文\n\n\n\n"));
const box = await page.locator("textarea").boundingBox();
await page.evaluate(() => document.querySelector("textarea").setSelectionRange(0, 5));
await page.mouse.move(box.x + 20, box.y + 14);
await page.mouse.down();
await page.mouse.move(box.x + 30, box.y + 80, { steps: 8 });
await page.mouse.move(box.x + 20, box.y + 95, { steps: 4 });
await page.mouse.up();
await page.waitForTimeout(300);
const moved = await page.inputValue("textarea");
check(moved !== "移動する文\n\n\n\n" && moved.replace(/\n/g, "") === "移動する文" && !moved.startsWith("移動する文"),
  "text dragged inside the box moves", JSON.stringify(moved));

// During an IME composition the figures stay; they follow when it is committed.
await recounted(page, () => page.fill("textarea", "猫"));
const cdp = await context.newCDPSession(page);
await page.focus("textarea");
await page.evaluate(() => { const t = document.querySelector("textarea"); t.setSelectionRange(1, 1); });
const recountsBefore = await page.evaluate(() => document.documentElement.dataset.recounts);
await cdp.send("Input.imeSetComposition", { text: "ねこ", selectionStart: 2, selectionEnd: 2 });
await page.waitForTimeout(500);
check(await page.inputValue("textarea") === "猫ねこ" && await page.textContent('[data-row="20"]') === "1" &&
  await page.evaluate(() => document.documentElement.dataset.recounts) === recountsBefore, "the figures stay during a composition");
await recounted(page, () => cdp.send("Input.insertText", { text: "猫" }));
check(await page.inputValue("textarea") === "猫猫" && await page.textContent('[data-row="20"]') === "2", "the figures follow the committed text");
await cdp.detach();

// The typed text stays across a reload only with the box checked; the button clears it.
await recounted(page, () => page.fill("textarea", "残らない文章"));
await page.reload();
await page.evaluate(() => window.veltoma.ready);
check(await page.inputValue("textarea") === "", "unchecked, a reload keeps no text");
await page.check('input[name="keep"]');
await recounted(page, () => page.fill("textarea", "残る文章。"));
await page.waitForTimeout(700);
await page.reload();
await page.evaluate(() => window.veltoma.ready);
await page.waitForFunction(() => document.querySelector('[data-row="20"]').textContent !== "");
check(await page.inputValue("textarea") === "残る文章。" && await page.isChecked('input[name="keep"]') &&
  await page.textContent('[data-row="20"]') === "5", "checked, a reload keeps the text and counts it");
await page.click('[data-action="forget"]');
await page.uncheck('input[name="keep"]');
await page.reload();
await page.evaluate(() => window.veltoma.ready);
check(await page.inputValue("textarea") === "", "cleared, the text is gone");

// The portable module, in a Chromium whose WebAssembly has no SIMD (without SSE4.1 its V8
// refuses SIMD modules): the page must choose it, and the module must load and measure there.
const noSimdBrowser = await chromium.launch({
  executablePath: process.env.VELTOMA_CHROMIUM ?? "/usr/bin/chromium",
  args: [...browserArgs, "--js-flags=--no-enable-sse4-1"],
});
const noSimdContext = await noSimdBrowser.newContext({ viewport: { width: 1280, height: 900 } });
const portable = await openPage(undefined, noSimdContext);
check(await portable.evaluate(() => document.documentElement.dataset.module) === "portable", "without SIMD the portable module runs");
await recounted(portable, () => portable.setInputFiles('input[type="file"]', sample));
await compare(portable, `${sampleName} in the portable module`, runCli([sampleName]));
await recounted(portable, () => portable.fill("textarea", typed[1]));
await compare(portable, "typed text 2 in the portable module", runCli(["--from=utf-8", "-"], Buffer.from(typed[1], "utf8")));
await portable.close();
await noSimdBrowser.close();

// The longest novel: its sheets drawn only as they come into view, told as a count; above
// 2,000 sheets they are offered instead.
novels.sort((a, b) => b[0] - a[0]);
await recounted(page, () => page.setInputFiles('input[type="file"]', novels[0][1]));
const drawing = await page.evaluate(() => [document.querySelectorAll("section.sheet").length, document.querySelectorAll(".slot").length,
  document.querySelector('[data-shown="sheets"]').textContent]);
check(drawing[0] < drawing[1] && drawing[2].includes(`${drawing[1].toLocaleString("ja-JP")}枚のうち`), "a long text's sheets are drawn as they come into view", drawing.join(" "));
await page.screenshot({ path: path.join(out, "veltoma-page.png") });
// A place near its end scrolls the box to it (the box scrolls by the text's lines, so the place
// stands about as far down the box's height as it does down the text).
const novelLinks = await page.locator("[data-places] a").count();
await selectionAfterClick(page, "[data-places] a", novelLinks - 1);
const scrolled = await page.evaluate(() => {
  const t = document.querySelector("textarea");
  return [t.scrollTop, t.clientHeight, t.scrollHeight, t.selectionStart / t.value.length];
});
check(Math.abs(scrolled[0] + scrolled[1] / 3 - scrolled[3] * scrolled[2]) < 0.01 * scrolled[2],
  "a place's link scrolls the box to it", scrolled.join(" "));
await fillAndApply(page, "#format", "10x10");
check(await page.evaluate(() => document.querySelector("[data-manuscript]").dataset.state) === "offered" &&
  await page.isVisible('[data-sheets] button'), "more than 2,000 sheets are offered, not drawn");
const offeredPdf = path.join(work, "offered.pdf");
await page.pdf({ path: offeredPdf, preferCSSPageSize: true });
const offeredText = execFileSync("pdftotext", [offeredPdf, "-"]).toString();
check(/Pages: +1\n/.test(execFileSync("pdfinfo", [offeredPdf]).toString()) && offeredText.includes("印刷されていません"),
  "printed while the sheets are only offered, the page says that they are not there", offeredText);
await collectMessages(page);
await fillAndApply(page, "#format", "");

// No sideways scroll: at 1280 × 800 and 390 × 844, and in a 1280 × 800 window at 200 %
// (640 × 400 CSS pixels); an accessibility scan of each finds nothing.
const axeSource = fs.readFileSync(new URL("./node_modules/axe-core/axe.min.js", import.meta.url), "utf8");
for (const [width, height, scale] of [[1280, 800, 1], [390, 844, 1], [640, 400, 2]]) {
  const sized = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale });
  const view = await sized.newPage();
  view.on("pageerror", (error) => errors.push(error.message));
  await view.goto(pageUrl);
  await view.evaluate(() => window.veltoma.ready);
  await view.check('input[name="style"]');
  await view.check('input[name="check"]');
  await recounted(view, () => view.setInputFiles('input[type="file"]', path.join(work, texts[0])));
  await recounted(view, () => view.fill("#max-sentence", "0").then(() => view.press("#max-sentence", "Enter")));
  await view.evaluate(() => window.veltoma.drawAll());
  const widths = await view.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
  check(widths[0] <= widths[1], `${width} × ${height} at ${scale * 100} %: no sideways scroll`, widths.join(" > "));
  await view.evaluate(axeSource);
  const scan = await view.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
  check(scan.violations.length === 0, `${width} × ${height} at ${scale * 100} %: the accessibility scan finds nothing`,
    scan.violations.map((v) => `${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join(", ")}`).join("\n"));
  if (width === 390) {
    await view.focus("textarea");
    const bar = await view.evaluate(() => {
      document.querySelector("textarea").scrollIntoView();
      window.scrollBy(0, 200);
      return document.querySelector("[data-summary]").getBoundingClientRect().top;
    });
    check(bar >= 0 && bar < 5, "at 390 px the bar with the count stays at the top while typing", String(bar));
    await view.screenshot({ path: path.join(out, "veltoma-page-390.png") });
  }
  await sized.close();
}

const english = [...shownMessages].filter((m) => /[A-Za-z]{3,}/.test(m.replace(allowed, "")));
check(shownMessages.size > 10 && english.length === 0, `the ${shownMessages.size} messages shown are Japanese`, english.join("\n"));
check(requests.length === 0, "no request leaves the page", requests.join("\n"));
check(errors.length === 0, "no script error", errors.join("\n"));
await browser.close();
console.log(failures === 0 ? "page test: all passed" : `page test: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
