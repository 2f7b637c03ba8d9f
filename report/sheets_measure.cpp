#include "report/sheets_measure.h"

#include "measure/codec.h"
#include "report/names.h"
#include "report/numbers.h"

std::int64_t ManuscriptSheets(std::int64_t lines) { return PagesOf(lines, kLinesPerSheet); }

SheetsMeasure::SheetsMeasure(const MeasureSettings& settings)
    : pagePath_(settings.manuscriptPage), pageSink_(settings.pageSink) {
  format_.preset = true;
  if (!settings.formats.empty()) format_ = settings.formats.front();
}

void SheetsMeasure::Attach(MeasureRun& run) {
  if (pagePath_.empty() || !pageSink_) return;
  // The page is drawn in the same pass; a page that cannot be written leaves the figures alone.
  page_.emplace(pageSink_());
  if (page_->Open(pagePath_, run.Path(), format_)) {
    drawing_ = true;
    run.HearCharacters(*this);
  } else {
    pageFailed_ = true;
    pageError_ = page_->Error();
  }
}

void SheetsMeasure::Character(int code, CellPlacement /*placement*/) { page_->Character(code); }

void SheetsMeasure::Finish(const MeasuredInput& input) {
  if (input.result != AnalyzeOk) {
    if (drawing_) page_->Discard();  // a page begun is removed: it would be partial
    return;
  }
  if (drawing_ && !page_->Finish()) {
    pageFailed_ = true;
    pageError_ = page_->Error();
  }
  lines_ = ManuscriptLinesFilled(input.stats);
}

void SheetsMeasure::Json(JsonWriter& json) const {
  if (lines_ < 0) return;
  json.Key("manuscript");
  json.BeginObject();
  json.Member("lines", lines_);
  json.Member("sheets", ManuscriptSheets(lines_));
  json.EndObject();
}

void SheetsMeasure::Table(TextEncoding encoding, std::string& out) const {
  const std::string text =
      "原稿用紙の使用枚数: " + Number(ManuscriptSheets(lines_)) + "枚 (" + Number(lines_) + "行)\n";
  out += encoding == TextEncoding::Utf8 ? text : Utf8ToShiftJis(text);
}

void SheetsMeasure::Tell(std::vector<MeasureNotice>& notices) const {
  if (!pageFailed_) return;
  notices.push_back(MeasureNotice{
      QuoteName(pagePath_) + ": " + FailureText(Failure{FailureKind::Page, 0, pageError_}), true});
}

void SheetsMeasure::Add(const Measure& one) {
  sum_ += static_cast<const SheetsMeasure&>(one).lines_;
}

void SheetsMeasure::TotalJson(JsonWriter& json) const {
  // The lines of every file added up, as the table's manuscript row sums them, in sheets of 20.
  json.Key("manuscript");
  json.BeginObject();
  json.Member("lines", sum_);
  json.Member("sheets", ManuscriptSheets(sum_));
  json.EndObject();
}
