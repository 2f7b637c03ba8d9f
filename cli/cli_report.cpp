#include "cli/cli_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/checks.h"
#include "cli/codec.h"
#include "cli/names.h"
#include "cli/sheets_and_brackets.h"
#include "cli/style.h"

namespace {

// The columns a Shift_JIS text takes on a terminal that shows it as Shift_JIS:
// a two-byte character is full width, two columns, and a one-byte character
// one column, so the width is the byte count.
size_t ShiftJisWidth(const std::string& text) { return text.size(); }

}  // namespace

TextEncoding RowsEncoding(TableEncoding encoding) {
  return encoding == TableEncoding::Utf8 ? TextEncoding::Utf8 : TextEncoding::ShiftJis;
}

std::string RenderTable(const Tallies& tallies, TableEncoding encoding) {
  const TableTexts& texts = TableTextsIn(RowsEncoding(encoding));
  const ResultRows rows = FormatRows(tallies, RowsEncoding(encoding));
  auto width = [&](const std::string& text) {
    return encoding == TableEncoding::Utf8 ? Utf8Width(text) : ShiftJisWidth(text);
  };
  size_t labelWidth = 0;
  for (const char* label : texts.labels) labelWidth = std::max(labelWidth, width(label));

  std::string table;
  for (int r = 0; r < kLabelRows; ++r) {
    const std::string label = texts.labels[r];
    table += label;
    if (!rows.values[r].empty()) {
      table += std::string(labelWidth + 2 - width(label), ' ') + rows.values[r];
    }
    table += '\n';
  }
  if (!rows.warning.empty()) table += rows.warning + '\n';
  return table;
}

std::string RenderJson(const FileReport& report) {
  nlohmann::ordered_json line;
  line["file"] = report.path;
  if (!IsUtf8(report.path)) line["file_bytes"] = Base64(report.path);
  line["result"] = static_cast<int>(report.result);
  if (report.result != AnalyzeCannotOpen) {  // the input was read, in full or in part
    line["encoding"] = EncodingName(report.encoding);
    line["unmappable"] = report.unmappable;
  }
  if (report.result == AnalyzeOk) {
    nlohmann::ordered_json tallies;
    for (const TextStatsField& field : kTextStatsFields) {
      tallies[field.name] = report.stats.*field.value;
    }
    line["stats"] = tallies;
    // Keyed by the rows of the window's grid: the warning "15", the values "20" to "34".
    const ResultRows formatted = FormatRows(TalliesOf(report.stats), TextEncoding::Utf8);
    nlohmann::ordered_json rows = nlohmann::ordered_json::object();
    if (!formatted.warning.empty()) rows[std::to_string(kWarningRow)] = formatted.warning;
    for (int r = 0; r < kLabelRows; ++r) {
      const std::string& text = formatted.values[r];
      if (!text.empty()) rows[std::to_string(kValueRow + r)] = text;
    }
    line["rows"] = rows;
    line["manuscript"] = ManuscriptJson(report.stats);
    if (!report.formats.empty()) line["formats"] = FormatsJson(report.formats);
    // The places of the brackets and of the style are written below, without a document of them.
    line["brackets"] = nullptr;
    if (report.style) line["style"] = nullptr;
    if (report.aozora) {
      line["aozora"] = {{"ruby", report.aozora->ruby},
                        {"annotations", report.aozora->annotations},
                        {"header_lines", report.aozora->headerLines},
                        {"colophon_lines", report.aozora->colophonLines}};
    }
    // The places of the checks come last, written below as the style's are.
    if (report.checks) {
      if (HasRule(report.checkRules, CheckRule::SameEndings))
        line["endings"] = EndingsJson(*report.checks);
      line["checks"] = nullptr;
    }
  }
  // A path may hold any bytes: what is not UTF-8 becomes U+FFFD, control characters are escaped.
  std::string json =
      EscapeC1InJson(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  // The keys' quotes cannot stand unescaped inside a string, so this finds the keys themselves;
  // the brackets come before the style, and nothing after them holds either key.
  static const char kBrackets[] = "\"brackets\":null";
  static const char kStyle[] = "\"style\":null";
  const std::size_t at = report.result == AnalyzeOk ? json.rfind(kBrackets) : std::string::npos;
  if (at == std::string::npos) return json;
  std::size_t rest = at + sizeof kBrackets - 1;
  const std::size_t styleAt = report.style ? json.find(kStyle, rest) : std::string::npos;
  std::string whole;
  // Room for the line end that the caller adds, so that a long list is not copied again.
  std::size_t places = 0;
  if (report.style) {
    places = report.style->longSentences.kept.size() + report.style->commaHeavy.kept.size() +
             report.style->longKanjiRuns.kept.size();
  }
  whole.reserve(json.size() + BracketsJsonLength(report.brackets) + places * 24 + 1);
  whole.append(json, 0, at).append("\"brackets\":");
  AppendBracketsJson(report.brackets, whole);
  if (styleAt != std::string::npos) {
    whole.append(json, rest, styleAt - rest).append("\"style\":");
    AppendStyleJson(*report.style, StyleBasisOf(report.stats), report.styleLimits, whole);
    rest = styleAt + sizeof kStyle - 1;
  }
  if (report.checks) {
    static const char kChecksEnd[] = "null}";  // the last key's value and the line's brace
    const std::size_t checksAt = json.size() - (sizeof kChecksEnd - 1);
    whole.append(json, rest, checksAt - rest);
    AppendChecksJson(*report.checks, report.checkRules, whole);
    whole += '}';
  } else {
    whole.append(json, rest);
  }
  return whole;
}

std::string RenderEncodingLine(const FileReport& report, TableEncoding encoding) {
  if (report.encoding == InputEncoding::ShiftJis) return "";
  const char* name = report.encoding == InputEncoding::Utf8      ? "UTF-8"
                     : report.encoding == InputEncoding::Utf16Le ? "UTF-16LE"
                                                                 : "UTF-16BE";
  std::string line = std::string("読み込んだ文字コード: ") + name;
  if (report.unmappable > 0) {
    line += "（Shift_JISにない" + std::to_string(report.unmappable) + "文字は〓として数えた）";
  }
  line += '\n';
  return encoding == TableEncoding::ShiftJis ? Utf8ToShiftJis(line) : line;
}
