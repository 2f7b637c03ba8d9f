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

// The hashes of the sheets of a page (FNV-1a over each sheet's HTML), computed in the browser.
function sheetHashes(root) {
  return [...root.querySelectorAll("section.sheet")].map((sheet) => {
    let h = 0x811c9dc5;
    const html = sheet.outerHTML;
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
const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 900 } });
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
  await page.waitForFunction(() => document.querySelector("[data-manuscript]").dataset.sheets !== "drawing",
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
    .filter((r) => rows[r] !== (report.rows[r] ?? ""));
  check(mismatched.length === 0, `${what}: the rows`, mismatched
    .map((r) => `row ${r}: page ${JSON.stringify(rows[r])}, cli ${JSON.stringify(report.rows[r])}`).join("\n"));
  const saved = await savedJson(page);
  check(saved === expected.json, `${what}: the saved report`, `page ${saved}\ncli  ${expected.json}`);
  const ours = await page.evaluate(`(${sheetHashes})(document.querySelector("[data-manuscript]"))`);
  const cliPage = await context.newPage();
  await cliPage.goto(pathToFileURL(expected.page).href);
  const theirs = await cliPage.evaluate(`(${sheetHashes})(document)`);
  await cliPage.close();
  const first = theirs.findIndex((h, i) => ours[i] !== h);
  check(ours.length === theirs.length && first < 0, `${what}: the ${theirs.length} sheets`,
    `page ${ours.length} sheets, cli ${theirs.length}; first different: ${first + 1}`);
}

const page = await openPage();

// The real texts, as they are and in UTF-8 and UTF-16 with a byte-order mark (the shortest in UTF-8
// with one too, which the report leaves out as the command line does); when there are none,
// a small one of our own.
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
  texts = ["aozora-own.txt"];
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
    await compare(page, copy, runCli([copy]));
    novels.push([bytes.length, file]);
  }
}

// The markup filter, on and off again.
const sample = path.join(work, texts.find((name) => name.includes("aozora")) ?? texts[0]);
await recounted(page, () => page.setInputFiles('input[type="file"]', sample));
await recounted(page, () => page.check('input[name="aozora"]'));
await compare(page, `${path.basename(sample)} with aozora`, runCli(["--aozora", path.basename(sample)]));
await recounted(page, () => page.uncheck('input[name="aozora"]'));
await compare(page, `${path.basename(sample)} without aozora`, runCli([path.basename(sample)]));

// Formats, as --format takes them: the report gains them and the page shows the table's lines;
// a format that is none is refused with the command line's message and changes nothing.
await recounted(page, async () => {
  await page.fill('input[name="format"]', "genko,40x30,20x20:wp");
  await page.press('input[name="format"]', "Enter");
});
const withFormats = ["--format=genko,40x30,20x20:wp", path.basename(sample)];
await compare(page, `${path.basename(sample)} with formats`, runCli(withFormats));
const table = execFileSync(path.resolve(cli), withFormats, { cwd: work }).toString("utf8").trimEnd().split("\n");
const shownFormats = (await page.textContent('[data-shown="formats"]')).trimEnd();
check(shownFormats === table.slice(-3).join("\n"), "the formats' lines are the table's", `page ${shownFormats}\ncli  ${table.slice(-3).join("\n")}`);
const savedWithFormats = await savedJson(page);
await recounted(page, async () => {
  await page.fill('input[name="format"]', "0x5");
  await page.press('input[name="format"]', "Enter");
});
check((await page.textContent('[data-shown="message"]')).startsWith("unknown format "), "a format that is none is told");
check(await savedJson(page) === savedWithFormats, "a format that is none leaves the report as it was");
await recounted(page, async () => {
  await page.fill('input[name="format"]', "");
  await page.press('input[name="format"]', "Enter");
});

