#include "report/render.h"

#include "report/names.h"

std::string RenderJson(const FileReport& report) {
  std::size_t room = 4096;  // the frame, the tallies and rows and the other short members
  for (const auto& measure : report.measures) room += measure->JsonRoom();
  std::string line;
  line.reserve(room + 1);  // with the line end that the caller adds, so that nothing is copied
  JsonWriter json(line);
  json.BeginObject();
  // A path may hold any bytes: what is not UTF-8 becomes U+FFFD, its bytes are given in base64.
  json.Member("file", report.input.path);
  if (!IsUtf8(report.input.path)) json.Member("file_bytes", Base64(report.input.path));
  json.Member("result", static_cast<std::int64_t>(report.input.result));
  for (const auto& measure : report.measures) measure->Json(json);
  json.EndObject();
  return line;
}

std::string RenderReport(const FileReport& report, TextEncoding encoding) {
  std::string table;
  if (report.input.result != AnalyzeOk) return table;
  for (const Measure* measure : InTableOrder(report.measures)) measure->Table(encoding, table);
  return table;
}

std::vector<MeasureNotice> NoticesOf(const FileReport& report) {
  std::vector<MeasureNotice> notices;
  if (report.input.result != AnalyzeOk) {
    notices.push_back(MeasureNotice{
        QuoteName(report.input.path) + ": " + FailureText(report.input.failure), true});
  }
  for (const auto& measure : report.measures) measure->Tell(notices);
  return notices;
}
