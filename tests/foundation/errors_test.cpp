/*
 * Checks the fixed text of the engine's error codes and that ThrowEngineError delivers its code
 * through IException, also after a rethrow.
 */
#include "engine/foundation/errors.h"

#include <gtest/gtest.h>

namespace TQ {
namespace {

TEST(EngineErrors, TextOfEveryCode) {
  struct Case {
    // 16397 is 0x400D, directly after 0x400C, and 0x400E is already past the known codes. Unknown,
    // zero and negative codes share the plain "Error!" text.
    EngineErrorCode code;
    const char* text;
  } cases[] = {
      {3, "ErrorPathNotFound!"},   {5, "ErrorAccessDenied!"},     {14, "ErrorOutOfMemory!"},
      {112, "ErrorOutOfSpace!"},   {0x4000, "ErrorLibrary!"},     {0x4001, "ErrorSystem!"},
      {0x4002, "ErrorAuthFailed!"}, {0x4003, "ErrorOutOfRange!"}, {0x4004, "ErrorPermDenied!"},
      {0x4005, "ErrorInvalidFormat!"}, {0x4006, "ErrorNotImplemented!"},
      {0x4007, "ErrorInvalidParam!"}, {0x4008, "ErrorInvalidUse!"}, {0x4009, "ErrorNonConform!"},
      {0x400A, "ErrorBreakProcessing!"}, {0x400B, "ErrorDocSecurity!"},
      {0x400C, "ErrorCryptoEngine!"}, {16397, "ErrorInternetConnect!"},
      {0, "Error!"},               {-7, "Error!"},                {0x400E, "Error!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(EngineErrorText(c.code), c.text);
    try {
      ThrowEngineError(c.code);
      // Reached only when ThrowEngineError returns, which it must not do for any code, even 0.
      FAIL() << "no exception";
    } catch (const IException& e) {
      EXPECT_EQ(e.GetCode(), c.code);
    }
  }
}

TEST(EngineErrors, RethrowKeepsTheFirstCode) {
  EngineErrorCode seen = 0;
  try {
    try {
      ThrowEngineError(ErrorInvalidFormat);
    } catch (const IException&) {
      // A bare throw passes on the same exception object, so the outer handler sees the original
      // code.
      throw;  // a clean-up handler
    }
  } catch (const IException& e) {
    seen = e.GetCode();
  }
  EXPECT_EQ(seen, ErrorInvalidFormat);
}

}  // namespace
}  // namespace TQ
