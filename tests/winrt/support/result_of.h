#pragma once
// The result code a runtime call fails with, or 0 when it succeeds; and the code an engine
// error becomes at the boundary.

#include <functional>

#include "platform/rt/boundary_guard.h"

namespace TQ::UWP::Testing {

inline Platform::HResult ResultOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Platform::CRuntimeException& e) {
    return e.GetResult();
  }
  return 0;
}

inline Platform::HResult Boundary(EngineErrorCode code) { return Platform::EngineCodeToResult(code); }

}  // namespace TQ::UWP::Testing
