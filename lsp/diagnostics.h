// The places that the editor is shown, in one list whatever found them: each with its rule, the
// characters it covers, its message and its severity, written as the protocol's diagnostics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lsp/document_text.h"
#include "lsp/measure_join.h"

// The severities of the protocol's diagnostics.
enum class Severity : int { Error = 1, Warning = 2, Information = 3 };

// One place as a diagnostic: what any rule gives the editor.
struct PlaceDiagnostic {
  std::string rule;     // its code: lone-bracket, long-sentence, comma-heavy, kanji-run
  CharPlace first;      // the first character it covers
  CharPlace last;       // the last one
  std::string message;  // in Japanese, with the figure
  Severity severity = Severity::Warning;
};

// A number with a comma every three digits, as the table writes counts.
std::string Grouped(std::int64_t value);

// The diagnostics of a measure: the lone brackets (Warning), the long sentences, comma-heavy
// sentences and long kanji runs (Information), then the checks' places (Warning). A rule of its
// own adds its places to the same list.
std::vector<PlaceDiagnostic> DiagnosticsOf(const MeasuredText& measure);

// The diagnostics as the protocol's JSON list, their ranges in unit over text (the document as
// the client has it), each from the first character's start to the last one's end.
std::string DiagnosticsJson(const std::vector<PlaceDiagnostic>& diagnostics,
                            const std::string& text, PositionUnit unit);
