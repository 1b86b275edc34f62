#pragma once
// Bounds every layout object keeps, whether its values come from a caller, a provider or a
// package: page sizes, the nesting of trees read from files and of providers, and the nesting of
// layouts drawn inside layouts.

#include <cmath>
#include <cstdint>

#include "engine/foundation/errors.h"

namespace TQ {
namespace Layout {

// Twenty inches: larger than any sheet a printer takes, small enough that a page drawn at the
// usual resolutions stays inside the bitmap budget.
inline constexpr double kMaxPageSize = 14400.0;
// Trees read from a package (outline items, layers) and provider chains.
inline constexpr uint32_t kMaxTreeDepth = 64;
inline constexpr uint32_t kMaxProviderNesting = 8;
// More layout pages than this from one provider call is a runaway setting, not a layout.
inline constexpr uint32_t kMaxProviderPages = 10000;
// A layout page drawing a layout that draws a layout ...
inline constexpr uint32_t kMaxDrawNesting = 4;

inline bool IsValidPageSize(double size) { return std::isfinite(size) && size > 0 && size <= kMaxPageSize; }

// ErrorInvalidParam unless both sizes are valid page sizes.
inline void CheckPageSize(double width, double height) {
  if (!IsValidPageSize(width) || !IsValidPageSize(height)) ThrowEngineError(ErrorInvalidParam);
}

}  // namespace Layout
}  // namespace TQ
