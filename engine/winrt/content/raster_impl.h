#pragma once
// Raster objects and the shared bitmaps several raster objects and image brushes may draw.
// Raster objects live in their content (anchored); shared bitmaps are counted.

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/content/rich_object_impl.h"
#include "tq/uwp/content/bitmap.h"
#include "tq/uwp/content/rich_raster.h"

namespace TQ::Content {
class IRichRasterEx;
class ISharedBitmap;
}  // namespace TQ::Content

namespace TQ::UWP {
class SequentialStream;
}
namespace TQ::UWP::Graphics {
class BitmapData;
}

namespace TQ::UWP::Content {

Platform::CRuntimePtr<Bitmap> MakeBitmap(ISmartPtr<::TQ::Content::ISharedBitmap> bitmap);

namespace Impl {

class CRichRaster final : public CRichObject {
 public:
  CRichRaster(const CAnchor& anchor, ::TQ::Content::IRichRasterEx* raster);
  ::TQ::Content::IRichRasterEx* Typed() const { return m_raster; }

  Platform::CRuntimePtr<Graphics::BitmapData> GetBitmapData();
  void PutBitmapData(Graphics::BitmapData* value);
  Platform::CRuntimePtr<Bitmap> GetBitmap();
  void PutBitmap(Bitmap* value);

 private:
  ::TQ::Content::IRichRasterEx* m_raster;
};

class CBitmap final {
 public:
  explicit CBitmap(ISmartPtr<::TQ::Content::ISharedBitmap> bitmap);
  ~CBitmap();
  ::TQ::Content::ISharedBitmap* Engine() const { return m_bitmap.Get(); }

  void SetImage(Graphics::BitmapData* image);
  void LoadJpeg(SequentialStream* stream);

 private:
  ISmartPtr<::TQ::Content::ISharedBitmap> m_bitmap;
};

Platform::CRuntimePtr<RichRaster> SampleRichRaster();
Platform::CRuntimePtr<Bitmap> SampleBitmap();

}  // namespace Impl
}  // namespace TQ::UWP::Content
