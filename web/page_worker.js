// The page's worker: the module lives here, off the page's main thread, so that measuring a long
// text or writing its sheets never holds up typing. The page sends what to measure; the worker
// answers with the module's report, what else it tells, and the sheets of the manuscript page.
"use strict";
(() => {
  const encoder = new TextEncoder();
  let module = null;
  let texts = null;
  let file = null;  // {name, bytes, text} of the file measured last, kept until another is taken
  const boxLimit = 1000000;  // characters of a file's text sent with its figures; more on request

  // Characters that no text holds: C0 controls other than tab, LF, CR and 0x1A, and NUL.
  const notText = /[\x00-\x08\x0B\x0C\x0E-\x19\x1B-\x1F]/;

  // The name of an encoding as the report gives it, as TextDecoder takes it.
  const decoderNames = { "shift_jis": "shift_jis", "utf-8": "utf-8", "utf-16le": "utf-16le", "utf-16be": "utf-16be" };

  // Whether bytes read in encoding look like no text: a control in the first 64 KiB up to a
  // 0x1A, or in the first 16 bytes even past one (a PNG's signature holds a 0x1A, then controls).
  function looksLikeNoText(bytes, encoding) {
    const decoder = new TextDecoder(decoderNames[encoding] ?? "shift_jis");
    const head = decoder.decode(bytes.subarray(0, 16));
    const window = decoder.decode(bytes.subarray(0, 64 * 1024));
    const end = window.indexOf("\x1A");
    return notText.test(head) || notText.test(end < 0 ? window : window.slice(0, end));
  }

  // The text of a file as the box can hold it, and what of the file it could not hold as it is:
  // the text ends at the first 0x1A, carriage returns are left out (as they are when counted),
  // and bytes that are no character become U+FFFD.
  function textOf(bytes, encoding) {
    const name = decoderNames[encoding] ?? "shift_jis";
    let text;
    let notChars = false;
    try {
      text = new TextDecoder(name, { fatal: true }).decode(bytes);
    } catch {
      text = new TextDecoder(name).decode(bytes);
      notChars = true;
    }
    const notes = [];
    const end = text.indexOf("\x1A");
    if (end >= 0) {
      if (end < text.length - 1) notes.push("eof");
      text = text.slice(0, end);
    }
    if (/\r(?!\n)/.test(text)) notes.push("cr");
    if (text.includes("\r")) text = text.replace(/\r/g, "");
    if (notChars) notes.push("bytes");
    return { text, notes };
  }

  // One run of the module: the report's JSON text, the details, and the page's sheets.
  function run(path, typed, withPage, options) {
    const FS = module.FS;
    const json = module.ccall("veltoma_measure", "string", ["string", "number", "number", "string"],
      [path, typed ? 1 : 0, withPage ? 1 : 0, options.join("\n")]);
    let page = null;
    if (withPage && FS.analyzePath("/out/page.html").exists) {
      // The command line gives its page the mode that the umask leaves; in the module's file
      // system that page comes out without read permission, so it is made readable first.
      FS.chmod("/out/page.html", 0o644);
      page = FS.readFile("/out/page.html", { encoding: "utf8" });
      FS.unlink("/out/page.html");
    }
    const details = JSON.parse(module.ccall("veltoma_details", "string", [], []));
    return { json, details, page };
  }

  // The sheets of a manuscript page: its rules for them, and each sheet's HTML.
  function sheetsOf(page, typed) {
    const style = page.slice(page.indexOf("<style>") + 7, page.indexOf("</style>"));
    const body = page.slice(page.indexOf("<body>\n") + 7, page.lastIndexOf("</body>"));
    let sheets = body.split(/(?<=<\/section>\n)/).filter((sheet) => sheet.startsWith("<section"));
    // Typed text is the standard input of the command line; on the page it has a name of its own.
    if (typed) sheets = sheets.map((sheet) => sheet.replace(nameOfStandardInput, typedName));
    return { style, sheets };
  }
  const nameOfStandardInput = '<span class="name">標準入力</span>';
  const typedName = '<span class="name">入力した文章</span>';

  // Measures what the page asks: the typed text, a new file, or the file kept. The options are
  // the command line's, the format given apart: when the module refuses it, the figures are
  // measured without it and the answer says so.
  async function measure(request) {
    const { input, options, format, withPage } = request;
    const typed = input.typed === true;
    let bytes;
    let name;
    let fresh = false;
    if (typed) {
      bytes = encoder.encode(input.text);
      name = "/typed.txt";
    } else if (input.file) {
      try {
        bytes = new Uint8Array(await input.file.arrayBuffer());
      } catch {
        return { refused: "unreadable" };
      }
      name = input.file.name.replace(/\//g, "_") || "file";
      fresh = true;
    } else {
      if (file === null) return { refused: "unreadable" };
      ({ bytes, name } = file);
    }
    const FS = module.FS;
    // The module's file takes the bytes as they are, without a copy; a file kept is taken again.
    FS.writeFile(name, bytes, { canOwn: true });
    let measured;
    let formatRefused = false;
    try {
      measured = run(name, typed, withPage, format === "" ? options : [...options, `--format=${format}`]);
      if (measured.json === "" && format !== "") {
        formatRefused = true;
        measured = run(name, typed, withPage, options);
      }
    } finally {
      FS.unlink(name);
    }
    if (measured.json === "") return { refused: "options", detail: measured.details.message };
    const report = JSON.parse(measured.json);
    if (report.result === -4) return { refused: "notText" };
    if (report.result !== 0) return { refused: `result${report.result}` };
    let box = null;
    if (!typed && fresh) {
      if (looksLikeNoText(bytes, report.encoding)) return { refused: "notText" };
      box = textOf(bytes, report.encoding);
      file = { name, bytes, text: null };
      if (box.text.length > boxLimit) {
        // A text this long would hold the page's main thread for seconds in the box: it stays
        // here until the page asks for it.
        file.text = box.text;
        box = { text: null, length: box.text.length, notes: box.notes };
      }
    }
    const answer = { json: measured.json, report, details: measured.details, formatRefused, box };
    if (!withPage) return answer;
    // No page: too large for the module's limit on it, or its memory.
    if (measured.page === null) return { refused: "failed" };
    return Object.assign(answer, sheetsOf(measured.page, typed));
  }

  self.onmessage = async ({ data }) => {
    if (data.type === "load") {
      const factory = data.kind === "simd" ? self.VeltomaModuleSIMD : self.VeltomaModulePORTABLE;
      module = await factory({ wasmBinary: data.wasm, print() {}, printErr() {} });
      module.FS.mkdir("/w");
      module.FS.mkdir("/out");
      module.FS.chdir("/w");
      texts = JSON.parse(module.ccall("veltoma_texts", "string", [], []));
      self.postMessage({ type: "loaded", texts });
    } else if (data.type === "box") {
      self.postMessage({ type: "box", text: file?.text ?? "" });
    } else if (data.type === "measure") {
      const start = performance.now();
      let answer;
      try {
        answer = await measure(data);
      } catch {
        // The module ran out of memory, or the browser refused it: the figures stay.
        answer = { refused: "failed" };
      }
      answer.type = "measured";
      answer.serial = data.serial;
      answer.withPage = data.withPage;
      answer.took = performance.now() - start;
      self.postMessage(answer);
    }
  };
})();
