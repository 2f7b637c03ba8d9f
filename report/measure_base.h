// The interface of every measure: what it is asked for, where its block of the table goes, and
// what it reports. Each measure is one type that derives from Measure; measure_list.h names them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/manuscript_checks.h"
#include "analysis/papers.h"
#include "analysis/style_stats.h"
#include "measure/measure.h"
#include "report/json_writer.h"
#include "report/manuscript_page.h"
#include "report/table_texts.h"

// What the measures are asked for: how the input is read, and each measure's settings.
struct MeasureSettings : MeasureOptions {
  bool allPlaces = true;       // every place of a list is kept, as JSON writes them
  std::string manuscriptPage;  // --manuscript=OUT.html: the page to write
  std::uint64_t manuscriptLimit = std::uint64_t{512} << 20;  // --manuscript-limit=SIZE, bytes
  std::function<std::unique_ptr<PageSink>()> pageSink;  // makes the place the page is written to
  std::vector<Paper> formats;  // --format=FORMAT: the page formats, in the order named
  bool style = false;          // --style: dialogue, sentences, runs and readability
  StyleLimits styleLimits;     // --max-sentence=, --max-commas=, --max-kanji-run=
  CheckRules checks = 0;       // --check[=RULE,...]: the rules asked; 0 for none
  CheckLimits checkLimits;     // --max-digits=, --max-same-endings=, --ending-length=
};

// Where a measure's block goes in a table: the blocks follow one another in this order.
enum class TableBlock { Rows, Sheets, Brackets, Papers, Style, Checks, Encoding, None };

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
