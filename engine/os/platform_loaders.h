#pragma once
// Loaders of the platform's imaging, drawing and 3D services. The imaging library runs on the
// stand-in's bitmaps (engine/graphics/wic_library.h); the drawing and 3D loaders report that they
// have nothing to offer, and callers take their other path. The font service is
// engine/graphics/d2d/dwrite_library.h.

#include "engine/graphics/wic_library.h"

namespace TQ {
namespace Graphics {

class CD2DLibrary {
 public:
  bool IsAvailable() const { return false; }
};

class CD3DLibrary {
 public:
  bool IsAvailable() const { return false; }
};

}  // namespace Graphics
}  // namespace TQ
