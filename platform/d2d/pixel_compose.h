#pragma once
// Inside the drawing stand-in: a plain colour composed source-over straight into the pixels of
// an ARGB32 image through 8-bit coverage, where Cairo's cost per call would outweigh the work.
// The arithmetic is the usual premultiplied one, each product divided by 255 with rounding.

#include <cstdint>

#include "platform/d2d/coverage_rasterizer.h"

namespace TQ::Platform::D2D {

// Where a fill may write straight into the pixels being drawn: an ARGB32 image in memory, drawn
// with an identity matrix and clipped to one rectangle of whole pixels (`clip`, in the image's
// pixels; empty when nothing shows). `dx`, `dy` move device coordinates to the image's pixels.
struct DirectPixels {
  uint8_t* pixels = nullptr;
  int stride = 0;
  PixelWindow clip;
  double dx = 0, dy = 0;
};

// A plain colour (straight components 0..1), premultiplied to 0..255.
class OverComposer {
 public:
  OverComposer(double r, double g, double b, double a);
  bool Visible() const { return (m_source >> 24) > 0; }
  // One pixel (premultiplied B, G, R, A in a 32-bit word) under `coverage` 0..255.
  void Put(uint32_t& pixel, uint32_t coverage) const;
  // `count` pixels under as many coverage bytes.
  void PutSpan(uint32_t* pixels, const uint8_t* coverage, int count) const;

 private:
  uint32_t m_source = 0;
};

// Composes the colour source-over into `target`'s pixels through an 8-bit coverage mask whose
// top left pixel lands on the image's pixel (x, y); only the part inside the target's clip is
// drawn. Returns the pixels drawn (empty when none).
PixelWindow ComposeMask(const DirectPixels& target, const uint8_t* mask, int maskStride, int maskWidth,
                        int maskHeight, int x, int y, double r, double g, double b, double a);

}  // namespace TQ::Platform::D2D
