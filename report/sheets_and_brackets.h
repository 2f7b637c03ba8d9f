// The sheets a text fills and its corner brackets without a partner, as JSON and as table lines.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "analysis/text_stats.h"
#include "measure/brackets.h"
#include "report/table_texts.h"

// The lines of one sheet of manuscript paper.
constexpr int kLinesPerSheet = 20;

// The lines the text fills on 20 x 20 manuscript paper: manuscriptLines + 1.
std::int64_t ManuscriptLinesUsed(const TextStats& stats);

// The sheets of 20 lines that the text fills: the lines used / 20, rounded up.
std::int64_t ManuscriptSheets(const TextStats& stats);

// {"lines": d, "sheets": s}.
nlohmann::ordered_json ManuscriptJson(const TextStats& stats);

// The lines under the table: the sheets used, then each list of lone brackets that is not empty,
// headed by its count, with the first ten places as "N行M字目" and the bracket, and "ほか K 箇所".
std::string RenderSheetsAndBrackets(const TextStats& stats, const BracketPositions& brackets,
                                    TextEncoding encoding);
