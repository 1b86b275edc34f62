/*
 * Does the work behind the public bitmap and palette objects. WrapBitmap puts an engine bitmap
 * into a CBitmapData and that into a public BitmapData, and EngineBitmapOf goes the other way.
 * Operations that yield another bitmap end in WrapBitmap, so their results have the same layers as
 * the object they were called on. Nothing here catches errors: what ThrowEngineError raises leaves
 * the method. The sample functions at the end build their objects through the same wrapping.
 */
#include "engine/winrt/graphics/bitmap_data_impl.h"

#include <cmath>
#include <cstring>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/os/random_access_stream_over_engine_stream.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/xaml/media.h"

namespace TQ::UWP::Graphics {

namespace {

// Scale compares this with a product of doubles, so very large factors cannot wrap round to a
// small pixel count.
constexpr double kScaleLimit = 100e6;
constexpr int32_t kPng = 3;

}  // namespace

uint64_t PixelFormatRowSize(uint32_t format, uint32_t width) {
  const uint64_t bits = format & 0xF;
  const uint64_t components = (format >> 4) & 0xF;
  // Rounds up to whole bytes: format 0x14 has 4 bits and 1 component, so 5 pixels take 20 bits and
  // (20 + 7) / 8 = 3 bytes.
  return (bits * components * width + 7) / 8;
}

Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> ImageFromBitmap(::TQ::Graphics::IBitmapDataEx* bitmap) {
  if (!bitmap) return nullptr;
  ISmartPtr<ISmartStream> memory = CApp::Instance()->GetFactory()->CreateMemoryStream();
  bitmap->Save(memory.Get(), kPng, 0);
  // The image must read from the first PNG byte, while Save has moved the stream on by writing.
  memory->Rewind();
  auto stream = Platform::CRuntimePtr<Platform::IRandomAccessStream>::Adopt(
      RandomAccessStreamOverEngineStream::Create(memory.Get()));
  auto image = Platform::NewRtObject<Platform::Xaml::CBitmapImage>();
  image->SetSource(stream.Get());
  return image;
}

Platform::CRuntimePtr<BitmapData> WrapBitmap(ISmartPtr<::TQ::Graphics::IBitmapDataEx> bitmap) {
  // CBitmapData uses its engine bitmap without testing it, so null has to stop here.
  if (!bitmap) return nullptr;
  return BitmapData::FromImpl(std::make_unique<Impl::CBitmapData>(std::move(bitmap)));
}

::TQ::Graphics::IBitmapDataEx* EngineBitmapOf(BitmapData* bitmap) {
  // The pointer is borrowed: it is good only while the public bitmap or another holder keeps the
  // engine bitmap alive.
  return bitmap ? bitmap->GetImplementation()->GetEngineBitmap() : nullptr;
}

namespace Impl {

CBitmapData::CBitmapData(ISmartPtr<::TQ::Graphics::IBitmapDataEx> bitmap) : m_bitmap(std::move(bitmap)) {}

CBitmapData::~CBitmapData() = default;

uint32_t CBitmapData::GetWidth() const { return m_bitmap->GetWidth(); }

uint32_t CBitmapData::GetHeight() const { return m_bitmap->GetHeight(); }

uint32_t CBitmapData::GetResolution() const {
  const double dpi = m_bitmap->GetResolution();
  // Values that do not fit, not-a-number included, become 0 before the cast, which would be
  // undefined for them.
  return dpi > 0 && dpi < 4294967296.0 ? static_cast<uint32_t>(dpi) : 0u;
}

void CBitmapData::PutResolution(uint32_t dpi) {
  m_bitmap->SetResolution(static_cast<double>(dpi));
}

uint32_t CBitmapData::GetPixelFormat() const { return m_bitmap->GetFormat(); }

Platform::CRuntimePtr<PaletteData> CBitmapData::GetPalette() const {
  ::TQ::Graphics::IPaletteData* palette = m_bitmap->GetPalette();
  if (!palette) return nullptr;
  // The palette object gets the engine bitmap as its owner, not this object, so it still works
  // after the public bitmap has been released.
  return PaletteData::FromImpl(std::make_unique<CPaletteData>(palette, m_bitmap.Get()));
}

Platform::ReceiveArray<uint8_t> CBitmapData::GetRow(uint32_t row) {
  const uint64_t size = PixelFormatRowSize(m_bitmap->GetFormat(), m_bitmap->GetWidth());
  // Size 0 comes from a format without bits or components, or from a width of 0. It is reported
  // ahead of a bad row number.
  if (size == 0) ThrowEngineError(ErrorInvalidFormat);
  // With a height of 10 the last valid row is 9. The second test keeps the later cast to int32_t
  // from changing the value.
  if (row >= m_bitmap->GetHeight() || row > INT32_MAX) ThrowEngineError(ErrorInvalidParam);
  // Must stay ahead of the allocation: the array is made with a 32-bit length, but the copy uses
  // the full size.
  if (size > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  Platform::ReceiveArray<uint8_t> bytes(static_cast<uint32_t>(size));
  const uint8_t* source = m_bitmap->GetRow(static_cast<int32_t>(row));
  // An engine bitmap that hands out no row memory is reported in the same way as a format without
  // bytes.
  if (!source) ThrowEngineError(ErrorInvalidFormat);
  std::memcpy(bytes.Data(), source, static_cast<size_t>(size));
  return bytes;
}

Platform::CRuntimePtr<BitmapData> CBitmapData::GetMask() const { return Platform::CRuntimePtr<BitmapData>(); }

Platform::CRuntimePtr<BitmapData> CBitmapData::ConvertFormat(uint32_t pixelFormat) {
  return WrapBitmap(m_bitmap->ConvertTo(pixelFormat));
}

Platform::CRuntimePtr<BitmapData> CBitmapData::Crop(const tq_rect& area) {
  // Each value becomes a whole pixel count; negative and not-a-number values count as 0.
  const auto pixels = [](double v) {
    // Fractions are dropped, not rounded, so 7.9 gives 7; values too large for the cast stop at
    // UINT32_MAX.
    return v > 0 ? (v < 4294967295.0 ? static_cast<uint32_t>(v) : UINT32_MAX) : 0u;
  };
  return WrapBitmap(m_bitmap->Crop(pixels(area.x), pixels(area.y), pixels(area.width), pixels(area.height)));
}

Platform::CRuntimePtr<BitmapData> CBitmapData::Rotate(int32_t angle) {
  if (angle != 90 && angle != 180 && angle != 270) ThrowEngineError(ErrorInvalidParam);
  return WrapBitmap(m_bitmap->Rotate(angle));
}

Platform::CRuntimePtr<BitmapData> CBitmapData::Scale(double factor, bool flag) {
  const double width = m_bitmap->GetWidth() * factor;
  const double height = m_bitmap->GetHeight() * factor;
  // Written as negations so that a not-a-number side also returns null. A 50 x 200 bitmap at
  // factor 0.01 would be 0.5 pixels wide and returns null, although its height of 2 would do.
  if (!(width >= 1) || !(height >= 1) || width * height > kScaleLimit) return nullptr;
  return WrapBitmap(m_bitmap->Scale(flag ? 1 : 0, factor));
}

void CBitmapData::Save(SequentialStream* stream, int32_t fileType, int32_t quality) {
  // The stream must be known to be usable before GetEngineStream is called on it below.
  if (!stream || !stream->IsUsable()) ThrowEngineError(ErrorInvalidUse);
  if (fileType < 1 || fileType > 6 || quality < 0 || quality > 100) ThrowEngineError(ErrorInvalidParam);
  m_bitmap->Save(stream->GetEngineStream(), fileType, quality);
}

Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> CBitmapData::ToImageSource() {
  return ImageFromBitmap(m_bitmap.Get());
}

CPaletteData::CPaletteData(::TQ::Graphics::IPaletteData* palette, ::TQ::Graphics::IBitmapDataEx* owner)
    : m_palette(palette), m_owner(owner) {}

CPaletteData::~CPaletteData() = default;

uint32_t CPaletteData::GetCount() const { return m_palette->GetCount(); }

uint32_t CPaletteData::GetPixelFormat() const { return m_palette->GetKind(); }

Platform::ReceiveArray<uint8_t> CPaletteData::GetData() {
  // The kind decides the entry size: one byte for 280, four for all others, so 16 entries take 16
  // or 64 bytes.
  const uint32_t entry = m_palette->GetKind() == 280 ? 1 : 4;
  const uint32_t count = m_palette->GetCount();
  Platform::ReceiveArray<uint8_t> bytes(count * entry);
  const uint8_t* data = m_palette->GetData();
  // Without engine data the caller still gets an array of the computed length, not an error.
  if (data && count) std::memcpy(bytes.Data(), data, size_t{count} * entry);
  return bytes;
}

Platform::CRuntimePtr<BitmapData> SampleBitmapData() {
  const uint8_t pixels[4] = {1, 2, 3, 4};
  // Format 280 takes one byte a pixel, so 2 x 2 pixels need exactly the 4 bytes of the array.
  return WrapBitmap(CApp::Instance()->GetFactory()->CreateBitmap(2, 2, 280, pixels));
}

// The temporary public bitmap goes away at the end of this statement; the palette survives it
// through the owner reference in CPaletteData.
Platform::CRuntimePtr<PaletteData> SamplePaletteData() { return SampleBitmapData()->GetPalette(); }

}  // namespace Impl
}  // namespace TQ::UWP::Graphics
