#include "measure/failure.h"

#include <cstring>

namespace {

// The GNU strerror_r returns the text, in text or a static one; the POSIX one (the C library of
// the browser build) returns 0 and writes it into text.
[[maybe_unused]] const char* ReasonText(const char* returned, const char* /*text*/) {
  return returned;
}
[[maybe_unused]] const char* ReasonText(int /*returned*/, const char* text) { return text; }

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
  if (readFailed) failure.kind = FailureKind::CannotRead;
  return failure;
}

std::string FailureText(const Failure& failure) {
  std::string text = KindText(failure.kind);
  if (failure.systemCode != 0) text += ": " + SystemReason(failure.systemCode);
  return text + failure.detail;
}

std::string SystemReason(int error) {
  char text[256] = "";
  return ReasonText(strerror_r(error, text, sizeof text), text);
}
