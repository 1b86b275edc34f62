#pragma once
// The engine error code an action raises, or 0 when it raises none.

#include "engine/foundation/errors.h"

namespace TQ::Testing {

template <class F>
EngineErrorCode ErrorOf(F&& f) {
  try {
    f();
  } catch (const IException& e) {
    return e.GetCode();
  }
  return 0;
}

}  // namespace TQ::Testing
