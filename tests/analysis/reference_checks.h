// A deliberately naive second reading of a text's manuscript checks, to hold ChecksTracker against.
//
// It takes the whole file as one byte vector, applies the text rules, pairs the characters, and
// then reads each rule straight from its definition over the whole text: the lines split at 0x0A,
// each run found as the longest stretch of its set, each sentence and corner-bracket region found
// first and the endings read from them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "analysis/manuscript_checks.h"

// What the reference finds: every place of each rule, and the endings.
struct ReferenceChecks {
  std::array<std::vector<CheckPlace>, kCheckRules> places;  // by CheckRule
  std::vector<std::string> runEndings;                      // same-endings, by place
  std::vector<EndingCount> endings;                         // the ten most frequent
};

// The checks of a file holding these bytes against limits.
ReferenceChecks ReferenceChecksOf(const std::string& fileBytes, const CheckLimits& limits);

// What differs between the tracker's result (all places kept) and the reference's; "" when nothing.
std::string ChecksDifference(const ChecksResult& got, const ReferenceChecks& want);
