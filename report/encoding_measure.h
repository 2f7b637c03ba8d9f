// The measure of the input's encoding: the one it was read in, and the characters that had no
// Shift_JIS form, in the JSON line, under the table and on standard error.
#pragma once

#include <cstdint>
#include <string>

#include "report/measure_base.h"

// How one input was read.
class EncodingMeasure : public Measure {
 public:
  void Finish(const MeasuredInput& input) override;
  TableBlock Block() const override { return TableBlock::Encoding; }
  void Json(JsonWriter& json) const override;
  void Table(TextEncoding encoding, std::string& out) const override;
  void Tell(std::vector<MeasureNotice>& notices) const override;
  void Details(nlohmann::json& details) const override;

 private:
  std::string path_;                                  // the input, as named
  AnalyzeResult result_ = AnalyzeCannotOpen;          // how its read ended
  InputEncoding encoding_ = InputEncoding::ShiftJis;  // how it was read
  std::int64_t unmappable_ = 0;                       // characters that became 〓
  TextPosition firstUnmappable_{0, 0};                // where the first of them stands
};

// The line below the table that tells the encoding the input was read in, when it was not
// Shift_JIS, and how many characters had no Shift_JIS form; "" for Shift_JIS input.
std::string RenderEncodingLine(InputEncoding read, std::int64_t unmappable, TextEncoding encoding);
