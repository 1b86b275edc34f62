#pragma once
// How the drawing context lays out and places a plain string (DrawText, the text measurer).

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ::Graphics {

enum TextStyleFlags : uint32_t {
  TextStyleItalic = 0x01,
  TextStyleBold = 0x02,
  // The last line shown ends with an ellipsis where the text does not fit.
  TextStyleEllipsis = 0x10,
  TextStyleNoWrap = 0x20,
  // The text is drawn without clipping it to its box.
  TextStyleNoClip = 0x80,
};

struct TextStyle {
  uint32_t flags = 0;
  WString family;
  double size = 12;
  // Within the layout: 0 leading, 1 centre, 2 trailing.
  int32_t alignment = 0;
  // The text box in the rectangle: 1 centred, 2 centred when it fits (else as wide as the
  // rectangle), 3 at the right; 5 centred vertically, 6 at the bottom; other values at the top left.
  int32_t placement = 0;
  int32_t verticalPlacement = 0;
};

}  // namespace TQ::Graphics
