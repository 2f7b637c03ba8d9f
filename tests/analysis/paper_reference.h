// The lines a text fills in a manuscript format, worked out one character at a time straight
// from the rules, for the tests and the fuzz target to hold the block-wise count against.
#pragma once

#include <string>

#include "analysis/papers.h"

// What the raw bytes of a file fill in format: 0x0D left out, the text ended at the first
// 0x1A, bytes paired as the analysis pairs them.
PaperCount ReferencePaperCount(const std::string& bytes, const Paper& format);
