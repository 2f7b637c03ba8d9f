/*
 * Gives the lines and pages that a text fills in each page format asked for. Figures come from two
 * sources: the analysis's own line count for the one kind of paper it already covers, and a
 * counter fed with the text for the rest. Attach asks for the text, Take passes it on, and Finish
 * must run before the per-file output has figures to show. For totals, Add sums other measures
 * into this one.
 */
#include "report/papers_measure.h"

#include <utility>

#include "measure/codec.h"
#include "report/numbers.h"

namespace {

// The formats that the tap counts: all but lines of 20 cells under the manuscript rules, the
// analysis's own count.
std::vector<Paper> Counted(const std::vector<Paper>& formats) {
  std::vector<Paper> counted;
  for (const Paper& format : formats) {
    if (!IsAnalysisPaper(format)) counted.push_back(format);
  }
  return counted;
}

}  // namespace

PapersMeasure::PapersMeasure(const MeasureSettings& settings) {
  for (const Paper& format : settings.formats) {
    figures_.push_back(PaperFigure{format, {0, 0}});
  }
  // Only the papers other than the analysis's own count need a counter.
  if (std::vector<Paper> counted = Counted(settings.formats); !counted.empty()) {
    counter_.emplace(std::move(counted));
  }
}

void PapersMeasure::Attach(MeasureRun& run) {
  // Without a counter no text is requested, which is why Take can use counter_ unchecked.
  if (counter_) run.TakeText(*this);
}

void PapersMeasure::Take(const unsigned char* bytes, std::size_t count) {
  counter_->Take(bytes, count);
}

void PapersMeasure::Finish(const MeasuredInput& input) {
  // A failed input leaves measured_ false, so Json writes no member and Details gives an empty
  // text.
  if (input.result != AnalyzeOk) return;
  measured_ = true;
  std::vector<PaperCount> counts;
  if (counter_) {
    counter_->Finish();
    counts = counter_->Counts();
  }
  // The counts hold no entry for the analysis's own paper, so next advances only on the others:
  // with formats A, own, B, A takes counts[0] and B counts[1].
  std::size_t next = 0;
  for (PaperFigure& figure : figures_) {
    if (IsAnalysisPaper(figure.format)) {
      figure.count.lines = ManuscriptLinesFilled(input.stats);
      figure.count.pages = PagesOf(figure.count.lines, figure.format.lines);
    } else {
      figure.count = counts[next++];
    }
  }
}

void PapersMeasure::Json(JsonWriter& json) const {
  if (!measured_ || figures_.empty()) return;
  json.Key("formats");
  WritePapersJson(figures_, json);
}

void PapersMeasure::Table(TextEncoding encoding, std::string& out) const {
  out += RenderPapers(figures_, encoding);
}

void PapersMeasure::Add(const Measure& one) {
  const auto& file = static_cast<const PapersMeasure&>(one);
  // Figures are matched by position, so both measures must be built from the same formats in the
  // same order.
  for (std::size_t f = 0; f < figures_.size() && f < file.figures_.size(); ++f) {
    figures_[f].count.lines += file.figures_[f].count.lines;
    figures_[f].count.pages += file.figures_[f].count.pages;
  }
}

void PapersMeasure::TotalJson(JsonWriter& json) const {
  // Add never sets measured_, so a sum is written without testing it.
  if (figures_.empty()) return;
  json.Key("formats");
  WritePapersJson(figures_, json);
}

void PapersMeasure::TotalTable(TextEncoding encoding, std::string& out) const {
  out += RenderPapers(figures_, encoding);
}

void PapersMeasure::Details(nlohmann::json& details) const {
  details["formats"] = measured_ ? RenderPapers(figures_, TextEncoding::Utf8) : std::string();
}

void WritePapersJson(const std::vector<PaperFigure>& figures, JsonWriter& json) {
  json.BeginList();
  for (const PaperFigure& figure : figures) {
    json.BeginObject();
    json.Member("format", PaperName(figure.format));
    json.Member("rule", PaperRuleName(figure.format.rule));
    json.Member("lines", figure.count.lines);
    json.Member("pages", figure.count.pages);
    json.EndObject();
  }
  json.EndList();
}

std::string RenderPapers(const std::vector<PaperFigure>& figures, TextEncoding encoding) {
  std::string text;
  for (const PaperFigure& figure : figures) {
    const Paper& f = figure.format;
    text += Number(f.cells) + "字×" + Number(f.lines) + "行";
    text += f.rule == PaperRule::Manuscript ? " 原稿用紙: " + Number(figure.count.pages) + "枚"
                                            : ": " + Number(figure.count.pages) + "ページ";
    text += " (" + Number(figure.count.lines) + "行)\n";
  }
  return encoding == TextEncoding::Utf8 ? text : Utf8ToShiftJis(text);
}
