// The system imaging service as far as the engine's own codecs reach: JPEG and JPEG 2000 data
// become bitmaps; other formats are left to the platform decoder.

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/filters/jpeg/jpeg_codec.h"
#include "engine/pdf/filters/jpx/jpeg2000_codec.h"
#include "platform/crypto/random.h"

namespace TQ {
namespace OS {
namespace {

// Zero means that no bitmap format fits, and MakeBitmap turns it into a null bitmap. Three
// components of 8 bits give BitmapRGB; two components, or three of 16 bits, give 0.
uint32_t FormatOf(uint32_t components, uint32_t bits) {
  if (bits != 8) return 0;
  switch (components) {
    case 1:
      return Graphics::BitmapGray8;
    case 3:
      return Graphics::BitmapRGB;
    case 4:
      return Graphics::BitmapCMYK;
    default:
      return 0;
  }
}

// Decoding leaves `rows` positioned after the last byte written, so it is rewound before the
// bitmap takes it. Adopt takes over the reference that comes with `new` instead of adding one.
ISmartPtr<Graphics::IBitmapData> MakeBitmap(IStream* rows, uint32_t width, uint32_t height, uint32_t format) {
  if (!format || width == 0 || height == 0) return nullptr;
  rows->Rewind();
  return ISmartPtr<Graphics::IBitmapData>::Adopt(new Graphics::CStreamBitmap(rows, width, height, format));
}

}  // namespace

// Fills `bytes` with random GUIDs laid end to end, the last one cut to fit. A length of 0 gives
// one whole GUID; a length of 20 draws two and keeps 4 bytes of the second.
void CSystemTools::MakeGuidBytes(AString& bytes, size_t length) {
  const size_t wanted = length == 0 ? 16 : length;
  bytes.assign(wanted, '\0');
  for (size_t at = 0; at < wanted; at += 16) {
    uint8_t guid[16];
    if (!Platform::FillRandom(guid, sizeof(guid))) ThrowEngineError(ErrorSystem);
    // These two masks mark a version 4 (random) GUID in the little-endian field layout, where byte
    // 7 is the high byte of the third field. 0xAB becomes 0x4B here, and 0xFF in byte 8 becomes
    // 0xBF.
    guid[7] = static_cast<uint8_t>((guid[7] & 0x0F) | 0x40);
    guid[8] = static_cast<uint8_t>((guid[8] & 0x3F) | 0x80);
    for (size_t i = 0; i < 16 && at + i < wanted; ++i) bytes[at + i] = static_cast<char>(guid[i]);
  }
}

ISmartPtr<Graphics::IBitmapData> CSystemTools::DecodeImage(IStream* stream) {
  if (!stream) return nullptr;
  try {
    stream->Rewind();
    Filters::JpegInfo info;
    if (Filters::JpegCodec::GetInfo(stream, info, true)) {
      ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
      // GetInfo reads from the same stream, so decoding has to start again from the first byte.
      stream->Rewind();
      Filters::JpegCodec::Decode(stream, rows.Get(), 0, 0);
      ISmartPtr<Graphics::IBitmapData> bitmap = MakeBitmap(
          rows.Get(), info.Width, info.Height, FormatOf(static_cast<uint32_t>(info.Components), 8));
      // A density of 20 or less is not taken over, and the bitmap keeps the resolution it was
      // created with.
      if (bitmap && info.DensityX > 20) bitmap->SetResolution(info.DensityX);
      // This also returns null for a JPEG whose component count has no format; JPEG 2000 is tried
      // only when GetInfo declines or something throws.
      return bitmap;
    }
  } catch (const IException& e) {
    // Not JPEG data (or damaged): the next decoder may take it; the pixel budget is final.
    if (e.GetCode() == ErrorOutOfMemory) return nullptr;
  }
  try {
    stream->Rewind();
    Filters::Jpeg2000Info info;
    if (Filters::Jpeg2000Codec::GetInfo(stream, info)) {
      ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
      stream->Rewind();
      Filters::Jpeg2000Codec::Decode(stream, rows.Get(), 0, 0);
      // The real bit depth is passed here, so an image that is not 8 bits deep ends as null after
      // decoding.
      return MakeBitmap(rows.Get(), info.Width, info.Height, FormatOf(info.Components, info.Bits));
    }
  } catch (const IException&) {
  }
  return nullptr;
}

}  // namespace OS
}  // namespace TQ
