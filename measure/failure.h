// Why an input, or the page drawn of it, could not be done: one record, with the system's reason.
#pragma once

#include <string>

#include "analysis/text_stats.h"

// What failed: nothing, each failed result of the analysis by its name, a read, or the page.
enum class FailureKind {
  None,  // nothing failed
#define VELTOMA_FAILURE_KIND(name, value, message) name,
  VELTOMA_ANALYZE_ERRORS(VELTOMA_FAILURE_KIND)  // CannotOpen, TooLong, ContainsNul...
#undef VELTOMA_FAILURE_KIND
  CannotRead,  // the input was opened, but a read failed part way
  Page,        // the --manuscript page could not be written; detail tells why
};

// A failure, told as "what failed: the system's reason" and its detail.
struct Failure {
  FailureKind kind = FailureKind::None;  // what failed
  int systemCode = 0;                    // the system's code (errno value); 0 when none applies
  std::string detail;                    // more to tell after the reason; "" when nothing
};

// The failure of an analysis that did not succeed: a read failure when read failed, else result's.
Failure AnalysisFailure(AnalyzeResult result, bool readFailed, int systemCode);

// The failure as a message: "cannot read: Input/output error", "text too long".
std::string FailureText(const Failure& failure);

// The system's text for an error code ("No such file or directory"), safe on any thread.
std::string SystemReason(int error);
