// The page's speed in Debian's chromium, run by hand:
//   node tests/web/page_bench.mjs PAGE NOVEL OUT
// - the recount of about 1 MB of the novel typed into the textarea (UTF-8, as typing gives it):
//   the input event's handler, from the text to the rows shown, median of 21 rounds; and the
//   module's measuring alone of the novel's file;
// - from choosing a file of the novel's first 700 KB to the table's rows changed, median of 7.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const [pagePath, novel, out] = process.argv.slice(2);
const work = path.resolve(out, "page-bench");
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

// The novel's text in UTF-8, cut to whole lines of about 1 MB; its Shift_JIS cut to 700 KB.
const bytes = fs.readFileSync(novel);
const utf8 = execFileSync("iconv", ["-f", "CP932", "-t", "UTF-8"], { input: bytes, maxBuffer: 1 << 26 });
const typed = utf8.subarray(0, utf8.lastIndexOf(0x0a, 1000000) + 1).toString("utf8");
const cut = bytes.subarray(0, bytes.lastIndexOf(0x0a, 700 * 1024) + 1);
const chosen = path.join(work, "novel-700k.txt");
fs.writeFileSync(chosen, cut);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const browser = await chromium.launch({
  executablePath: process.env.VELTOMA_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-quic", "--no-first-run"],
});
const page = await browser.newPage();
await page.goto(pathToFileURL(path.resolve(pagePath)).href);
await page.evaluate(() => window.veltoma.ready);
const module = await page.evaluate(() => document.documentElement.dataset.module);

// Typing: the handler of one input event over the whole text.
const typedBytes = Buffer.byteLength(typed, "utf8");
const recount = await page.evaluate((text) => {
  const textarea = document.querySelector("textarea");
  textarea.value = text;
  const times = [];
  for (let i = 0; i < 21; ++i) {
    const start = performance.now();
    textarea.dispatchEvent(new Event("input"));
    times.push(performance.now() - start);
  }
  return times;
}, typed);

// The module alone on the novel's file.
await page.setInputFiles('input[type="file"]', novel);
await page.waitForFunction(() => document.querySelector("[data-manuscript]").dataset.sheets === "done", null, { timeout: 120000 });
const measureOnly = await page.evaluate(() => Array.from({ length: 21 }, () => window.veltoma.time()));

// Choosing: from the change event to the first row's new text.
const choose = [];
for (let i = 0; i < 7; ++i) {
  await page.fill("textarea", "空");
  await page.evaluate(() => {
    window.benchStart = 0;
    window.benchRows = 0;
    const input = document.querySelector('input[type="file"]');
    input.addEventListener("change", () => { window.benchStart = performance.now(); }, { once: true, capture: true });
    const row = document.querySelector('[data-row="20"]');
    new MutationObserver((changes, observer) => {
      window.benchRows = performance.now();
      observer.disconnect();
    }).observe(row, { childList: true, characterData: true, subtree: true });
  });
  await page.setInputFiles('input[type="file"]', chosen);
  await page.waitForFunction(() => window.benchRows > 0);
  choose.push(await page.evaluate(() => window.benchRows - window.benchStart));
}
await browser.close();

const ms = (value) => value.toFixed(2);
console.log(`module: ${module}`);
console.log(`recount of ${typedBytes} bytes typed (UTF-8): median ${ms(median(recount))} ms, range ${ms(Math.min(...recount))}-${ms(Math.max(...recount))} ms`);
console.log(`measuring the novel's ${bytes.length} bytes in the module: median ${ms(median(measureOnly))} ms`);
console.log(`choosing ${cut.length} bytes to rows changed: median ${ms(median(choose))} ms, range ${ms(Math.min(...choose))}-${ms(Math.max(...choose))} ms`);
