// The page's speed in Debian's chromium, run by hand (a benchmark, not a test):
//   node tests/web/page_bench.mjs PAGE NOVEL OUT
// - a key pressed at the end of about 1 MB of the novel in the text box (UTF-8, as typing gives
//   it): from the key's event to the rows shown, median of 21 presses;
// - a 1 MB paste's sheets: the longest main-thread task as they arrive; then keys every 100 ms
//   while they are drawn as the sheets area scrolls: how long each key's event waited, and the
//   longest task;
// - from choosing a file of the novel's first 700 KB to the table's rows changed, median of 7;
// - a file of about 50 MB (the novel over and over): from choosing it to its rows, and the
//   longest task of the main thread (a longtask observer) until 1 s after its sheets are offered
//   (its text stays in the worker until asked for).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const [pagePath, novel, out] = process.argv.slice(2);
const work = path.resolve(out, "page-bench");
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

// The novel's text in UTF-8, cut to whole lines of about 1 MB; its Shift_JIS cut to 700 KB, and
// repeated to about 50 MB.
const bytes = fs.readFileSync(novel);
const utf8 = execFileSync("iconv", ["-f", "CP932", "-t", "UTF-8"], { input: bytes, maxBuffer: 1 << 26 });
const typed = utf8.subarray(0, utf8.lastIndexOf(0x0a, 1000000) + 1).toString("utf8");
const cut = bytes.subarray(0, bytes.lastIndexOf(0x0a, 700 * 1024) + 1);
const chosen = path.join(work, "novel-700k.txt");
fs.writeFileSync(chosen, cut);
const large = path.join(work, "novel-50m.txt");
fs.writeFileSync(large, Buffer.concat(Array.from({ length: Math.ceil(50e6 / bytes.length) }, () => bytes)));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const browser = await chromium.launch({
  executablePath: process.env.VELTOMA_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-quic", "--no-first-run"],
});
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
await page.goto(pathToFileURL(path.resolve(pagePath)).href);
await page.evaluate(() => window.veltoma.ready);
const module = await page.evaluate(() => document.documentElement.dataset.module);
await page.evaluate(() => {
  // Each key's wait: from its event's time to its handler; and the figures' change after it.
  window.bench = { waits: [], longest: 0 };
  document.querySelector("textarea").addEventListener("keydown", (event) => {
    window.bench.waits.push(performance.now() - event.timeStamp);
    window.bench.key = event.timeStamp;
  });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.bench.longest = Math.max(window.bench.longest, entry.duration);
  }).observe({ type: "longtask" });
});
const rowsChanged = () => page.evaluate(() => new Promise((resolve) => {
  const row = document.querySelector('[data-row="20"]');
  new MutationObserver((changes, observer) => {
    observer.disconnect();
    resolve(performance.now());
  }).observe(row, { childList: true, characterData: true, subtree: true });
}));
const settled = () => page.waitForFunction(() => ["partial", "done", "offered"].includes(
  document.querySelector("[data-manuscript]").dataset.state), null, { timeout: 300000 });

// A key in 1 MB: the text put in the box as a paste would, then keys at its end.
const typedBytes = Buffer.byteLength(typed, "utf8");
await page.evaluate((text) => {
  const textarea = document.querySelector("textarea");
  textarea.value = text;
  textarea.dispatchEvent(new Event("input"));
}, typed);
await settled();
await page.focus("textarea");
await page.evaluate(() => document.querySelector("textarea").setSelectionRange(1e9, 1e9));
const keys = [];
for (let i = 0; i < 21; ++i) {
  const changed = rowsChanged();
  await page.keyboard.press("a");
  const at = await changed;
  keys.push(at - await page.evaluate(() => window.bench.key));
}

