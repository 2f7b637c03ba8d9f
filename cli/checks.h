// What --check reports: the rules' names, the places as JSON and as the table's block
// 「表記と作法」, the counts that sum over files, and the tap that feeds the tracker.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "analysis/manuscript_checks.h"
#include "analysis/text_reader.h"
#include "cli/codec.h"

// The rules asked for, one bit per CheckRule.
using CheckRules = std::uint32_t;

// Every rule.
constexpr CheckRules kAllCheckRules = (CheckRules{1} << kCheckRules) - 1;

// Whether rules holds rule.
constexpr bool HasRule(CheckRules rules, CheckRule rule) {
  return (rules >> static_cast<int>(rule) & 1U) != 0;
}

// The name of a rule as --check and the JSON write it: "indent", "punct-before-close"...
const char* CheckRuleName(CheckRule rule);

// The name of a pair of forms as the JSON writes it: "digits", "latin"...
const char* FormPairName(FormPair pair);

// Reads the value of one --check=RULE,RULE... into rules; false, with bad the first name that
// is no rule, otherwise.
bool ParseCheckList(const std::string& list, CheckRules& rules, std::string& bad);

// A block source that hands each block of another on to a checks tracker as it passes.
struct ChecksTap {
  BlockReader read;        // the source the blocks come from
  void* source;            // what read reads
  ChecksTracker* tracker;  // takes each block

  // A BlockReader over a ChecksTap.
  static int ReadBlock(void* tap, unsigned char* buffer, int size);
};

// The places of each rule: its count, summed over files.
using CheckCounts = std::array<std::int64_t, kCheckRules>;

// The counts of one text's places, by CheckRule.
CheckCounts CheckCountsOf(const ChecksResult& checks);

// [["ending", count], ...]: the ten most frequent endings of narration, in UTF-8.
nlohmann::ordered_json EndingsJson(const ChecksResult& checks);

// Appends {"RULE": [[line, column], ...], ...} for the rules asked, in their order, to out:
// same-endings' places as [line, column, sentences, "ending"], mixed-forms' as
// [line, column, "pair"].
void AppendChecksJson(const ChecksResult& checks, CheckRules rules, std::string& out);

// {"RULE": count, ...} for the rules asked, as --total writes them.
nlohmann::ordered_json CheckCountsJson(const CheckCounts& counts, CheckRules rules);

// The block 「表記と作法」 under one file's table: a line per rule asked with its name and count,
// and the first ten places under it as "N行M字目" and "ほか K 箇所", in the table's encoding.
std::string RenderChecks(const ChecksResult& checks, CheckRules rules, const CheckLimits& limits,
                         TableEncoding encoding);

// The block of the sums: the heading and a line per rule asked with its count.
std::string RenderCheckCounts(const CheckCounts& counts, CheckRules rules,
                              const CheckLimits& limits, TableEncoding encoding);

// The places of a rule that the table shows; the rest are summed up in one line.
constexpr std::size_t kCheckPlacesShown = 10;
