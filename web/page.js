// The page's script: it hands the text to the module, which measures it with the command line's
// own code in a worker, and shows what comes back. No figure is computed here.
"use strict";
(() => {
  // A module of one SIMD instruction: whether this browser runs WebAssembly SIMD.
  const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2,
    1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
  const $ = (selector) => document.querySelector(selector);
  const fileInput = $('input[type="file"]');
  const textarea = $("textarea");
  const aozora = $('input[name="aozora"]');
  const formats = $('input[name="format"]');
  const style = $('input[name="style"]');
  const checks = $('input[name="check"]');
  const limits = [...document.querySelectorAll("input[data-limit]")];
  const keep = $('input[name="keep"]');
  const saveButton = $('[data-action="save-json"]');
  const manuscript = $("[data-manuscript]");
  const sheetsArea = $("[data-sheets]");
  const sheetsStatus = $("[data-shown=sheets]");
  const sheetsDelay = 300;  // ms of quiet typing before the sheets are made again
  const sheetsAtOnce = 2000;  // more sheets than this are made only on request
  const placesShown = 10;  // places of a list shown before 「さらに表示」
  const storedText = "veltoma.text";  // the browser's storage: the typed text, when asked
  const storedKeep = "veltoma.keep";

  let worker = null;
  let texts = null;  // the window's texts and the limits' bounds, from the module
  let source = null;  // {name} of the file whose bytes are measured, or {typed: true}
  let serial = 0;  // the number of the latest request; an answer to an earlier one is not shown
  let busy = false;  // a request is with the worker
  let waiting = null;  // the request to send when the worker is free: only the latest is kept
  let pendingFile = null;  // a file chosen whose answer has not come
  let shownReport = null;  // the report whose figures the page shows
  let shownName = "veltoma";
  let sheetsTimer = 0;
  let sheets = null;  // {style, list, drawn} of the sheets shown
  let composing = false;
  let storeTimer = 0;

  // Japanese for what the worker could not measure.
  const refusals = {
    notText: "テキストファイルではないようです。文章のファイルを選んでください。",
    unreadable: "ファイルを読み込めませんでした。",
    failed: "数えられませんでした。文章が大きすぎるかもしれません。",
    "result-2": "ファイルを開けませんでした。",
    "result-3": "文章が長すぎて数えられません。",
    "result-5": "メモリが足りず、数えられませんでした。",
    options: "この設定では数えられません。",
  };
  // What the box could not hold of a file as it is.
  const boxNotes = {
    eof: "ファイルの途中に文章の終わりを示す文字（0x1A）があり、そこから後は数えず、入力欄にも入れていません。",
    cr: "ファイルには次の行に移らない改行文字（CR だけ）があります。数えるときと同じく、入力欄では除いています。",
    bytes: "ファイルには文字として読めないバイトがあり、入力欄では「\uFFFD」として表しています（数えた値はファイルのとおり）。",
  };

  function decodeBase64(text) {
    const binary = atob(text.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The worker, made of the module's loader and the worker's own script; it answers "loaded".
  async function load() {
    const simd = WebAssembly.validate(simdProbe);
    const kind = simd ? "simd" : "portable";
    const script = [$(`[data-glue="${kind}"]`).textContent, $("[data-worker]").textContent];
    const url = URL.createObjectURL(new Blob(script, { type: "text/javascript" }));
    worker = new Worker(url);
    const wasm = decodeBase64($(`[data-wasm="${kind}"]`).textContent);
    document.documentElement.dataset.module = kind;
    const loaded = new Promise((resolve, reject) => {
      worker.onmessage = ({ data }) => resolve(data.texts);
      worker.onerror = (event) => reject(new Error(event.message));
    });
    worker.postMessage({ type: "load", kind, wasm }, [wasm.buffer]);
    texts = await loaded;
    URL.revokeObjectURL(url);
    worker.onmessage = ({ data }) => (data.type === "box" ? boxArrived(data.text) : answered(data));
    const rows = $("[data-rows]");
    texts.labels.forEach((label, n) => {
      const tr = document.createElement("tr");
      if (label.startsWith("（")) {
        // A note on the row above it, with no figure of its own.
        const td = document.createElement("td");
        td.colSpan = 2;
        td.className = "row-note";
        td.textContent = label;
        tr.append(td);
      } else {
        const th = document.createElement("th");
        const td = document.createElement("td");
        th.scope = "row";
        th.textContent = label;
        td.dataset.row = String(20 + n);
        tr.append(th, td);
      }
      rows.append(tr);
    });
    texts.limits.forEach((bounds, n) => {
      limits[n].placeholder = String(bounds.default);
    });
  }

  // 書式 as a writer types it: × ＊ for x, full-width digits, 、 and ， between formats, and the
  // figures' own words (「30字×40行」, 「20字×20行 原稿用紙」).
  function formatOption(value) {
    return value.normalize("NFKC").toLowerCase()
      .replace(/[×✕*]/g, "x").replace(/[、､]/g, ",")
      .replace(/(\d+)\s*字?\s*x\s*(\d+)\s*行?\s*原稿用紙/g, "$1x$2:genko")
      .replace(/(\d+)\s*字\s*x/g, "$1x").replace(/x\s*(\d+)\s*行/g, "x$1")
      .replace(/原稿用紙/g, "genko")
      .replace(/\s+/g, "");
  }

  // A limit as typed: its number, null when empty, NaN when it is no whole number in its bounds.
  function limitValue(input, bounds) {
    const text = input.value.normalize("NFKC").trim();
    if (text === "") return null;
    if (!/^\d+$/.test(text)) return NaN;
    const value = Number(text);
    return value >= bounds.low && value <= bounds.high ? value : NaN;
  }

  // Marks a field as invalid with its message beside it, or clears the mark.
  function markField(input, message) {
    const note = document.getElementById(input.getAttribute("aria-describedby"));
    input.setAttribute("aria-invalid", message === "" ? "false" : "true");
    note.textContent = message;
    note.hidden = message === "";
  }

  // The command line's options that the page's controls stand for, less the format; a limit that
  // is invalid is marked and left out, so that the figures follow the other fields.
  function commandLine() {
    const options = [];
    if (aozora.checked) options.push("--aozora");
    if (style.checked) options.push("--style");
    if (checks.checked) options.push("--check");
    limits.forEach((input, n) => {
      const bounds = texts.limits[n];
      const value = limitValue(input, bounds);
      const invalid = Number.isNaN(value);
      markField(input, invalid ? `${bounds.low}～${bounds.high}の整数を書いてください（空なら${bounds.default}）` : "");
      const on = bounds.with === "check" ? checks.checked : style.checked;
      if (on && value !== null && !invalid) options.push(`--${bounds.name}=${value}`);
    });
    return options;
  }

  function send(request) {
    if (busy) {
      waiting = request;
      return;
    }
    busy = true;
    worker.postMessage(request);
  }

  // Asks for the figures of the current input (withPage: and its sheets): a file just chosen
  // until its answer comes, the box's text once edited, else the file kept in the worker.
  function request(withPage) {
    if (texts === null || (source === null && pendingFile === null)) return;
    const input = pendingFile !== null ? { file: pendingFile }
      : source.typed ? { typed: true, text: textarea.value } : {};
    send({ type: "measure", serial: ++serial, input, withPage, options: commandLine(),
      format: formatOption(formats.value) });
  }

  let sheetsDelayNext = 0;  // ms from the figures to the request for the sheets
  function recount(delay) {
    clearTimeout(sheetsTimer);
    sheetsDelayNext = delay;
    request(false);
  }

  function answered(answer) {
    busy = false;
    if (waiting !== null) {
      const next = waiting;
      waiting = null;
      send(next);
    }
    if (answer.serial !== serial) return;  // a later request is on its way
    const root = document.documentElement;
    const fromFile = answer.box !== undefined && answer.box !== null;
    if (pendingFile !== null && (answer.refused || fromFile)) pendingFile = null;
    if (answer.refused && answer.withPage) {
      // The sheets could not be made (too many for the browser's memory): the figures stand.
      observer.disconnect();
      sheets = null;
      sheetsArea.replaceChildren();
      manuscript.dataset.state = "none";
      sheetsStatus.textContent = "原稿用紙を作れませんでした。書式を変えるか、文章を分けてください。";
      return;
    }
    if (answer.refused) {
      root.dataset.recounts = String(Number(root.dataset.recounts ?? 0) + 1);
      showMessage(refusals[answer.refused] ?? refusals.failed);
      return;  // the figures stay as they were
    }
    if (answer.withPage) {
      showSheets(answer);
      return;
    }
    root.dataset.recounts = String(Number(root.dataset.recounts ?? 0) + 1);
    showMessage("");
    markField(formats, answer.formatRefused
      ? "書式は genko、30x40（1行の字数x1ページの行数、各1～100）、30x40:genko のように書き、いくつかなら「,」で区切ってください"
      : "");
    if (fromFile) source = { name: answer.report.file };
    showFigures(answer);
    if (fromFile) showBox(answer.box, answer.serial);
    const count = sheetCount(answer.report);
    if (count > sheetsAtOnce) {
      offerSheets(count);
    } else {
      sheetsStatus.textContent = "原稿用紙を用意しています…";
      manuscript.dataset.state = "waiting";
      sheetsTimer = setTimeout(() => request(true), fromFile ? 0 : sheetsDelayNext);
    }
  }

  // A chosen file's text in the box, once its figures are shown: laying out a long text in the
  // box holds the main thread (about 0.3 s for 350,000 characters), so the figures come first;
  // a text the worker kept for its length is put there on request.
  let boxHeld = false;  // the box does not hold the file whose figures are shown
  function showBox(box, from) {
    const note = $('[data-shown="box-note"]');
    const notes = box.notes.map((n) => boxNotes[n]);
    boxHeld = box.text === null;
    if (boxHeld) {
      textarea.value = "";
      notes.unshift(`この文章は${box.length.toLocaleString("ja-JP")}字と長いため、入力欄には入れていません（数えた値はファイルのとおりです）。`);
    }
    note.textContent = notes.join("");
    note.hidden = notes.length === 0;
    $('[data-action="fill-box"]').hidden = !boxHeld;
    if (boxHeld) return;
    setTimeout(() => {
      if (serial !== from && serial !== from + 1) return;  // the page has moved on
      textarea.value = box.text;
      textarea.setSelectionRange(0, 0);
      textarea.scrollTop = 0;
    }, 0);
  }
  let boxWaiting = null;  // what to do once the text kept in the worker has come
  function fillBox(then = () => {}) {
    if (!boxHeld) {
      then();
      return;
    }
    boxWaiting = then;
    $('[data-action="fill-box"]').disabled = true;
    worker.postMessage({ type: "box" });
  }
  function boxArrived(text) {
    const button = $('[data-action="fill-box"]');
    button.disabled = false;
    if (!boxHeld) return;
    boxHeld = false;
    button.hidden = true;
    textarea.value = text;
    const note = $('[data-shown="box-note"]');
    note.textContent = note.textContent.replace(/^[^。]*。/, "");
    note.hidden = note.textContent === "";
    boxWaiting?.();
    boxWaiting = null;
  }

  // The sheets of the manuscript page: in the first format named, when there is one.
  function sheetCount(report) {
    return report.formats?.[0]?.pages ?? report.manuscript.sheets;
  }

  function showMessage(text) {
    const message = $('[data-shown="message"]');
    message.textContent = text;
    message.hidden = text === "";
  }

  function showFigures(answer) {
    const { report, details } = answer;
    for (let r = 20; r < 35; ++r) {
      const cell = $(`[data-row="${r}"]`);
      if (cell) cell.textContent = report.rows[String(r)] ?? "";
    }
    $('[data-row="15"]').textContent = report.rows["15"] ?? "";
    const typed = source.typed === true;
    const encoding = details.encoding.trim();
    // Typed text is read as UTF-8 always: only what had no Shift_JIS form is worth telling.
    $('[data-shown="encoding"]').textContent = typed
      ? encoding.replace(/^[^（]*/, "")
      : encoding || "読み込んだ文字コード: Shift_JIS";
    const name = typed ? "入力した文章" : source.name;
    $('[data-shown="name"]').textContent = name;
    document.title = `${name} – veltoma`;
    $('[data-shown="formats"]').textContent = details.formats;
    $('[data-summary="total"]').textContent = report.stats.total.toLocaleString("ja-JP");
    $('[data-summary="sheets"]').textContent = report.manuscript.sheets.toLocaleString("ja-JP");
    showStyle(report, details);
    showChecks(report, details);
    showPlaces(report);
    shownReport = answer.json;
    shownName = typed ? "veltoma" : source.name.replace(/\.[^.]*$/, "");
    saveButton.disabled = false;
  }

  // A list of places, each a link that selects what it names; ten, then 「さらに表示」 for the rest.
  function placeList(places, label, kind) {
    const ul = document.createElement("ul");
    const add = (from, to) => {
      for (const [line, column, bracket, length] of places.slice(from, to)) {
        const li = document.createElement("li");
        const link = document.createElement("a");
        link.href = "#text";
        link.textContent = `${line}行${column}字目${bracket ? ` ${bracket}` : ""}`;
        link.dataset.line = line;
        link.dataset.column = column;
        link.dataset.kind = kind;
        if (length !== undefined) link.dataset.length = length;
        li.append(link);
        ul.append(li);
      }
    };
    add(0, placesShown);
    const fragment = document.createDocumentFragment();
    fragment.append(ul);
    if (places.length > placesShown) {
      const more = document.createElement("button");
      more.type = "button";
      more.className = "more";
      more.textContent = `さらに表示（残り${places.length - placesShown}箇所）`;
      more.setAttribute("aria-label", `${label}をさらに表示（残り${places.length - placesShown}箇所）`);
      more.addEventListener("click", () => {
        add(placesShown, places.length);
        more.remove();
        ul.querySelectorAll("a")[placesShown]?.focus();
      });
      fragment.append(more);
    }
    return fragment;
  }

  // A block of the table drawn from its lines in the details: each line a paragraph, the lines of
  // places (indented) left out, and after each line that counts places (…箇所) its next list of
  // places as links that select the characters each spans, in place of its first ten.
  function showBlock(block, text, lists) {
    block.replaceChildren();
    let list = 0;
    for (const line of text.split("\n")) {
      if (line === "" || line.startsWith("  ")) continue;  // the places, shown as links below
      const p = document.createElement("p");
      p.textContent = line;
      block.append(p);
      if (/箇所$/.test(line) && list < lists.length) {
        block.append(placeList(lists[list], line.replace(/:.*$/, ""), "span"));
        ++list;
      }
    }
  }

  // The places of one list of the details, each with the characters it spans.
  function spans(places) {
    return (places ?? []).map(([l, c, length]) => [l, c, "", length]);
  }

  // The checks' block of the table (表記と作法), a list of places for each rule.
  function showChecks(report, details) {
    const block = $('[data-shown="checks"]');
    if (!report.checks) {
      block.replaceChildren();
      return;
    }
    const lists = Object.keys(report.checks).map((rule) => spans(details.checkPlaces[rule]));
    showBlock(block, details.checks, lists);
  }

  // The style's block of the table: the long sentences, the comma-heavy ones and the kanji runs.
  function showStyle(report, details) {
    const block = $('[data-shown="style"]');
    if (!report.style) {
      block.replaceChildren();
      return;
    }
    const lists = ["long_sentences", "comma_heavy", "kanji_runs"].map((name) =>
      spans(details.stylePlaces[name]));
    showBlock(block, details.style, lists);
  }

  function showPlaces(report) {
    const places = $("[data-places]");
    places.replaceChildren();
    const lists = [["unclosed", "」で閉じていない「"], ["unopened", "「で始まっていない」"]];
    for (const [key, heading] of lists) {
      const list = report.brackets[key];
      if (list.length === 0) continue;
      // Under the page's heading, one level down: no level is skipped.
      const h2 = document.createElement("h2");
      h2.textContent = `${heading}: ${list.length}箇所`;
      const bracket = key === "unclosed" ? "「" : "」";
      places.append(h2, placeList(list.map(([line, column]) => [line, column, bracket]), heading, "bracket"));
    }
  }

  // Where line, column (from 1, in characters) stands in the box's text, as an index.
  function indexOf(text, line, column) {
    let at = 0;
    for (let l = 1; l < line; ++l) {
      const end = text.indexOf("\n", at);
      if (end < 0) return -1;
      at = end + 1;
    }
    for (let c = 1; c < column && at < text.length; ++c) {
      at += text.codePointAt(at) > 0xFFFF ? 2 : 1;
    }
    return at;
  }

  // Selects the place in the box: the bracket, or the characters a place of the checks or the
  // style spans; then scrolls the box to it.
  function selectPlace(line, column, kind, length) {
    const text = textarea.value;
    const at = indexOf(text, line, column);
    if (at < 0) return;
    let end = at + (text.codePointAt(at) > 0xFFFF ? 2 : 1);
    if (kind === "span") {
      // A place of the checks or the style: the characters it spans, line breaks among them.
      for (let n = 1; n < length && end < text.length; ++n) end += text.codePointAt(end) > 0xFFFF ? 2 : 1;
    }
    textarea.focus({ preventScroll: true });
    textarea.setSelectionRange(at, end);
    textarea.scrollTop = Math.max(0, topOf(at) - textarea.clientHeight / 3);
    textarea.scrollIntoView({ block: "nearest" });
  }

  // How far below the top of the box's text index at stands: a copy of the text before it, laid
  // out as the box lays it out (its width less its scroll bar), measured, and taken away again.
  // The box itself tells no place of a selection, nor scrolls to one it is given.
  function topOf(at) {
    const box = getComputedStyle(textarea);
    const copy = document.createElement("div");
    copy.setAttribute("aria-hidden", "true");
    Object.assign(copy.style, {
      position: "absolute", visibility: "hidden", top: "0", left: "0", boxSizing: "border-box",
      width: `${textarea.clientWidth}px`, padding: box.padding, border: "0", font: box.font,
      lineHeight: box.lineHeight, letterSpacing: box.letterSpacing, whiteSpace: "pre-wrap",
      overflowWrap: "break-word",
    });
    copy.textContent = textarea.value.slice(0, at);
    const mark = document.createElement("span");
    copy.append(mark);
    document.body.append(copy);
    const top = mark.offsetTop - parseFloat(box.paddingTop);
    copy.remove();
    return top;
  }

  // The sheets come in one answer; each is drawn only as it scrolls into view.
  const observer = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (entry.isIntersecting) drawSheet(Number(entry.target.dataset.sheet));
    }
  }, { root: null, rootMargin: "100% 0px" });

  function showSheets(answer) {
    observer.disconnect();
    sheetsArea.replaceChildren();
    const styleElement = document.createElement("style");
    // The page's own rules for the sheets; its background and margins stay the page's.
    styleElement.textContent = answer.style.replace(/^html \{[^}]*\}$/m, "").replace(/^body \{[^}]*\}$/m, "");
    sheetsArea.append(styleElement);
    sheets = { list: answer.sheets, drawn: 0, slots: [] };
    const fragment = document.createDocumentFragment();
    answer.sheets.forEach((_, n) => {
      const slot = document.createElement("div");
      slot.className = "slot";
      slot.dataset.sheet = String(n);
      sheets.slots.push(slot);
      fragment.append(slot);
    });
    sheetsArea.append(fragment);
    for (const slot of sheets.slots) observer.observe(slot);
    manuscript.dataset.state = "partial";
    fitSheets();
    sheetsProgress();
  }

  function drawSheet(n) {
    const slot = sheets?.slots[n];
    if (!slot || slot.dataset.drawn === "") return;
    slot.innerHTML = sheets.list[n];
    slot.dataset.drawn = "";
    observer.unobserve(slot);
    ++sheets.drawn;
    sheetsProgress();
  }

  function drawAll() {
    if (sheets === null) return;
    for (let n = 0; n < sheets.slots.length; ++n) drawSheet(n);
  }

  function sheetsProgress() {
    const all = sheets.list.length;
    sheetsStatus.textContent = sheets.drawn === all
      ? `原稿用紙 ${all.toLocaleString("ja-JP")}枚をすべて描きました。`
      : `原稿用紙 ${all.toLocaleString("ja-JP")}枚のうち${sheets.drawn.toLocaleString("ja-JP")}枚を描きました（見えるところから描きます）。`;
    if (sheets.drawn === all) manuscript.dataset.state = "done";
  }

  // Above sheetsAtOnce sheets, a button makes them.
  function offerSheets(count) {
    observer.disconnect();
    sheets = null;
    sheetsArea.replaceChildren();
    manuscript.dataset.state = "offered";
    sheetsStatus.textContent = `原稿用紙が${count.toLocaleString("ja-JP")}枚になるため、まだ描いていません。`;
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = `原稿用紙${count.toLocaleString("ja-JP")}枚を描く`;
    button.addEventListener("click", () => {
      sheetsStatus.textContent = "原稿用紙を用意しています…";
      manuscript.dataset.state = "waiting";
      request(true);
    });
    sheetsArea.append(button);
  }

  // The sheets scaled to the width they have, as on a phone; printed, each fills its page.
  function fitSheets() {
    const width = sheetsArea.clientWidth;
    const sheetWidth = 297 * 96 / 25.4;
    sheetsArea.style.setProperty("--scale", String(Math.min(1, width / (sheetWidth + 8))));
  }
  new ResizeObserver(fitSheets).observe(sheetsArea);

  // Printing waits for every sheet: those not drawn yet are drawn before the printout is laid.
  window.addEventListener("beforeprint", drawAll);
  $('[data-action="print"]').addEventListener("click", () => {
    drawAll();
    window.print();
  });

  function chooseFile(file) {
    if (!file) return;
    pendingFile = file;
    recount(0);
  }

  fileInput.addEventListener("change", () => {
    chooseFile(fileInput.files[0]);
    fileInput.value = "";
  });
  // Only drags that carry files are the page's: a drag of text inside the box moves it.
  const carriesFiles = (event) => [...(event.dataTransfer?.types ?? [])].includes("Files");
  const drop = $("[data-drop]");
  for (const type of ["dragenter", "dragover"]) {
    document.addEventListener(type, (event) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      drop.classList.add("over");
    });
  }
  document.addEventListener("dragleave", () => drop.classList.remove("over"));
  document.addEventListener("drop", (event) => {
    drop.classList.remove("over");
    if (!carriesFiles(event)) return;
    event.preventDefault();
    const files = event.dataTransfer.files;
    // As the window: one file at a time.
    if (files.length > 1) {
      showMessage(texts?.notOneFile ?? "");
    } else {
      chooseFile(files[0]);
    }
  });

  textarea.addEventListener("compositionstart", () => { composing = true; });
  textarea.addEventListener("compositionend", () => {
    composing = false;
    edited();
  });
  textarea.addEventListener("input", (event) => {
    // The figures stay as they are while an IME composes; they follow when it is committed.
    if (event.isComposing || composing) return;
    edited();
  });
  $('[data-action="fill-box"]').addEventListener("click", () => fillBox());
  function edited() {
    if (source?.typed !== true) {
      // From the first edit on, the box's text is what is measured: the notes on the file go.
      $('[data-shown="box-note"]').hidden = true;
    }
    boxHeld = false;
    $('[data-action="fill-box"]').hidden = true;
    source = { typed: true };
    pendingFile = null;
    recount(sheetsDelay);
    storeSoon();
  }
  aozora.addEventListener("change", () => recount(0));
  for (const control of [formats, style, checks, ...limits]) {
    control.addEventListener("change", () => recount(0));
  }
  document.addEventListener("click", (event) => {
    const link = event.target.closest("a[data-kind]");
    if (!link) return;
    event.preventDefault();
    fillBox(() => selectPlace(Number(link.dataset.line), Number(link.dataset.column), link.dataset.kind,
      Number(link.dataset.length ?? 1)));
  });
  saveButton.addEventListener("click", () => {
    const blob = new Blob([shownReport + "\n"], { type: "application/json" });
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = `${shownName}.json`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  });

  // The typed text in the browser's storage, only while the box is checked.
  function store() {
    if (!keep.checked || source?.typed !== true) return;
    try {
      localStorage.setItem(storedText, textarea.value);
      showStoreNote("");
    } catch {
      showStoreNote("文章が長すぎて、この端末に残せませんでした。");
    }
  }
  function storeSoon() {
    clearTimeout(storeTimer);
    if (keep.checked) storeTimer = setTimeout(store, 500);
  }
  function showStoreNote(text) {
    const note = $('[data-shown="store"]');
    note.textContent = text;
    note.hidden = text === "";
  }
  keep.addEventListener("change", () => {
    try {
      if (keep.checked) {
        localStorage.setItem(storedKeep, "1");
        store();
      } else {
        localStorage.removeItem(storedKeep);
        localStorage.removeItem(storedText);
      }
    } catch {
      showStoreNote("このブラウザでは文章を残せません。");
    }
  });
  $('[data-action="forget"]').addEventListener("click", () => {
    try {
      localStorage.removeItem(storedText);
    } catch {
      // nothing was kept
    }
    showStoreNote("この端末に残した文章を消しました。");
  });
  function restore() {
    try {
      if (localStorage.getItem(storedKeep) !== "1") return;
      keep.checked = true;
      const text = localStorage.getItem(storedText);
      if (text !== null && textarea.value === "") {
        textarea.value = text;
        source = { typed: true };
      }
    } catch {
      // no storage: nothing to restore
    }
  }

  // For the tests and the benchmark.
  window.veltoma = {
    ready: load().then(() => {
      restore();
      if (source === null && textarea.value !== "") source = { typed: true };
      document.documentElement.dataset.ready = "";
      recount(0);  // a text typed while the module was loading, or the one kept
    }, (error) => {
      showMessage("このブラウザでは数える仕組みを動かせませんでした。");
      throw error;
    }),
    drawAll,
  };
})();
