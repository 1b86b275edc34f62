/*
 * Puts the public bitmap and palette calls onto engine objects. Instance methods that reach the
 * engine run their body inside Platform::Guarded, so argument checks, engine calls and
 * ThrowEngineError all happen within that one wrapper. Operations that yield another bitmap hand
 * the engine's result to Wrap, which passes null on as null. Images for the user interface take a
 * longer path: the bitmap is saved into a memory stream, and the platform image reads from that
 * stream.
 */
#include "engine/winrt/graphics/bitmap_data.h"

#include <cmath>
#include <cstring>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/os/random_access_stream_over_engine_stream.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/boundary_guard.h"
#include "platform/xaml/media.h"

namespace TQ::UWP::Graphics {

namespace {

// Compared with width times height of the scaled result. As a double it lets Scale test the
// product without integer overflow.
constexpr double kScaleLimit = 100e6;
constexpr int32_t kPng = 3;

}  // namespace

uint64_t PixelFormatRowSize(uint32_t format, uint32_t width) {
  const uint64_t bits = format & 0xF;
  const uint64_t components = (format >> 4) & 0xF;
  // Adding 7 rounds a partly filled last byte up: 1 bit, 1 component and 10 pixels give (10 + 7) /
  // 8 = 2 bytes. The operands are 64 bits wide, so even 15 * 15 * UINT32_MAX does not wrap.
  return (bits * components * width + 7) / 8;
}

Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> ImageFromBitmap(::TQ::Graphics::IBitmapDataEx* bitmap) {
  if (!bitmap) return nullptr;
  ISmartPtr<ISmartStream> memory = CApp::Instance()->GetFactory()->CreateMemoryStream();
  bitmap->Save(memory.Get(), kPng, 0);
  // Save has just written the stream forward, so it must go back to the first byte before the
  // image reads it.
  memory->Rewind();
  auto stream = Platform::CRuntimePtr<Platform::IRandomAccessStream>::Adopt(
      RandomAccessStreamOverEngineStream::Create(memory.Get()));
  auto image = Platform::NewRtObject<Platform::Xaml::CBitmapImage>();
  image->SetSource(stream.Get());
  return image;
}

Platform::CRuntimePtr<BitmapData> BitmapData::Wrap(ISmartPtr<::TQ::Graphics::IBitmapDataEx> bitmap) {
  // Keeps m_bitmap non-null in objects made here; the methods below use it without a test of their
  // own.
  if (!bitmap) return nullptr;
  return Platform::NewRtObject<BitmapData>(std::move(bitmap));
}

BitmapData::BitmapData(ISmartPtr<::TQ::Graphics::IBitmapDataEx> bitmap) : m_bitmap(std::move(bitmap)) {}

BitmapData::~BitmapData() = default;

uint32_t BitmapData::GetWidth() {
  return Platform::Guarded(this, [&] { return m_bitmap->GetWidth(); });
}

uint32_t BitmapData::GetHeight() {
  return Platform::Guarded(this, [&] { return m_bitmap->GetHeight(); });
}

uint32_t BitmapData::GetResolution() {
  return Platform::Guarded(this, [&] {
    const double dpi = m_bitmap->GetResolution();
    // The range test has to precede the cast, because converting a double outside the range of
    // uint32_t is undefined. Zero, negative and not-a-number values give 0, and 96.7 gives 96.
    return dpi > 0 && dpi < 4294967296.0 ? static_cast<uint32_t>(dpi) : 0u;
  });
}

void BitmapData::PutResolution(uint32_t dpi) {
  Platform::Guarded(this, [&] { m_bitmap->SetResolution(static_cast<double>(dpi)); });
}

uint32_t BitmapData::GetPixelFormat() {
  return Platform::Guarded(this, [&] { return m_bitmap->GetFormat(); });
}

Platform::CRuntimePtr<PaletteData> BitmapData::GetPalette() {
  // The return type is spelled out because the two return statements have different types, which a
  // lambda cannot deduce.
  return Platform::Guarded(this, [&]() -> Platform::CRuntimePtr<PaletteData> {
    ::TQ::Graphics::IPaletteData* palette = m_bitmap->GetPalette();
    if (!palette) return nullptr;
    return Platform::NewRtObject<PaletteData>(palette, m_bitmap.Get());
  });
}

Platform::ReceiveArray<uint8_t> BitmapData::GetRow(uint32_t row) {
  return Platform::Guarded(this, [&] {
    const uint64_t size = PixelFormatRowSize(m_bitmap->GetFormat(), m_bitmap->GetWidth());
    // Tested before the row number, so a bitmap of width 0 reports ErrorInvalidFormat even when
    // `row` is out of range too.
    if (size == 0) ThrowEngineError(ErrorInvalidFormat);
    // The engine takes a signed row number; a row above INT32_MAX must not reach the cast below.
    if (row >= m_bitmap->GetHeight() || row > INT32_MAX) ThrowEngineError(ErrorInvalidParam);
    // The array length has 32 bits. Without this test the cast would cut a larger size, and the
    // copy would run past the end of the array.
    if (size > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
    Platform::ReceiveArray<uint8_t> bytes(static_cast<uint32_t>(size));
    const uint8_t* source = m_bitmap->GetRow(static_cast<int32_t>(row));
    if (!source) ThrowEngineError(ErrorInvalidFormat);
    std::memcpy(bytes.Data(), source, static_cast<size_t>(size));
    return bytes;
  });
}

Platform::CRuntimePtr<BitmapData> BitmapData::GetMask() {
  return Platform::Guarded(this, [&] { return Platform::CRuntimePtr<BitmapData>(); });
}

Platform::CRuntimePtr<BitmapData> BitmapData::ConvertFormat(uint32_t pixelFormat) {
  return Platform::Guarded(this, [&] { return Wrap(m_bitmap->ConvertTo(pixelFormat)); });
}

Platform::CRuntimePtr<BitmapData> BitmapData::Crop(tq_rect area) {
  return Platform::Guarded(this, [&] {
    // Each value becomes a whole pixel count; negative and not-a-number values count as 0.
    const auto pixels = [](double v) {
      // The upper test keeps the cast defined: 12.9 gives 12 and 5e9 gives UINT32_MAX. Position
      // and size are truncated separately, so x 1.6 with width 2.6 asks for 2 pixels starting at
      // 1.
      return v > 0 ? (v < 4294967295.0 ? static_cast<uint32_t>(v) : UINT32_MAX) : 0u;
    };
    return Wrap(m_bitmap->Crop(pixels(area.x), pixels(area.y), pixels(area.width), pixels(area.height)));
  });
}

Platform::CRuntimePtr<BitmapData> BitmapData::Rotate(int32_t angle) {
  return Platform::Guarded(this, [&] {
    // Angles are not reduced to a matching turn: 0, 360 and -90 raise the error as well.
    if (angle != 90 && angle != 180 && angle != 270) ThrowEngineError(ErrorInvalidParam);
    return Wrap(m_bitmap->Rotate(angle));
  });
}

Platform::CRuntimePtr<BitmapData> BitmapData::Scale(double factor, bool flag) {
  return Platform::Guarded(this, [&]() -> Platform::CRuntimePtr<BitmapData> {
    const double width = m_bitmap->GetWidth() * factor;
    const double height = m_bitmap->GetHeight() * factor;
    // The negated comparisons also turn away a not-a-number factor, which `width < 1` would let
    // through. For 2000 x 1000 pixels a factor of 7 gives 98 million pixels and passes, while 8
    // gives 128 million and returns null.
    if (!(width >= 1) || !(height >= 1) || width * height > kScaleLimit) return nullptr;
    return Wrap(m_bitmap->Scale(flag ? 1 : 0, factor));
  });
}

void BitmapData::Save(SequentialStream* stream, int32_t fileType, int32_t quality) {
  Platform::Guarded(this, [&] {
    // Checked first, so a null stream together with a bad file type raises ErrorInvalidUse.
    if (!stream || !stream->IsUsable()) ThrowEngineError(ErrorInvalidUse);
    if (fileType < 1 || fileType > 6 || quality < 0 || quality > 100) ThrowEngineError(ErrorInvalidParam);
    m_bitmap->Save(stream->GetEngineStream(), fileType, quality);
  });
}

Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> BitmapData::ToImageSource() {
  return Platform::Guarded(this, [&] { return ImageFromBitmap(m_bitmap.Get()); });
}

PaletteData::PaletteData(::TQ::Graphics::IPaletteData* palette, ::TQ::Graphics::IBitmapDataEx* owner)
    : m_palette(palette), m_owner(owner) {}

PaletteData::~PaletteData() = default;

uint32_t PaletteData::GetCount() {
  return Platform::Guarded(this, [&] { return m_palette->GetCount(); });
}

uint32_t PaletteData::GetPixelFormat() {
  return Platform::Guarded(this, [&] { return m_palette->GetKind(); });
}

Platform::ReceiveArray<uint8_t> PaletteData::GetData() {
  return Platform::Guarded(this, [&] {
    // Kind 280 is 0x118, 8 bits and 1 component, hence one byte an entry; every other kind is read
    // as four. 256 entries therefore take 256 or 1024 bytes.
    const uint32_t entry = m_palette->GetKind() == 280 ? 1 : 4;
    const uint32_t count = m_palette->GetCount();
    Platform::ReceiveArray<uint8_t> bytes(count * entry);
    const uint8_t* data = m_palette->GetData();
    // The array keeps its full length when the engine gives no data; only the copy is skipped,
    // since memcpy must not get a null source.
    if (data && count) std::memcpy(bytes.Data(), data, size_t{count} * entry);
    return bytes;
  });
}

}  // namespace TQ::UWP::Graphics
