// Every measure behind one interface, and the one list that names them.
//
// A measure is one type: it holds its settings, follows the read of an input as a Measurer
// (a tap on the blocks, or a hearer of the brackets or the characters), keeps what it finds,
// adds it to the sums of --total, and writes its members of the JSON line, its block of the
// table and its part of the page's details. MakeMeasures lists them in the order of the JSON
// line's keys; each says where its block of the table goes. The command line, the JSON line,
// the sums and the page's module loop over the list and name no measure themselves.
//
// A new measure is one header and source here, one line in MakeMeasures and its tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "measure/measure.h"
#include "report/measure_base.h"

// The measures for settings, in the order of the JSON line's keys.
std::vector<std::unique_ptr<Measure>> MakeMeasures(const MeasureSettings& settings);

// The measures that have a block in the table, in the order of their blocks.
std::vector<const Measure*> InTableOrder(const std::vector<std::unique_ptr<Measure>>& measures);

// All that is reported of one input.
struct FileReport {
  MeasuredInput input;                             // the read itself
  std::vector<std::unique_ptr<Measure>> measures;  // as MakeMeasures lists them
};

// The measure of type M among a report's; null when it has none.
template <class M>
const M* MeasureOf(const FileReport& report) {
  for (const auto& measure : report.measures) {
    if (const auto* found = dynamic_cast<const M*>(measure.get())) return found;
  }
  return nullptr;
}

// Measures the input at path with every measure of settings; every byte read of it is added to
// bytesRead as it is read, when given.
FileReport MeasureReport(const MeasureSettings& settings, const std::string& path,
                         std::atomic<std::int64_t>* bytesRead = nullptr);

// The report of an input that was not read, or whose read is told as input: each measure told
// how it ended, none attached.
FileReport ReportOf(const MeasureSettings& settings, MeasuredInput input);
