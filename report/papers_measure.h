// The measure of --format: the lines and pages that the text fills in each page format named,
// counted from the text as the analysis's reader forms it, run by run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/papers.h"
#include "report/measure_base.h"

// The lines and pages in each format named, in their order; the sums of --total too.
class PapersMeasure : public Measure {
 public:
  // A measure of the formats of settings; an empty list reports nothing.
  explicit PapersMeasure(const MeasureSettings& settings);

  void Attach(MeasureRun& run) override;
  void Take(const unsigned char* bytes, std::size_t count) override;
  void Finish(const MeasuredInput& input) override;
  TableBlock Block() const override { return TableBlock::Papers; }
  void Json(JsonWriter& json) const override;
  void Table(TextEncoding encoding, std::string& out) const override;
  void Add(const Measure& one) override;
  void TotalJson(JsonWriter& json) const override;
  void TotalTable(TextEncoding encoding, std::string& out) const override;
  void Details(nlohmann::json& details) const override;

  // Each format named with what the text (or the sum of the files) fills in it.
  const std::vector<PaperFigure>& Figures() const { return figures_; }

 private:
  std::vector<PaperFigure> figures_;     // each format named, its count 0 until measured
  std::optional<PaperCounter> counter_;  // the papers other than the analysis's own count
  bool measured_ = false;                // the text was read in full
};

// [{"format": F, "rule": "genko" | "wp", "lines": d, "pages": p}, ...] in the order named.
void WritePapersJson(const std::vector<PaperFigure>& figures, JsonWriter& json);

// One table line per format: "C字×L行: Pページ (D行)" under the word-processor rules,
// "C字×L行 原稿用紙: P枚 (D行)" under the manuscript rules.
std::string RenderPapers(const std::vector<PaperFigure>& figures, TextEncoding encoding);