// The style with a limit of its own, as --style and --max-sentence: the report and the block
// under the table are the command line's; a limit out of bounds is refused in its words.
await recounted(page, () => page.check('input[name="style"]'));
await recounted(page, async () => {
  await page.fill('input[name="max-sentence"]', "60");
  await page.press('input[name="max-sentence"]', "Enter");
});
const withStyle = ["--style", "--max-sentence=60", path.basename(sample)];
await compare(page, `${path.basename(sample)} with the style`, runCli(withStyle));
const styleTable = execFileSync(path.resolve(cli), withStyle, { cwd: work }).toString("utf8");
const shownStyle = await page.textContent('[data-shown="style"]');
check(shownStyle.length > 0 && styleTable.includes(shownStyle), "the style's block is the table's", shownStyle);
await recounted(page, async () => {
  await page.fill('input[name="max-sentence"]', "0");
  await page.press('input[name="max-sentence"]', "Enter");
});
const limitMessage = await page.textContent('[data-shown="message"]');
let cliMessage = "";
try {
  execFileSync(path.resolve(cli), ["--style", "--max-sentence=0", "x"], { stdio: "pipe" });
} catch (failure) {
  cliMessage = failure.stderr.toString().split("\n")[0];
}
check(limitMessage !== "" && cliMessage.endsWith(limitMessage), "a limit out of bounds is told as the command line tells it", `page ${limitMessage}\ncli  ${cliMessage}`);
await recounted(page, async () => {
  await page.fill('input[name="max-sentence"]', "");
  await page.press('input[name="max-sentence"]', "Enter");
});
await recounted(page, () => page.uncheck('input[name="style"]'));

// Printed, each sheet fills an A4 landscape page, and nothing else is printed.
const pdf = path.join(work, "printed.pdf");
await page.pdf({ path: pdf, preferCSSPageSize: true });
const info = execFileSync("pdfinfo", [pdf]).toString();
const sheets = await page.evaluate(() => document.querySelectorAll("section.sheet").length);
check(info.includes(`Pages:           ${sheets}\n`) && /Page size: +841\.\d+ x 594\.\d+ pts/.test(info),
  `printed, the ${sheets} sheets are as many A4 landscape pages`, info);

// A file with a NUL byte, dropped: the page says so and keeps the figures it had.
const rowsBefore = await shownRows(page);
const savedBefore = await savedJson(page);
await recounted(page, () => page.evaluate(() => {
  const data = new DataTransfer();
  data.items.add(new File(["abc\0def"], "nul.txt"));
  document.querySelector("[data-drop]").dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true }));
}));
const message = await page.textContent('[data-shown="message"]');
check(message.includes("読み込みエラー") && await page.isVisible('[data-shown="message"]'), "a NUL byte is told", message);
check(JSON.stringify(await shownRows(page)) === JSON.stringify(rowsBefore), "a NUL byte leaves the rows as they were");
check(await savedJson(page) === savedBefore, "a NUL byte leaves the saved report as it was");

// Two files dropped at once: told as the window tells it, and nothing counted.
await page.evaluate(() => {
  const data = new DataTransfer();
  data.items.add(new File(["一"], "one.txt"));
  data.items.add(new File(["二"], "two.txt"));
  document.querySelector("[data-drop]").dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true }));
});
check(await page.textContent('[data-shown="message"]') === "複数のファイルを指定してませんか？", "two files dropped are told");
check(JSON.stringify(await shownRows(page)) === JSON.stringify(rowsBefore), "two files dropped leave the rows as they were");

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

// A bracket's place selects it in the textarea.
await recounted(page, () => page.fill("textarea", typed[0]));
await page.click("[data-places] button[data-selectable]");
const selection = await page.evaluate(() => {
  const t = document.querySelector("textarea");
  return [t.selectionStart, t.selectionEnd];
});
const open = typed[0].indexOf("\n") + 1;
check(selection[0] === open && selection[1] === open + 1, "a bracket's place selects it", String(selection));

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
await compare(portable, `${path.basename(sample)} in the portable module`, runCli([path.basename(sample)]));
await recounted(portable, () => portable.fill("textarea", typed[1]));
await compare(portable, "typed text 2 in the portable module", runCli(["--from=utf-8", "-"], Buffer.from(typed[1], "utf8")));
await portable.close();
await noSimdBrowser.close();

// The screenshot, with the longest novel loaded.
novels.sort((a, b) => b[0] - a[0]);
await recounted(page, () => page.setInputFiles('input[type="file"]', novels[0][1]));
await page.screenshot({ path: path.join(out, "veltoma-page.png") });

check(requests.length === 0, "no request leaves the page", requests.join("\n"));
check(errors.length === 0, "no script error", errors.join("\n"));
await browser.close();
console.log(failures === 0 ? "page test: all passed" : `page test: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
