// The measure of the sheets: the lines and 20 x 20 sheets of manuscript paper that the text
// fills, and with --manuscript the page drawn of it as the analysis reads each character.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "report/manuscript_page.h"
#include "report/measure_base.h"

// The sheets a text fills on 20 x 20 manuscript paper: the lines used / 20, rounded up.
std::int64_t ManuscriptSheets(std::int64_t lines);

// The sheets of one text, and the page of --manuscript.
class SheetsMeasure : public Measure {
 public:
  // A measure of the sheets, drawing the page that settings name on their first format.
  explicit SheetsMeasure(const MeasureSettings& settings);

  void Attach(MeasureRun& run) override;
  void Character(int code, CellPlacement placement) override;
  void Finish(const MeasuredInput& input) override;
  TableBlock Block() const override { return TableBlock::Sheets; }
  void Json(JsonWriter& json) const override;
  void Table(TextEncoding encoding, std::string& out) const override;
  void Tell(std::vector<MeasureNotice>& notices) const override;
  void Add(const Measure& one) override;
  void TotalJson(JsonWriter& json) const override;

 private:
  std::string pagePath_;                                 // the page to write; "" for none
  std::function<std::unique_ptr<PageSink>()> pageSink_;  // makes the place it is written to
  Paper format_;                                         // the sheets of the page
  std::optional<ManuscriptPage> page_;                   // the page, while it is drawn
  bool drawing_ = false;     // the page was opened and takes the characters
  bool pageFailed_ = false;  // the page was asked for and could not be written
  std::string pageError_;    // why
  std::int64_t lines_ = -1;  // the lines the text fills; -1 until it was read in full
  std::int64_t sum_ = 0;     // as the sums of --total: the lines of every file added up
};
