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
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/manuscript_formats.h"
#include "analysis/style_stats.h"
#include "measure/measure.h"
#include "report/json_writer.h"
#include "report/table_texts.h"

// What the measures are asked for: how the input is read, and each measure's settings.
struct MeasureSettings : MeasureOptions {
  bool allPlaces = true;       // every place of a list is kept, as JSON writes them
  std::string manuscriptPage;  // --manuscript=OUT.html: the page to write
  std::uint64_t manuscriptLimit = std::uint64_t{512} << 20;  // --manuscript-limit=SIZE, bytes
  std::vector<ManuscriptFormat> formats;  // --format=FORMAT: the page formats, in the order named
  bool style = false;                     // --style: dialogue, sentences, runs and readability
  StyleLimits styleLimits;                // --max-sentence=, --max-commas=, --max-kanji-run=
};

// Where a measure's block goes in a table: the blocks follow one another in this order.
enum class TableBlock { Rows, Sheets, Brackets, Formats, Style, Encoding, None };

// What a measure has to tell on standard error about one input.
struct MeasureNotice {
  std::string message;  // one line, without "veltoma-cli: " and the line end
  bool failed;          // the run then ends with a failure status
};

// One measure: the measuring of a Measurer, and the reporting of what it found.
class Measure : public Measurer {
 public:
  // Where its block goes in the table.
  virtual TableBlock Block() const = 0;

  // Writes its members of one input's JSON line, after those of the measures before it.
  virtual void Json(JsonWriter& json) const;

  // About how many bytes its members of the JSON line take, when they may be many, so that the
  // line is made in one piece; 0 for a few.
  virtual std::size_t JsonRoom() const;

  // Appends its block of one input's table, in encoding.
  virtual void Table(TextEncoding encoding, std::string& out) const;

  // Adds to notices what it tells of one input on standard error.
  virtual void Tell(std::vector<MeasureNotice>& notices) const;

  // Adds what one input gave a measure of the same type, which follows a read that succeeded,
  // to this one, which holds the sums of --total.
  virtual void Add(const Measure& one);

  // Writes its members of the total's JSON line.
  virtual void TotalJson(JsonWriter& json) const;

  // Appends its block of the total's table, in encoding.
  virtual void TotalTable(TextEncoding encoding, std::string& out) const;

  // Sets its members of the page's details (the texts shown under the table), as UTF-8.
  virtual void Details(nlohmann::json& details) const;
};

// The measures for settings, in the order of the JSON line's keys.
std::vector<std::unique_ptr<Measure>> MakeMeasures(const MeasureSettings& settings);

// The measures that have a block in the table, in the order of their blocks.
std::vector<const Measure*> InTableOrder(const std::vector<std::unique_ptr<Measure>>& measures);

// All that is reported of one input.
struct FileReport {
  MeasuredInput input;                             // the read itself
  std::vector<std::unique_ptr<Measure>> measures;  // as MakeMeasures lists them
};

// Measures the input at path with every measure of settings; every byte read of it is added to
// bytesRead as it is read, when given.
FileReport MeasureReport(const MeasureSettings& settings, const std::string& path,
                         std::atomic<std::int64_t>* bytesRead = nullptr);

// The report of an input that was not read, or whose read is told as input: each measure told
// how it ended, none attached.
FileReport ReportOf(const MeasureSettings& settings, MeasuredInput input);
