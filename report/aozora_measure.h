// The measure of --aozora: what the markup filter took out of the text.
#pragma once

#include <optional>

#include "measure/aozora.h"
#include "report/measure_base.h"

// The readings, notes, header and colophon lines taken out of one text; nothing without --aozora.
class AozoraMeasure : public Measure {
 public:
  void Attach(MeasureRun& run) override { filter_ = run.Aozora(); }
  void Finish(const MeasuredInput& input) override;
  TableBlock Block() const override { return TableBlock::None; }
  void Json(JsonWriter& json) const override;

 private:
  AozoraFilter* filter_ = nullptr;      // the filter of the read, with --aozora
  std::optional<AozoraCounts> counts_;  // what it took out, after a read in full
};
