/*
 * Keeps how the input was read and reports it with the number of characters that had no Shift_JIS
 * form. Finish copies everything whatever the result, as each report decides for itself: the JSON
 * wants an input that could be opened, the notice a full read with at least one such character,
 * and the table line an encoding other than Shift_JIS.
 */
#include "report/encoding_measure.h"

#include "measure/codec.h"
#include "report/names.h"
#include "report/numbers.h"

void EncodingMeasure::Finish(const MeasuredInput& input) {
  path_ = input.path;
  result_ = input.result;
  encoding_ = input.encoding;
  unmappable_ = input.unmappable;
  firstUnmappable_ = input.firstUnmappable;
}

void EncodingMeasure::Json(JsonWriter& json) const {
  if (result_ == AnalyzeCannotOpen) return;  // the input was read, in full or in part
  json.Member("encoding", EncodingName(encoding_));
  json.Member("unmappable", unmappable_);
}

void EncodingMeasure::Table(TextEncoding encoding, std::string& out) const {
  out += RenderEncodingLine(encoding_, unmappable_, encoding);
}

void EncodingMeasure::Tell(std::vector<MeasureNotice>& notices) const {
  if (result_ != AnalyzeOk || unmappable_ == 0) return;
  notices.push_back(MeasureNotice{
      QuoteName(path_) + ": " + Number(unmappable_) +
          (unmappable_ == 1 ? " character" : " characters") +
          " without a Shift_JIS form counted as U+3013 GETA MARK, the first at line " +
          Number(firstUnmappable_.line) + ", column " + Number(firstUnmappable_.column),
      false});
}

void EncodingMeasure::Details(nlohmann::json& details) const {
  details["encoding"] = RenderEncodingLine(encoding_, unmappable_, TextEncoding::Utf8);
}

std::string RenderEncodingLine(InputEncoding read, std::int64_t unmappable, TextEncoding encoding) {
  if (read == InputEncoding::ShiftJis) return "";
  // Shift_JIS has returned already, so whatever is left after the two tests is named UTF-16BE.
  const char* name = read == InputEncoding::Utf8      ? "UTF-8"
                     : read == InputEncoding::Utf16Le ? "UTF-16LE"
                                                      : "UTF-16BE";
  std::string line = std::string("読み込んだ文字コード: ") + name;
  if (unmappable > 0) {
    line += "（Shift_JISにない" + Number(unmappable) + "文字は〓として数えた）";
  }
  line += '\n';
  // The line is UTF-8 up to here, so only a Shift_JIS table needs a conversion.
  return encoding == TextEncoding::ShiftJis ? Utf8ToShiftJis(line) : line;
}
