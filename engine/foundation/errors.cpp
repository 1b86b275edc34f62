/*
 * Maps engine error codes to fixed texts and raises them as exceptions. ThrowEngineError looks up
 * the text only for the log; the exception itself carries just the code.
 */
#include "engine/foundation/errors.h"

#include "engine/foundation/log.h"

namespace TQ {

// The result points to a string literal, so callers never free it and it stays valid for the whole
// run.
const char* EngineErrorText(EngineErrorCode code) noexcept {
  switch (code) {
    case ErrorPathNotFound: return "ErrorPathNotFound!";
    case ErrorAccessDenied: return "ErrorAccessDenied!";
    case ErrorOutOfMemory: return "ErrorOutOfMemory!";
    case ErrorOutOfSpace: return "ErrorOutOfSpace!";
    case ErrorLibrary: return "ErrorLibrary!";
    case ErrorSystem: return "ErrorSystem!";
    case ErrorAuthFailed: return "ErrorAuthFailed!";
    case ErrorOutOfRange: return "ErrorOutOfRange!";
    case ErrorPermDenied: return "ErrorPermDenied!";
    case ErrorInvalidFormat: return "ErrorInvalidFormat!";
    case ErrorNotImplemented: return "ErrorNotImplemented!";
    case ErrorInvalidParam: return "ErrorInvalidParam!";
    case ErrorInvalidUse: return "ErrorInvalidUse!";
    case ErrorNonConform: return "ErrorNonConform!";
    case ErrorBreakProcessing: return "ErrorBreakProcessing!";
    case ErrorDocSecurity: return "ErrorDocSecurity!";
    case ErrorCryptoEngine: return "ErrorCryptoEngine!";
    case ErrorInternetConnect: return "ErrorInternetConnect!";
    // Codes are plain integers, so a value outside the enum can arrive here and still gets a text.
    default: return "Error!";
  }
}

void ThrowEngineError(EngineErrorCode code) {
  // Without a log instance, or with level 1 off, the exception is still thrown, just unlogged.
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(1)) {
    LogLine(log) << u"TQ: " << EngineErrorText(code) << u"\n";
  }
  throw CException(code);
}

}  // namespace TQ
