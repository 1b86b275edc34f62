#pragma once
// Blender: blend modes over offscreen bitmaps. While it is active everything is drawn into its
// drawing target; a flush composes what the drawing target holds onto the backdrop (the
// accumulated result so far, starting from what the device context held) under the blend mode
// it was drawn with, and the final result replaces the device context's pixels.

#include <cstdint>

#include "platform/d2d/d2d1.h"

namespace TQ::Graphics {

struct Blender {
  // Blend mode codes: −1 Normal, otherwise a D2D1_BLEND_MODE.
  static constexpr int32_t kNormal = -1;

  TComPtr<ID2D1Bitmap> firstAccumulatorBitmap;
  TComPtr<ID2D1Bitmap> drawingBitmap;
  TComPtr<ID2D1DeviceContext> destination;
  TComPtr<ID2D1DeviceContext> drawingTarget;
  TComPtr<ID2D1DeviceContext> firstAccumulator;
  TComPtr<ID2D1Factory> factory;
  TComPtr<ID2D1DeviceContext> secondAccumulator;
  TComPtr<ID2D1Bitmap> secondAccumulatorBitmap;
  // The accumulator the next flush writes.
  uint32_t accumulatorIndex = 0;
  // The mode the content now in the drawing target was drawn under.
  int32_t blendMode = kNormal;

  // Makes the accumulators and the drawing target (pixel size, size in DIPs) and begins drawing
  // on the drawing target, which is returned: the renderer draws there until Finish. A device
  // context without blending support is returned as it is and the blender stays inactive.
  ID2D1RenderTarget* Setup(ID2D1RenderTarget* deviceContext, D2D1_SIZE_U pixelSize, D2D1_SIZE_F size);
  // Composes the drawing target onto the backdrop under `mode` and clears it.
  void Flush(int32_t mode);
  void FlushCurrent() { Flush(blendMode); }
  // After each painting operation: under a mode other than Normal the painted object is
  // composed at once, inside `deviceRect` (device pixels; null: everywhere), so overlapping
  // objects under one mode each blend with what lies under them.
  void FlushAfterPaint(const D2D1_RECT_F* deviceRect);
  // Draws the result onto the destination and makes the blender inactive.
  void Finish();
  bool ModeDiffers(int32_t mode) const { return mode != blendMode; }
  bool IsActive() const { return static_cast<bool>(firstAccumulatorBitmap); }

 private:
  void Compose(int32_t mode, const D2D1_RECT_F* deviceRect);
};

}  // namespace TQ::Graphics
