#pragma once
// Blender: blend modes over offscreen bitmaps. While it is active everything is drawn into its
// drawing target; a flush composes what the drawing target holds onto the backdrop (the
// accumulator: the result so far, starting transparent) under the blend mode it was drawn with,
// in place, and the final result goes over the device context's pixels.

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
  // The mode the content now in the drawing target was drawn under.
  int32_t blendMode = kNormal;
  // Device pixels of the drawing target painted under Normal and not composed yet (empty: none).
  D2D1_RECT_U pending = {0, 0, 0, 0};

  // Makes the accumulators and the drawing target (pixel size, size in DIPs) and begins drawing
  // on the drawing target, which is returned: the renderer draws there until Finish. A device
  // context without blending support is returned as it is and the blender stays inactive.
  ID2D1RenderTarget* Setup(ID2D1RenderTarget* deviceContext, D2D1_SIZE_U pixelSize, D2D1_SIZE_F size);
  // Composes what was painted into the drawing target onto the backdrop under `mode` and clears
  // it there; nothing to do when nothing was painted since the last compose.
  void Flush(int32_t mode);
  void FlushCurrent() { Flush(blendMode); }
  // After each painting operation, with what it covers (`deviceRect` in device DIPs; null:
  // everywhere). Under a mode other than Normal the painted object is composed at once inside
  // it, so overlapping objects under one mode each blend with what lies under them; under Normal
  // the area is kept for the next flush.
  void FlushAfterPaint(const D2D1_RECT_F* deviceRect);
  // Draws the result onto the destination and makes the blender inactive.
  void Finish();
  bool ModeDiffers(int32_t mode) const { return mode != blendMode; }
  bool IsActive() const { return static_cast<bool>(firstAccumulatorBitmap); }

 private:
  void Compose(int32_t mode, const D2D1_RECT_F* deviceRect);
  // Composes the drawing target inside `area` (pixels) onto the accumulator and clears the
  // drawing target there.
  void ComposeArea(int32_t mode, const D2D1_RECT_U& area);
  bool IsWhole(const D2D1_RECT_U& area) const;
};

}  // namespace TQ::Graphics
