/*
 * Sums measures over many files and renders the sums as a JSON line or a text block. TotalsFor
 * makes a fresh set of measures, AddToTotals folds each file's report into them, and the two
 * renderers only read the result.
 */
#include "report/totals.h"

#include "measure/codec.h"
#include "report/numbers.h"

CorpusTotals TotalsFor(const MeasureSettings& settings) {
  CorpusTotals totals;
  totals.measures = MakeMeasures(settings);
  return totals;
}

void AddToTotals(CorpusTotals& totals, const FileReport& report) {
  ++totals.files;
  if (report.input.result != AnalyzeOk) {
    ++totals.failed;
    return;
  }
  // Measures pair up by index, and TalliesMeasure::Add casts its argument unchecked, so reports
  // and totals must list the same measures in the same order.
  for (std::size_t m = 0; m < totals.measures.size() && m < report.measures.size(); ++m) {
    totals.measures[m]->Add(*report.measures[m]);
  }
}

std::string RenderTotalJson(const CorpusTotals& totals) {
  std::string line;
  JsonWriter json(line);
  json.BeginObject();
  json.Key("total");
  json.BeginObject();
  json.Member("files", totals.files);
  json.Member("failed", totals.failed);
  for (const auto& measure : totals.measures) measure->TotalJson(json);
  json.EndObject();
  json.EndObject();
  return line;
}

std::string RenderTotalTable(const CorpusTotals& totals, TextEncoding encoding) {
  // How many files the sums are of, and how many of them could not be analysed.
  std::string files =
      "ファイル数: " + Number(totals.files) + " (うち失敗 " + Number(totals.failed) + ")\n";
  // The literal is UTF-8, but the heading it follows is already in encoding.
  if (encoding == TextEncoding::ShiftJis) files = Utf8ToShiftJis(files);
  std::string table = std::string(TableTextsIn(encoding).totalHeading) + "\n" + files;
  for (const Measure* measure : InTableOrder(totals.measures)) {
    measure->TotalTable(encoding, table);
  }
  return table;
}
