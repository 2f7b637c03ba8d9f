// The measure of --check: the places where the text breaks the manuscript conventions asked
// for, followed on the text as the analysis's reader forms it, as JSON, as the table's block
// 「表記と作法」, as the counts that sum over files and as the page's places.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/manuscript_checks.h"
#include "measure/aozora.h"
#include "report/measure_base.h"

// The name of a rule as --check and the JSON write it: "indent", "punct-before-close"...
const char* CheckRuleName(CheckRule rule);

// The name of a pair of forms as the JSON writes it: "digits", "latin"...
const char* FormPairName(FormPair pair);

// Reads the value of one --check=RULE,RULE... into rules; false, with bad the first name that
// is no rule, otherwise.
bool ParseCheckList(const std::string& list, CheckRules& rules, std::string& bad);

// The places of each rule: its count, summed over files.
using CheckCounts = std::array<std::int64_t, kCheckRules>;

// The places of a rule that the table shows; the rest are summed up in one line.
constexpr std::size_t kCheckPlacesShown = 10;

// The checks of one text, or the sums of their counts; nothing without --check.
class ChecksMeasure : public Measure {
 public:
  // A measure of the rules that settings ask for, against their limits.
  explicit ChecksMeasure(const MeasureSettings& settings);

  void Attach(MeasureRun& run) override;
  void Take(const unsigned char* bytes, std::size_t count) override;
  void Finish(const MeasuredInput& input) override;
  TableBlock Block() const override { return TableBlock::Checks; }
  void Json(JsonWriter& json) const override;
  std::size_t JsonRoom() const override;
  void Table(TextEncoding encoding, std::string& out) const override;
  void Add(const Measure& one) override;
  void TotalJson(JsonWriter& json) const override;
  void TotalTable(TextEncoding encoding, std::string& out) const override;
  void Details(nlohmann::json& details) const override;

  // What the text gave, after a read in full with --check.
  const std::optional<ChecksResult>& Result() const { return result_; }

  // The rules asked.
  CheckRules Rules() const { return rules_; }

 private:
  CheckRules rules_;                      // the rules asked; 0 for none
  CheckLimits limits_;                    // their limits
  std::optional<ChecksTracker> tracker_;  // follows the text, with --check
  std::optional<ChecksResult> result_;    // after a read in full
  CheckCounts counts_{};                  // as the sums of --total: each rule's places
  AozoraPlaceReader reader_;              // with --aozora: the places in the file
};

// The block 「表記と作法」 under one file's table: a line per rule asked with its name and count,
// and the first ten places under it as "N行M字目" and "ほか K 箇所", in the table's encoding.
std::string RenderChecks(const ChecksResult& checks, CheckRules rules, const CheckLimits& limits,
                         TextEncoding encoding);

// The block of the sums: the heading and a line per rule asked with its count.
std::string RenderCheckCounts(const CheckCounts& counts, CheckRules rules,
                              const CheckLimits& limits, TextEncoding encoding);
