// The measure of the corner brackets without a partner: their counts and places, as the table's
// lists, the JSON line's places and the page's details.
#pragma once

#include <string>

#include "measure/brackets.h"
#include "report/measure_base.h"

// The lone corner brackets of one text, heard from the analysis at their places in the file.
class BracketsMeasure : public Measure {
 public:
  // A measure that keeps every place when settings.allPlaces, else the first ones.
  explicit BracketsMeasure(const MeasureSettings& settings) : tracker_(settings.allPlaces) {}

  void Attach(MeasureRun& run) override;
  void Bracket(int code, TextPosition at) override;
  void Finish(const MeasuredInput& input) override;
  TableBlock Block() const override { return TableBlock::Brackets; }
  void Json(JsonWriter& json) const override;
  std::size_t JsonRoom() const override;
  void Table(TextEncoding encoding, std::string& out) const override;
  void Details(nlohmann::json& details) const override;

  // The brackets left without a partner, after a read in full.
  const BracketPositions& Positions() const { return positions_; }

 private:
  BracketTracker tracker_;      // pairs them as they come
  BracketPositions positions_;  // what it left
  bool measured_ = false;       // the text was read in full
};

// The lines under the table for the lone brackets: each list that is not empty, headed by its
// count, with the first ten places as "N行M字目" and the bracket, and "ほか K 箇所".
std::string RenderBrackets(const BracketPositions& brackets, TextEncoding encoding);
