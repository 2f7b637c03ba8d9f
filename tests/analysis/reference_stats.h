// A deliberately naive second analysis, to check the real one against.
//
// It takes the whole file as one byte vector, applies the text rules to it in
// one go (every 0x0D out, the text cut at the first 0x1A) and then walks the
// characters with one plain loop: no blocks, no short paths.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/text_stats.h"

// The place of a corner bracket: its code, its line and its column, as an observer is told.
using BracketPlace = std::tuple<int, std::int64_t, std::int64_t>;

// The tallies and result that the analysis of a file holding these bytes must give; column,
// when not null, receives the cells used on the last manuscript line at the end, at most 20
// (a full line stays full while punctuation hangs beyond it); brackets, when not null, the
// place of each corner bracket before the analysis ended.
AnalyzeResult ReferenceAnalyze(const std::string& fileBytes, TextStats& stats,
                               int* column = nullptr,
                               std::vector<BracketPlace>* brackets = nullptr);

// "name=value" for each field in which a and b differ, joined by blanks; "" when equal.
std::string StatsDifference(const TextStats& a, const TextStats& b);