// A 1 MB paste's sheets: the longest main-thread task when they arrive (the tasks of the paste
// itself, the box's layout, left aside); then a key every 100 ms while the sheets area scrolls,
// each sheet drawn as it comes into view.
await page.evaluate((text) => {
  window.bench.tasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.bench.tasks.push([entry.startTime, entry.duration]);
  }).observe({ type: "longtask" });
  const manuscript = document.querySelector("[data-manuscript]");
  new MutationObserver((changes, observer) => {
    if (manuscript.dataset.state !== "partial") return;
    window.bench.arrived = performance.now();
    observer.disconnect();
  }).observe(manuscript, { attributes: true });
  const textarea = document.querySelector("textarea");
  textarea.value = `${text}。`;
  window.bench.pasted = performance.now();
  textarea.dispatchEvent(new Event("input"));
}, typed);
await settled();
await page.waitForTimeout(500);
const arrival = await page.evaluate(() => {
  const { tasks, arrived } = window.bench;
  const at = tasks.filter(([start, duration]) => start <= arrived && arrived <= start + duration + 1);
  return { longest: Math.max(0, ...at.map(([, d]) => d)), all: tasks.map(([s, d]) => `${(s - window.bench.pasted).toFixed(0)}+${d.toFixed(0)}`) };
});
await page.evaluate(() => {
  window.bench.waits = [];
  window.bench.tasks = [];
});
const scrolling = page.evaluate(async () => {
  const area = document.querySelector("[data-sheets]");
  const top = area.getBoundingClientRect().top + window.scrollY;
  for (let i = 0; i < 60; ++i) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    window.scrollTo(0, top + i * 500);
  }
});
for (let i = 0; i < 30; ++i) {
  await page.keyboard.press("a");
  await page.waitForTimeout(100);
}
await scrolling;
const during = await page.evaluate(() => ({ waits: window.bench.waits,
  longest: Math.max(0, ...window.bench.tasks.map(([, d]) => d)),
  drawn: document.querySelectorAll("section.sheet").length, sheets: document.querySelectorAll(".slot").length }));

// Choosing: from the change event to the first row's new text.
const choose = [];
for (let i = 0; i < 7; ++i) {
  await page.fill("textarea", "空");
  await settled();
  const start = await page.evaluate(() => new Promise((resolve) => {
    const input = document.querySelector('input[type="file"]');
    input.addEventListener("change", () => resolve(true), { once: true, capture: true });
    window.benchChange = 0;
    input.addEventListener("change", () => { window.benchChange = performance.now(); }, { once: true, capture: true });
    resolve(true);
  }));
  const changed = rowsChanged();
  await page.setInputFiles('input[type="file"]', chosen);
  const at = await changed;
  choose.push(at - await page.evaluate(() => window.benchChange));
  void start;
}

// 50 MB: its figures, and the longest task until its text is in the box.
await page.fill("textarea", "空");
await settled();
await page.evaluate(() => {
  window.bench.longest = 0;
  window.benchChange = 0;
  document.querySelector('input[type="file"]').addEventListener("change", () => { window.benchChange = performance.now(); }, { once: true, capture: true });
});
const largeChanged = rowsChanged();
await page.setInputFiles('input[type="file"]', large);
const largeAt = await largeChanged;
await settled();
await page.waitForTimeout(1000);
const largeFigures = largeAt - await page.evaluate(() => window.benchChange);
const largeLongest = await page.evaluate(() => window.bench.longest);
const largeState = await page.evaluate(() => document.querySelector('[data-shown="sheets"]').textContent);
await browser.close();

const ms = (value) => value.toFixed(1);
const largeSize = fs.statSync(large).size;
console.log(`module: ${module}`);
console.log(`a key at the end of ${typedBytes} bytes typed: rows after ${ms(median(keys))} ms median, range ${ms(Math.min(...keys))}-${ms(Math.max(...keys))} ms`);
console.log(`a paste's ${during.sheets} sheets arriving: longest task then ${ms(arrival.longest)} ms (the paste's long tasks, ms after it + ms: ${arrival.all.join(" ")})`);
console.log(`keys while they are drawn as they scroll into view (${during.drawn} drawn): ${during.waits.length} keys, wait median ${ms(median(during.waits))} ms, longest ${ms(Math.max(...during.waits))} ms; longest task ${ms(during.longest)} ms`);
console.log(`choosing ${cut.length} bytes to rows changed: median ${ms(median(choose))} ms, range ${ms(Math.min(...choose))}-${ms(Math.max(...choose))} ms`);
console.log(`choosing ${largeSize} bytes: rows after ${ms(largeFigures)} ms; longest main-thread task until 1 s after its sheets were offered ${ms(largeLongest)} ms; ${largeState}`);
