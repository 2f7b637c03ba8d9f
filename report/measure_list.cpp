/*
 * Makes the measures for one input and joins them with the outcome of its read. Both ways to a
 * report start from a fresh list of MakeMeasures: MeasureReport lets the measures follow the read
 * of a file, while ReportOf tells them of a read that has already ended. InTableOrder gives a
 * second view of such a list, sorted for the table, and leaves the list itself in JSON order.
 */
#include "report/measure_list.h"

#include <algorithm>

#include "report/aozora_measure.h"
#include "report/brackets_measure.h"
#include "report/checks_measure.h"
#include "report/encoding_measure.h"
#include "report/papers_measure.h"
#include "report/sheets_measure.h"
#include "report/style_measure.h"
#include "report/tallies_measure.h"

std::vector<std::unique_ptr<Measure>> MakeMeasures(const MeasureSettings& settings) {
  std::vector<std::unique_ptr<Measure>> measures;
  measures.push_back(std::make_unique<EncodingMeasure>());          // encoding, unmappable
  measures.push_back(std::make_unique<TalliesMeasure>());           // stats, rows
  measures.push_back(std::make_unique<SheetsMeasure>(settings));    // manuscript
  measures.push_back(std::make_unique<PapersMeasure>(settings));    // formats
  measures.push_back(std::make_unique<BracketsMeasure>(settings));  // brackets
  measures.push_back(std::make_unique<StyleMeasure>(settings));     // style
  measures.push_back(std::make_unique<AozoraMeasure>());            // aozora
  measures.push_back(std::make_unique<ChecksMeasure>(settings));    // endings, checks
  return measures;
}

FileReport MeasureReport(const MeasureSettings& settings, const std::string& path,
                         std::atomic<std::int64_t>* bytesRead) {
  FileReport report;
  report.measures = MakeMeasures(settings);
  std::vector<Measurer*> measurers;
  measurers.reserve(report.measures.size());
  // These pointers borrow from report.measures, which owns the measures and must stay unchanged
  // during the read.
  for (const auto& measure : report.measures) measurers.push_back(measure.get());
  report.input = MeasureFile(settings, path, measurers, bytesRead);
  return report;
}

FileReport ReportOf(const MeasureSettings& settings, MeasuredInput input) {
  FileReport report;
  report.measures = MakeMeasures(settings);
  // Each measure sees input before it is moved into the report below.
  for (const auto& measure : report.measures) measure->Finish(input);
  report.input = std::move(input);
  return report;
}

std::vector<const Measure*> InTableOrder(const std::vector<std::unique_ptr<Measure>>& measures) {
  std::vector<const Measure*> order;
  for (const auto& measure : measures) {
    if (measure->Block() != TableBlock::None) order.push_back(measure.get());
  }
  // A stable sort, so measures that name the same block keep their order from MakeMeasures.
  std::stable_sort(order.begin(), order.end(), [](const Measure* a, const Measure* b) {
    return static_cast<int>(a->Block()) < static_cast<int>(b->Block());
  });
  return order;
}
