#include "report/tallies_measure.h"

#include <algorithm>

#include "measure/codec.h"

namespace {

// The columns a Shift_JIS text takes on a terminal that shows it as Shift_JIS:
// a two-byte character is full width, two columns, and a one-byte character
// one column, so the width is the byte count.
size_t ShiftJisWidth(const std::string& text) { return text.size(); }

// {"total": n, ...}: the fourteen tallies by their names, in their order.
void WriteStats(const Tallies& tallies, JsonWriter& json) {
  json.Key("stats");
  json.BeginObject();
  for (std::size_t f = 0; f < kTextStatsFields.size(); ++f) {
    json.Member(kTextStatsFields[f].name, tallies.counts[f]);
  }
  json.EndObject();
}

}  // namespace

void TalliesMeasure::Finish(const MeasuredInput& input) {
  if (input.result == AnalyzeOk) tallies_ = TalliesOf(input.stats);
}

void TalliesMeasure::Json(JsonWriter& json) const {
  if (tallies_.texts == 0) return;
  WriteStats(tallies_, json);
  // Keyed by the rows of the window's grid: the warning "15", the values "20" to "34".
  const ResultRows rows = FormatRows(tallies_, TextEncoding::Utf8);
  json.Key("rows");
  json.BeginObject();
  if (!rows.warning.empty()) json.Member(std::to_string(kWarningRow), rows.warning);
  for (int r = 0; r < kLabelRows; ++r) {
    if (!rows.values[r].empty()) json.Member(std::to_string(kValueRow + r), rows.values[r]);
  }
  json.EndObject();
}

void TalliesMeasure::Table(TextEncoding encoding, std::string& out) const {
  out += RenderTable(tallies_, encoding);
}

void TalliesMeasure::Add(const Measure& one) {
  const Tallies& file = static_cast<const TalliesMeasure&>(one).tallies_;
  for (std::size_t f = 0; f < tallies_.counts.size(); ++f) tallies_.counts[f] += file.counts[f];
  tallies_.texts += file.texts;  // every file analysed fills its lines
}

void TalliesMeasure::TotalJson(JsonWriter& json) const { WriteStats(tallies_, json); }

void TalliesMeasure::TotalTable(TextEncoding encoding, std::string& out) const {
  out += RenderTable(tallies_, encoding);
}

std::string RenderTable(const Tallies& tallies, TextEncoding encoding) {
  const TableTexts& texts = TableTextsIn(encoding);
  const ResultRows rows = FormatRows(tallies, encoding);
  auto width = [&](const std::string& text) {
    return encoding == TextEncoding::Utf8 ? Utf8Width(text) : ShiftJisWidth(text);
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
