// What is shown of one input: its JSON line, its table and its notices on standard error, each
// made of every measure of the list in its order.
#pragma once

#include <string>
#include <vector>

#include "report/measure_list.h"

// One JSON object, without a line end: the file (and its bytes when they are not UTF-8) and the
// result, then the members of every measure in the list's order.
std::string RenderJson(const FileReport& report);

// The table of an input read in full: the block of every measure in the order of the blocks;
// "" for an input that could not be analysed.
std::string RenderReport(const FileReport& report, TextEncoding encoding);

// What is told of one input on standard error, one line each without "veltoma-cli: ": why it
// could not be analysed, then what the measures tell.
std::vector<MeasureNotice> NoticesOf(const FileReport& report);
