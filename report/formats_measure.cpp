/*
 * Reports the lines and pages a text fills in each format named. Formats for which
 * IsAnalysisFormat holds take their lines from the analysis's own statistics; the others are
 * counted by counter_ from the blocks that Attach asks for. Finish brings both into figures_, in
 * the order named, and the JSON, table and details read the numbers from there. For a total, Add
 * sums the figures of each file into the same fields.
 */
#include "report/formats_measure.h"

#include "measure/codec.h"
#include "report/numbers.h"

namespace {

// The formats that the tap counts: all but lines of 20 cells under the manuscript rules, the
// analysis's own count.
std::vector<ManuscriptFormat> Counted(const std::vector<ManuscriptFormat>& formats) {
  std::vector<ManuscriptFormat> counted;
  for (const ManuscriptFormat& format : formats) {
    if (!IsAnalysisFormat(format)) counted.push_back(format);
  }
  return counted;
}

}  // namespace

FormatsMeasure::FormatsMeasure(const MeasureSettings& settings)
    : counter_(Counted(settings.formats)) {
  // Each format gets a figure at zero, so a measure that reads no text can still serve as a total.
  for (const ManuscriptFormat& format : settings.formats) {
    figures_.push_back(FormatFigure{format, {0, 0}});
    if (!IsAnalysisFormat(format)) counted_ = true;
  }
}

void FormatsMeasure::Attach(MeasureRun& run) {
  if (counted_) run.TakeBlocks(*this);
}

void FormatsMeasure::Take(const unsigned char* bytes, std::size_t count) {
  counter_.Take(bytes, count);
}

void FormatsMeasure::Finish(const MeasuredInput& input) {
  if (input.result != AnalyzeOk) return;
  measured_ = true;
  counter_.Finish();
  const std::vector<FormatCount> counts = counter_.Counts();
  // counts leaves out the analysis's formats, so it needs its own index. With three formats of
  // which the second is the analysis's, counts[0] goes to the first and counts[1] to the third.
  // This holds only while Counted keeps the order of settings.formats.
  std::size_t next = 0;
  for (FormatFigure& figure : figures_) {
    if (IsAnalysisFormat(figure.format)) {
      figure.count.lines = ManuscriptLinesFilled(input.stats);
      figure.count.pages = PagesOf(figure.count.lines, figure.format.lines);
    } else {
      figure.count = counts[next++];
    }
  }
}

void FormatsMeasure::Json(JsonWriter& json) const {
  if (!measured_ || figures_.empty()) return;
  json.Key("formats");
  WriteFormatsJson(figures_, json);
}

void FormatsMeasure::Table(TextEncoding encoding, std::string& out) const {
  out += RenderFormats(figures_, encoding);
}

void FormatsMeasure::Add(const Measure& one) {
  const auto& file = static_cast<const FormatsMeasure&>(one);
  // Figures are matched by position, so both measures have to come from the same formats in the
  // same order; the two bounds keep the loop inside the shorter list.
  for (std::size_t f = 0; f < figures_.size() && f < file.figures_.size(); ++f) {
    figures_[f].count.lines += file.figures_[f].count.lines;
    // Pages are added file by file, not worked out again from the summed lines.
    figures_[f].count.pages += file.figures_[f].count.pages;
  }
}

void FormatsMeasure::TotalJson(JsonWriter& json) const {
  if (figures_.empty()) return;
  json.Key("formats");
  WriteFormatsJson(figures_, json);
}

void FormatsMeasure::TotalTable(TextEncoding encoding, std::string& out) const {
  out += RenderFormats(figures_, encoding);
}

void FormatsMeasure::Details(nlohmann::json& details) const {
  details["formats"] = measured_ ? RenderFormats(figures_, TextEncoding::Utf8) : std::string();
}

void WriteFormatsJson(const std::vector<FormatFigure>& figures, JsonWriter& json) {
  json.BeginList();
  for (const FormatFigure& figure : figures) {
    json.BeginObject();
    json.Member("format", FormatName(figure.format));
    json.Member("rule", FormatRuleName(figure.format.rule));
    json.Member("lines", figure.count.lines);
    json.Member("pages", figure.count.pages);
    json.EndObject();
  }
  json.EndList();
}

std::string RenderFormats(const std::vector<FormatFigure>& figures, TextEncoding encoding) {
  std::string text;
  for (const FormatFigure& figure : figures) {
    const ManuscriptFormat& f = figure.format;
    text += Number(f.cells) + "字×" + Number(f.lines) + "行";
    text += f.rule == FormatRule::Manuscript ? " 原稿用紙: " + Number(figure.count.pages) + "枚"
                                             : ": " + Number(figure.count.pages) + "ページ";
    text += " (" + Number(figure.count.lines) + "行)\n";
  }
  return encoding == TextEncoding::Utf8 ? text : Utf8ToShiftJis(text);
}
