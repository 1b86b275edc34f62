#pragma once
// A drawing context over pixels of its own: a texture on a Direct3D device, or a bitmap in memory
// when no device is given. Pages are cached, soft masks and pattern tiles drawn and bitmaps
// exported in these; their pixels can be copied to another context or read into an engine bitmap.

#include <cstdint>

#include "engine/graphics/bitmaps/cache_data.h"
#include "engine/graphics/d2d/d2d_context.h"

namespace TQ::Graphics {

class CD2DBitmapContext final : public CD2DDrawingContextT<ID2DContext>, public Viewer::ICacheData {
 public:
  // A context whose target could not be made is still made: callers test GetD2DTarget. DPI
  // values give the size of a DIP in pixels.
  CD2DBitmapContext(ID2D1Factory* factory, uint32_t width, uint32_t height, float dpiX, float dpiY,
                    bool alphaOnly, ID3D11Device* device);

  // Tiles of the memory bitmap, or the texture through a shared bitmap, drawn into the other
  // context under matrix × its transform, moved by (dx, dy), at this context's DIP size.
  void DrawToContext(IDrawingContext* target, const tq_matrix* matrix, bool reuseTile, double dx,
                     double dy) override;
  IWICBitmap* GetWICBitmap() override { return m_wicBitmap.Get(); }
  ID2D1Bitmap* CopyTargetBitmap(ID2D1RenderTarget* other) override;
  // Unpremultiplied R, G, B (A) bytes, blue first on request, without alpha after an opaque Clear;
  // 72 dpi.
  ISmartPtr<CStreamBitmap> CreateStreamBitmap(bool blueFirst) override;
  // The same bitmap, made from the context's own pixels where it can (an opaque memory bitmap
  // becomes R, G, B or B, G, R in place, without a copy); the context draws nothing after this.
  ISmartPtr<CStreamBitmap> TakeStreamBitmap(bool blueFirst);
  void ReleaseResources(bool stopRendering, bool releaseTarget) override;

  const uint8_t* LockPixels(uint32_t& width, uint32_t& height) override;
  void UnlockPixels() override;

  // The imaging flags word of the process. Bit 0: memory-bitmap targets are off, the platform
  // having refused one for lack of a device.
  static uint32_t GetWICFlags();
  static void SetWICFlags(uint32_t flags);

 private:
  ~CD2DBitmapContext() override;

  void MakeWICTarget(uint32_t width, uint32_t height, float dpiX, float dpiY, bool alphaOnly);
  // The target's own bitmap when it is a texture.
  TComPtr<ID2D1Bitmap1> TargetBitmap();
  void DrawTextureTo(ID2D1RenderTarget* other, const D2D1_MATRIX_3X2_F& m);
  void DrawTilesTo(ID2D1RenderTarget* other, const tq_matrix& m, bool reuseTile, bool smooth);
  // False when the other target cannot share this bitmap's pixels.
  bool DrawSharedTo(ID2D1RenderTarget* other, const D2D1_BITMAP_PROPERTIES& properties, double width,
                    double height);

  TComPtr<IWICBitmap> m_wicBitmap;
  TComPtr<ID2D1Bitmap1> m_targetBitmap;
  TComPtr<IWICBitmapLock> m_lock;
  bool m_alphaOnly;
};

}  // namespace TQ::Graphics
