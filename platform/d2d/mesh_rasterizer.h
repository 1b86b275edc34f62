#pragma once
// Inside the drawing stand-in: gradient meshes drawn straight into premultiplied 32-bit pixels.
// Patches are split until each piece is a flat quad or a triangle, and each piece is filled
// pixel by pixel with its colours interpolated over the patch's own parameters.

#include <cstddef>
#include <cstdint>

#include "platform/d2d/d2d_types.h"

namespace TQ::Platform::D2D {

// Premultiplied B, G, R, A pixels (native-endian 0xAARRGGBB) covering the device pixels
// [x, x + width) × [y, y + height); `stride` is in bytes.
struct MeshPixels {
  uint8_t* data = nullptr;
  int stride = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

// Draws the patches in order, each replacing what is under it, their points mapped by
// `toDevice` and kept within ±`guardBand` device pixels. The colours are straight (not
// premultiplied) and clamped to [0, 1].
void RasterizeGradientMesh(const D2D1_GRADIENT_MESH_PATCH* patches, size_t count,
                           const D2D1_MATRIX_3X2_F& toDevice, double guardBand, const MeshPixels& out);

}  // namespace TQ::Platform::D2D
