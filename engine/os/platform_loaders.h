#pragma once
// Loaders of the platform's imaging, drawing and 3D services. The imaging service does not exist
// on this system yet: its loader is created and destroyed like the others but reports that it has
// nothing to offer, and callers take their other path. The drawing and 3D loaders are
// engine/graphics/d2d/d2d_library.h and d3d_library.h, the font service
// engine/graphics/d2d/dwrite_library.h.

#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/d3d_library.h"

namespace TQ {
namespace Graphics {

class CWICLibrary {
 public:
  // Logs that no imaging factory could be made.
  CWICLibrary();
  bool IsAvailable() const { return false; }
};

}  // namespace Graphics
}  // namespace TQ
