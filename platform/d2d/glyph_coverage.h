#pragma once
// Runs of glyph outlines filled from cached coverage: each outline is rasterised once per scale
// and position (eighths of a pixel along the line, quarters across it) into an 8-bit mask,
// and a run is the sum of its glyphs' masks, composited once with the source. Text of the
// renderers arrives as a geometry group of transformed path geometries, one per glyph, filled
// with a solid colour.
//
// The masks are kept per thread, for every target drawn on it, and found by what the outline
// holds rather than by the geometry object: each page builds its glyph geometries afresh, and the
// same glyphs on the next page (or in another font object naming the same program) reuse the
// masks of the first.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/d2d/pixel_compose.h"
#include "platform/d2d/d2d_geometry.h"
#include "platform/d2d/d2d_types.h"

namespace TQ::Platform::D2D {

struct GlyphMask;

class CGlyphCoverage {
 public:
  CGlyphCoverage() = default;
  ~CGlyphCoverage() = default;
  CGlyphCoverage(const CGlyphCoverage&) = delete;
  CGlyphCoverage& operator=(const CGlyphCoverage&) = delete;

  // Fills `geometry` in `colour` when it is such a run: a winding group of transformed path
  // geometries that `toDevice` keeps upright (scales and translations only), each glyph at most
  // kMaxGlyphSide device pixels. With `direct` the masks are composed straight into its pixels
  // and `drawn` tells which; otherwise through `cr` (device space, identity matrix, the colour
  // its source). False, with nothing drawn, for anything else; the caller then fills the path
  // itself.
  bool FillRun(cairo_t* cr, ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice, const DirectPixels* direct,
               const D2D1_COLOR_F& colour, PixelWindow& drawn);

  // Larger glyphs are filled as paths: their masks would cost more than they save.
  static constexpr int kMaxGlyphSide = 256;

 private:
  // The outline a path geometry holds, as the thread's mask store numbers it. The geometry is
  // held so that its address is not reused by another one while it is known here.
  struct Known {
    TComPtr<ID2D1Geometry> path;
    uint32_t outline;
  };
  struct Placed {
    const GlyphMask* mask;
    int32_t x;
    int32_t y;
  };

  // The outline number of a path geometry; false when it is no path geometry of the stand-in or
  // holds nothing that can be drawn.
  bool OutlineOf(ID2D1Geometry* path, uint32_t& outline);

  std::unordered_map<const void*, Known> m_known;
  // The store's generation the known outlines belong to: they are forgotten when it starts again.
  uint64_t m_generation = 0;
  std::vector<Placed> m_placed;
  std::vector<uint8_t> m_run;
};

}  // namespace TQ::Platform::D2D
