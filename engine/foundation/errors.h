#pragma once
// Engine error codes and the one exception type of the engine.

#include <cstdint>

namespace TQ {

using EngineErrorCode = int32_t;

enum : EngineErrorCode {
  ErrorPathNotFound = 3,
  ErrorAccessDenied = 5,
  ErrorOutOfMemory = 14,
  ErrorOutOfSpace = 112,
  ErrorLibrary = 0x4000,
  ErrorSystem = 0x4001,
  ErrorAuthFailed = 0x4002,
  ErrorOutOfRange = 0x4003,
  ErrorPermDenied = 0x4004,
  ErrorInvalidFormat = 0x4005,
  ErrorNotImplemented = 0x4006,
  ErrorInvalidParam = 0x4007,
  ErrorInvalidUse = 0x4008,
  ErrorNonConform = 0x4009,
  ErrorBreakProcessing = 0x400A,
  ErrorDocSecurity = 0x400B,
  ErrorCryptoEngine = 0x400C,
  ErrorInternetConnect = 0x400D,
};

class IException {
public:
  virtual EngineErrorCode GetCode() const noexcept = 0;

protected:
  ~IException() = default;
};

// Carries nothing but the code; thrown by value, caught as const IException&.
class CException : public IException {
public:
  explicit CException(EngineErrorCode code) noexcept : m_code(code) {}
  EngineErrorCode GetCode() const noexcept override { return m_code; }

private:
  EngineErrorCode m_code;
};

// Errors that mean "these bytes are not what they should be" (malformed, or ending early): a
// reader may answer them with a repair or by passing over the data; other errors reach the caller.
inline bool IsDamageError(const IException& e) noexcept {
  return e.GetCode() == ErrorInvalidFormat || e.GetCode() == ErrorOutOfRange;
}

// The fixed text of a code ("ErrorInvalidFormat!"; "Error!" for codes outside the table).
const char* EngineErrorText(EngineErrorCode code) noexcept;

// Logs "TQ: <text>\n" when error logging is on, then throws CException(code).
[[noreturn]] void ThrowEngineError(EngineErrorCode code);

}  // namespace TQ
