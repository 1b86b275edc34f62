// One step of a fuzzer's walk over what the engine read: an engine error ends that step alone, so
// that the walk goes on with the next one. Anything else (a crash, a foreign exception) stops the run.
#pragma once

#include "engine/foundation/errors.h"

namespace TQ::Fuzz {

template <class F>
void Step(F&& step) {
  try {
    step();
  } catch (const IException&) {
  }
}

}  // namespace TQ::Fuzz
