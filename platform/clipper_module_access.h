#pragma once
// The one binding of the polygon-clipping module: every user (the geometry stand-in, the
// importers' clipping wrapper) reaches the module through it, so it is loaded once.

#include "platform/modules/clipper_module.h"

namespace TQ::Platform {

struct ClipperModuleFunctions {
  decltype(&tq_clipper_execute) execute;
  decltype(&tq_clipper_release) release;
};

// Loaded on first use and kept for the life of the process; null when it cannot be loaded, and
// every operation then fails as the library's refusal does.
const ClipperModuleFunctions* ClipperModule();

}  // namespace TQ::Platform
