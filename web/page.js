// The page's script: it hands the text to the module, which measures it with the command line's
// own code, and shows what comes back. No figure is computed here.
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
  const limits = ["max-sentence", "max-commas", "max-kanji-run"].map((name) => $(`input[name="${name}"]`));
  const saveButton = $('[data-action="save-json"]');
  const manuscript = $("[data-manuscript]");
  const sheetsPerSlice = 8;  // sheets added to the page between two frames
  const sheetsDelay = 300;   // ms of quiet typing before the sheets are drawn again

  const encoder = new TextEncoder();
  let module = null;
  let texts = null;  // the window's texts, from the module
  let source = null;  // {name, bytes} of the file chosen, or {typed: true}
  let shownReport = null;  // the report whose figures the page shows
  let shownName = "veltoma";
  let drawing = 0;  // the current drawing of the sheets; a later one stops the earlier
  let sheetsTimer = 0;

  function decodeBase64(text) {
    const binary = atob(text.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function load() {
    const simd = WebAssembly.validate(simdProbe);
    const kind = simd ? "simd" : "portable";
    const factory = simd ? window.VeltomaModuleSIMD : window.VeltomaModulePORTABLE;
    const wasmBinary = decodeBase64($(`[data-wasm="${kind}"]`).textContent);
    module = await factory({ wasmBinary, print() {}, printErr() {} });
    module.FS.mkdir("/w");
    module.FS.mkdir("/out");
    module.FS.chdir("/w");
    document.documentElement.dataset.module = kind;
    texts = JSON.parse(module.ccall("veltoma_texts", "string", [], []));
    const rows = $("[data-rows]");
    texts.labels.forEach((label, n) => {
      const tr = document.createElement("tr");
      const th = document.createElement("th");
      const td = document.createElement("td");
      th.textContent = label;
      td.dataset.row = String(20 + n);
      tr.append(th, td);
      rows.append(tr);
    });
  }

  // The command line's options that the page's controls stand for.
  function commandLine() {
    const options = [];
    if (aozora.checked) options.push("--aozora");
    if (formats.value.trim() !== "") options.push(`--format=${formats.value.trim()}`);
    if (style.checked) options.push("--style");
    for (const limit of limits) {
      if (limit.value.trim() !== "") options.push(`--${limit.name}=${limit.value.trim()}`);
    }
    return options;
  }

  // Measures the current input through the module: the report's JSON text and what else it tells.
  function measure(withPage) {
    const FS = module.FS;
    const typed = source.typed === true;
    const path = typed ? "/typed.txt" : source.name;
    // The module's file takes the bytes as they are, without a copy.
    FS.writeFile(path, typed ? encoder.encode(textarea.value) : source.bytes, { canOwn: true });
    let json;
    let page = null;
    try {
      json = module.ccall("veltoma_measure", "string", ["string", "number", "number", "string"],
        [path, typed ? 1 : 0, withPage ? 1 : 0, commandLine().join("\n")]);
      if (withPage && FS.analyzePath("/out/page.html").exists) {
        // The command line gives its page the mode that the umask leaves; in the module's file
        // system that page comes out without read permission, so it is made readable first.
        FS.chmod("/out/page.html", 0o644);
        page = FS.readFile("/out/page.html", { encoding: "utf8" });
        FS.unlink("/out/page.html");
      }
    } finally {
      FS.unlink(path);
    }
    const details = JSON.parse(module.ccall("veltoma_details", "string", [], []));
    // No report: the options were refused.
    return { json, report: json === "" ? null : JSON.parse(json), details, page };
  }

  function showMessage(text) {
    const message = $('[data-shown="message"]');
    message.textContent = text;
    message.hidden = text === "";
  }

  function showFigures(measured) {
    const { report, details } = measured;
    for (let r = 20; r < 35; ++r) {
      $(`[data-row="${r}"]`).textContent = report.rows[String(r)] ?? "";
    }
    $('[data-row="15"]').textContent = report.rows["15"] ?? "";
    $('[data-shown="encoding"]').textContent =
      details.encoding.trim() || "読み込んだ文字コード: Shift_JIS";
    $('[data-shown="name"]').textContent = source.typed ? "入力した文章" : source.name;
    $('[data-shown="formats"]').textContent = details.formats;
    $('[data-shown="style"]').textContent = details.style;
    showPlaces(details);
    shownReport = measured.json;
    shownName = source.typed ? "veltoma" : source.name.replace(/\.[^.]*$/, "");
    saveButton.disabled = false;
  }

  function showPlaces(details) {
    const places = $("[data-places]");
    places.replaceChildren();
    const lists = [["unclosed", "対応する」のない「"], ["unopened", "対応する「のない」"]];
    for (const [key, heading] of lists) {
      const list = details[key];
      if (list.length === 0) continue;
      const h2 = document.createElement("h2");
      h2.textContent = `${heading}: ${list.length}箇所`;
      const ul = document.createElement("ul");
      for (const [line, column, bracket] of list) {
        const li = document.createElement("li");
        const button = document.createElement("button");
        button.type = "button";
        button.textContent = `${line}行${column}字目 ${bracket}`;
        button.dataset.line = line;
        button.dataset.column = column;
        if (source.typed) button.dataset.selectable = "";
        li.append(button);
        ul.append(li);
      }
      places.append(h2, ul);
    }
  }

  // Selects the character at line, column (from 1, in characters) of the textarea.
  function selectPlace(line, column) {
    const text = textarea.value;
    let at = 0;
    for (let l = 1; l < line; ++l) {
      const end = text.indexOf("\n", at);
      if (end < 0) return;
      at = end + 1;
    }
    for (let c = 1; c < column && at < text.length; ++c) {
      at += text.codePointAt(at) > 0xFFFF ? 2 : 1;
    }
    const length = text.codePointAt(at) > 0xFFFF ? 2 : 1;
    textarea.focus();
    textarea.setSelectionRange(at, at + length);
  }

  // Draws the sheets of the page the module wrote, a few at a time, so that the page stays live.
  function drawSheets(page) {
    const run = ++drawing;
    manuscript.replaceChildren();
    if (page === null) {
      manuscript.dataset.sheets = "none";
      return;
    }
    manuscript.dataset.sheets = "drawing";
    const style = page.slice(page.indexOf("<style>") + 7, page.indexOf("</style>"));
    const styleElement = document.createElement("style");
    // The page's own rules for the sheets; its background and margins stay the page's.
    styleElement.textContent = style.replace(/^html \{[^}]*\}$/m, "").replace(/^body \{[^}]*\}$/m, "");
    manuscript.append(styleElement);
    const body = page.slice(page.indexOf("<body>\n") + 7, page.lastIndexOf("</body>"));
    const sheets = body.split(/(?<=<\/section>\n)/);
    let next = 0;
    const slice = () => {
      if (run !== drawing) return;
      manuscript.insertAdjacentHTML("beforeend", sheets.slice(next, next + sheetsPerSlice).join(""));
      next += sheetsPerSlice;
      if (next < sheets.length) {
        setTimeout(slice, 0);
      } else {
        manuscript.dataset.sheets = "done";
      }
    };
    slice();
  }

  // The figures at once; then, unless they failed, the sheets after `delay` ms.
  function recount(delay) {
    if (module === null || source === null) return;
    const measured = measure(false);
    const root = document.documentElement;
    root.dataset.recounts = String(Number(root.dataset.recounts ?? 0) + 1);
    if (measured.report === null || measured.report.result !== 0) {
      showMessage(measured.details.message);
      return;  // the figures stay as they were
    }
    showMessage("");
    showFigures(measured);
    clearTimeout(sheetsTimer);
    ++drawing;
    manuscript.dataset.sheets = "drawing";
    sheetsTimer = setTimeout(() => drawSheets(measure(true).page), delay);
  }

  async function chooseFile(file) {
    if (!file) return;
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch {
      showMessage(texts.readError);  // the browser could not read it: the figures stay
      return;
    }
    source = { name: file.name, bytes };
    recount(0);
  }

  fileInput.addEventListener("change", () => {
    chooseFile(fileInput.files[0]);
    fileInput.value = "";
  });
  const drop = $("[data-drop]");
  for (const type of ["dragenter", "dragover"]) {
    document.addEventListener(type, (event) => {
      event.preventDefault();
      drop.classList.add("over");
    });
  }
  document.addEventListener("dragleave", () => drop.classList.remove("over"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    drop.classList.remove("over");
    const files = event.dataTransfer.files;
    // As the window: one file at a time.
    if (files.length > 1) {
      showMessage(texts?.notOneFile ?? "");
    } else {
      chooseFile(files[0]);
    }
  });
  textarea.addEventListener("input", () => {
    source = { typed: true };
    recount(sheetsDelay);
  });
  aozora.addEventListener("change", () => recount(0));
  for (const control of [formats, style, ...limits]) {
    control.addEventListener("change", () => recount(0));
  }
  $("[data-places]").addEventListener("click", (event) => {
    const button = event.target.closest("button[data-selectable]");
    if (button) selectPlace(Number(button.dataset.line), Number(button.dataset.column));
  });
  saveButton.addEventListener("click", () => {
    const blob = new Blob([shownReport + "\n"], { type: "application/json" });
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = `${shownName}.json`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  });

  // For the tests and the benchmark: the module's report of the current input, timed.
  window.veltoma = {
    ready: load().then(() => {
      document.documentElement.dataset.ready = "";
      recount(0);  // a file chosen or a text typed while the module was loading
    }),
    time() {
      const start = performance.now();
      measure(false);
      return performance.now() - start;
    },
  };
})();
