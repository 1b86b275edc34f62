#pragma once
// The one binding of the polygon-clipping module: loaded on the first use, for every user in the
// process (the drawing stand-in's geometries and the engine's importers), so that the module is
// never loaded or bound twice.

#include "platform/modules/clipper_module.h"

namespace TQ::Platform {

struct ClipperModule {
  decltype(&tq_clipper_execute) execute;
  decltype(&tq_clipper_release) release;
};

// The module's entry points, or null when it cannot be loaded (every operation then fails as the
// library's refusal does).
const ClipperModule* GetClipperModule();

}  // namespace TQ::Platform
