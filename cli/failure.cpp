/*
 * Turns an analysis result into a Failure, and a Failure into message text; both switches expand
 * the one list VELTOMA_ANALYZE_ERRORS, so each error's kind and wording come from the same entry.
 */
#include "cli/failure.h"

#include "cli/output.h"

namespace {

// What each kind of failure is called in a message.
const char* KindText(FailureKind kind) {
  switch (kind) {
#define VELTOMA_FAILURE_TEXT(name, value, message) \
  case FailureKind::name:                          \
    return message;
    VELTOMA_ANALYZE_ERRORS(VELTOMA_FAILURE_TEXT)
#undef VELTOMA_FAILURE_TEXT
    case FailureKind::CannotRead:
      return "cannot read";
    case FailureKind::None:
    case FailureKind::Page:
      break;
  }
  return "";
}

}  // namespace

Failure AnalysisFailure(AnalyzeResult result, bool readFailed, int systemCode) {
  Failure failure;
  failure.systemCode = systemCode;
  switch (result) {
#define VELTOMA_FAILURE_OF(name, value, message) \
  case Analyze##name:                            \
    failure.kind = FailureKind::name;            \
    break;
    VELTOMA_ANALYZE_ERRORS(VELTOMA_FAILURE_OF)
#undef VELTOMA_FAILURE_OF
    case AnalyzeOk:
      break;
  }
  // Comes after the switch so that a failed read replaces the kind the result gave, even None for
  // AnalyzeOk.
  if (readFailed) failure.kind = FailureKind::CannotRead;
  return failure;
}

std::string FailureText(const Failure& failure) {
  std::string text = KindText(failure.kind);
  if (failure.systemCode != 0) text += ": " + SystemReason(failure.systemCode);
  // The detail is joined without a separator; for Page with systemCode 0 it is the whole message.
  return text + failure.detail;
}
