// The measure of the tallies: the fourteen counts of the analysis and the rows of the table
// formatted from them, for one text and for the sums of --total.
#pragma once

#include <string>

#include "report/measure_base.h"
#include "report/result_format.h"

// The tallies and rows of one text, or their sums.
class TalliesMeasure : public Measure {
 public:
  void Finish(const MeasuredInput& input) override;
  TableBlock Block() const override { return TableBlock::Rows; }
  void Json(JsonWriter& json) const override;
  void Table(TextEncoding encoding, std::string& out) const override;
  void Add(const Measure& one) override;
  void TotalJson(JsonWriter& json) const override;
  void TotalTable(TextEncoding encoding, std::string& out) const override;

  // The tallies of the text read in full, or the sums of those added; no text before either.
  const Tallies& Counts() const { return tallies_; }

 private:
  Tallies tallies_;  // texts 0 until a text was read in full or added
};

// The table of tallies as the window shows it: each label with its value in an aligned column,
// then the warning.
std::string RenderTable(const Tallies& tallies, TextEncoding encoding);
