#pragma once
// Runs of glyph outlines filled from cached coverage: each outline is rasterised once per scale
// and quarter-pixel position into an 8-bit mask, and a run is the sum of its glyphs' masks,
// composited once with the source. Text of the renderers arrives as a geometry group of
// transformed path geometries, one per glyph, filled with a solid colour.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/d2d/d2d_geometry.h"
#include "platform/d2d/d2d_types.h"

namespace TQ::Platform::D2D {

class CGlyphCoverage {
 public:
  CGlyphCoverage() = default;
  ~CGlyphCoverage();
  CGlyphCoverage(const CGlyphCoverage&) = delete;
  CGlyphCoverage& operator=(const CGlyphCoverage&) = delete;

  // Fills `geometry` with the current source of `cr` (device space, identity matrix) when it is
  // such a run: a winding group of transformed path geometries that `toDevice` keeps upright
  // (scales and translations only), each glyph at most kMaxGlyphSide device pixels. False, with
  // nothing drawn, for anything else; the caller then fills the path itself.
  bool FillRun(cairo_t* cr, ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice);

  // Larger glyphs are filled as paths: their masks would cost more than they save.
  static constexpr int kMaxGlyphSide = 256;

 private:
  struct Key {
    const void* path;
    int32_t scaleX;
    int32_t scaleY;
    int32_t phase;
    bool operator==(const Key& other) const {
      return path == other.path && scaleX == other.scaleX && scaleY == other.scaleY && phase == other.phase;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      size_t h = std::hash<const void*>()(k.path);
      h = h * 31 + static_cast<uint32_t>(k.scaleX);
      h = h * 31 + static_cast<uint32_t>(k.scaleY);
      return h * 31 + static_cast<uint32_t>(k.phase);
    }
  };
  // A glyph's coverage, placed relative to the device pixel that holds its origin. A glyph
  // without outline has no surface.
  struct Mask {
    TComPtr<ID2D1Geometry> path;  // keeps the address from being reused while the mask lives
    cairo_surface_t* surface = nullptr;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
  };
  struct Placed {
    const Mask* mask;
    int32_t x;
    int32_t y;
  };

  // The mask of `path` at the quantised scale and phase, made on first use; null when the
  // outline cannot be drawn this way (too large, not finite).
  const Mask* Find(ID2D1Geometry* path, double scaleX, double scaleY, int32_t phaseX, int32_t phaseY);
  void Clear();

  std::unordered_map<Key, Mask, KeyHash> m_masks;
  size_t m_bytes = 0;
  std::vector<Placed> m_placed;
  std::vector<uint8_t> m_run;
};

}  // namespace TQ::Platform::D2D
