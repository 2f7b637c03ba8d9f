// What the page's module offers its script: the command line's own measuring of one input,
// read from the module's in-memory files, with the report as JSON and the manuscript page.
#pragma once

extern "C" {

// Measures the file `name` of the working folder (read with --from=auto), or, when typed is not
// 0, the text typed into the page, kept in the file `name` and read as standard input with
// --from=utf-8; with page, as --manuscript=/out/page.html too; with the command line's options
// in `options`, one a line, each written out whole (--aozora, --format=..., --style...), read as
// the command line reads the measures' options. The
// report as `veltoma-cli --json` writes it, without the line end; "" when the options are
// refused (the details tell why). Valid until the next call.
const char* veltoma_measure(const char* name, int typed, int page, const char* options);

// What else the page shows of the last call, as a JSON object: "message", why the options were
// refused or the analysis failed ("" after a success); "encoding", the line under the table that
// tells the encoding read ("" for Shift_JIS); "formats" and "style", the table's lines of the
// formats and the style; "checks", the block 表記と作法 of --check ("" without it), and
// "checkPlaces", its places as {"RULE": [[line, column, length], ...]} with the characters each
// spans, for the page to select; "stylePlaces", the style's places in the same way as
// {"long_sentences": ..., "comma_heavy": ..., "kanji_runs": ...} ({} without --style);
// "unclosed" and "unopened", the lone brackets as
// [line, column, bracket].
const char* veltoma_details();

// The window's texts that the page shows, as a JSON object: "labels", the fifteen labels of the
// table; "notOneFile", the message for more than one file dropped; "readError", for a file that
// cannot be read; "limits", the limits of the style and of the checks as {"name" (the option),
// "low", "high", "default", "with" ("style" or "check", the switch they go with)}.
const char* veltoma_texts();

}  // extern "C"
