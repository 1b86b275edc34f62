#pragma once
// The one translation of failures at the boundary of a runtime class: every public member runs its
// body through it, so that callers see a result code and never an engine exception.

#include <new>
#include <type_traits>

#include "engine/foundation/errors.h"
#include "platform/rt/rt_object.h"

namespace TQ::Platform {

// The result code of an engine error code: codes of 1 or more become 0x8007xxxx with their low
// 16 bits, codes of 0 or below pass unchanged.
constexpr HResult EngineCodeToResult(EngineErrorCode code) noexcept {
  if (code <= 0) return code;
  return static_cast<HResult>(0x80070000u | (static_cast<uint32_t>(code) & 0xFFFFu));
}

// The result code of the exception being handled; call only inside a catch block.
HResult CurrentExceptionResult() noexcept;

// Runs `body` for `self` (which may be null for statics): a closed object raises kObjectClosed,
// and any failure of the body leaves as CRuntimeException with its translated code.
template <class F>
auto Guarded(const CRtObjectBase* self, F&& body) -> decltype(body()) {
  try {
    if (self) self->CheckNotClosed();
    return body();
  } catch (const CRuntimeException&) {
    throw;
  } catch (...) {
    ThrowRuntimeError(CurrentExceptionResult());
  }
}

// The same for members that answer with a result code.
template <class F>
HResult GuardedResult(const CRtObjectBase* self, F&& body) noexcept {
  try {
    if (self && self->IsClosed()) return kObjectClosed;
    if constexpr (std::is_same_v<decltype(body()), HResult>) {
      return body();
    } else {
      body();
      return kOk;
    }
  } catch (...) {
    return CurrentExceptionResult();
  }
}

}  // namespace TQ::Platform
