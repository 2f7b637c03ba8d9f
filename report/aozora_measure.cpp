/*
 * Takes the filter's counts at the end of the read and writes them as the JSON member "aozora", or
 * nothing when the read failed or had no filter.
 */
#include "report/aozora_measure.h"

void AozoraMeasure::Finish(const MeasuredInput& input) {
  if (input.result == AnalyzeOk && filter_ != nullptr) counts_ = filter_->counts();
  filter_ = nullptr;  // it goes with the read
}

void AozoraMeasure::Json(JsonWriter& json) const {
  if (!counts_) return;
  json.Key("aozora");
  json.BeginObject();
  json.Member("ruby", counts_->ruby);
  json.Member("annotations", counts_->annotations);
  json.Member("header_lines", counts_->headerLines);
  json.Member("colophon_lines", counts_->colophonLines);
  json.EndObject();
}
