/*
 * Connects the public raster objects and bitmaps to the engine, which offers the same picture in
 * two forms: plain bitmap data and a counted shared bitmap. The getters wrap what the engine
 * returns and give null when there is no picture. The setters unwrap the argument first and throw
 * ErrorInvalidParam when nothing usable is in it, so the engine isn't called with a null image.
 */
#include "engine/winrt/content/raster_impl.h"

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/winrt/content/rich_content_impl.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "tq/uwp/graphics/bitmap_data.h"

namespace TQ::UWP::Content {

namespace E = ::TQ::Content;
using Platform::CRuntimePtr;

namespace {

// A dynamic_cast of null gives null, so a missing image and one that doesn't implement
// IBitmapDataEx both come out as null.
CRuntimePtr<Graphics::BitmapData> WrapImage(::TQ::Graphics::IBitmapData* image) {
  auto* bitmap = dynamic_cast<::TQ::Graphics::IBitmapDataEx*>(image);
  return bitmap ? Graphics::WrapBitmap(ISmartPtr<::TQ::Graphics::IBitmapDataEx>(bitmap)) : nullptr;
}

::TQ::Graphics::IBitmapData* EngineImageOf(Graphics::BitmapData* image) {
  return image ? image->GetImplementation()->GetEngineBitmap() : nullptr;
}

}  // namespace

CRuntimePtr<Bitmap> MakeBitmap(ISmartPtr<E::ISharedBitmap> bitmap) {
  // Must come before CBitmap is built, because its constructor throws on null. This way a raster
  // without a shared bitmap reads as null instead of failing.
  if (!bitmap) return nullptr;
  return Bitmap::FromImpl(std::make_unique<Impl::CBitmap>(std::move(bitmap)));
}

namespace Impl {

CRichRaster::CRichRaster(const CAnchor& anchor, E::IRichRasterEx* raster)
    : CRichObject(anchor, raster), m_raster(raster) {}

CRuntimePtr<Graphics::BitmapData> CRichRaster::GetBitmapData() {
  // The shared bitmap takes precedence. The raster's own bitmap is asked for only when there is no
  // shared one, not when the shared one has no image.
  E::ISharedBitmap* shared = m_raster->GetSharedBitmapPtr();
  return WrapImage(shared ? shared->GetBitmap() : m_raster->GetBitmap());
}

void CRichRaster::PutBitmapData(Graphics::BitmapData* value) {
  ::TQ::Graphics::IBitmapData* image = EngineImageOf(value);
  if (!image) ThrowEngineError(ErrorInvalidParam);
  m_raster->SetBitmap(image);
}

CRuntimePtr<Bitmap> CRichRaster::GetBitmap() { return MakeBitmap(m_raster->GetSharedBitmap()); }

void CRichRaster::PutBitmap(Bitmap* value) {
  if (!value) ThrowEngineError(ErrorInvalidParam);
  m_raster->SetSharedBitmap(value->GetImplementation()->Engine());
}

CBitmap::CBitmap(ISmartPtr<E::ISharedBitmap> bitmap) : m_bitmap(std::move(bitmap)) {
  if (!m_bitmap) ThrowEngineError(ErrorInvalidParam);
}

// Defaulted here and not in the header, because releasing m_bitmap needs the full ISharedBitmap
// type, which the header only forward-declares.
CBitmap::~CBitmap() = default;

void CBitmap::SetImage(Graphics::BitmapData* image) {
  ::TQ::Graphics::IBitmapData* engine = EngineImageOf(image);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  m_bitmap->SetBitmap(engine);
}

void CBitmap::LoadJpeg(SequentialStream* stream) { m_bitmap->SetEncodedData(UsableStream(stream)); }

CRuntimePtr<RichRaster> SampleRichRaster() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  // The static_cast rests on the kind passed to CreateObject, so the two have to change together.
  auto* raster =
      static_cast<E::IRichRasterEx*>(content->GetRootCollection()->CreateObject(0, E::RichObjectRaster));
  // The local content reference ends on return. From then on the anchor is the wrapper's only tie
  // to its content.
  return RichRaster::FromImpl(std::make_unique<CRichRaster>(CAnchor(content.Get()), raster));
}

CRuntimePtr<Bitmap> SampleBitmap() { return MakeBitmap(SampleContent()->CreateSharedBitmap()); }

}  // namespace Impl
}  // namespace TQ::UWP::Content
