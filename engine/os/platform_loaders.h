#pragma once
// Loaders of the platform's imaging, drawing and 3D services. None of these services exists on
// this system: each loader is created and destroyed like the others but reports that it has
// nothing to offer, and callers take their other path. The font service is
// engine/graphics/d2d/dwrite_library.h.

namespace TQ {
namespace Graphics {

class CWICLibrary {
 public:
  // Logs that no imaging factory could be made.
  CWICLibrary();
  bool IsAvailable() const { return false; }
};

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
