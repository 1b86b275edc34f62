/*
 * Holds an image either as a decoded bitmap or as encoded JPEG or JPEG 2000 data whose header
 * gives the size at once. Encoded data passes through ReadHeader and TakeData, and GetBitmap
 * decodes it at the first request and keeps the result beside the data. The first image fixes the
 * size, and a later one must match it. SetBitmap and TakeData give the object a new name with each
 * image.
 */
#include "engine/content/model/shared_bitmap.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/filters/jpeg/jpeg_codec.h"
#include "engine/pdf/filters/jpx/jpeg2000_codec.h"

namespace TQ {
namespace Content {

CSharedBitmap::CSharedBitmap() = default;

// Defined here, where the bitmap and stream types are complete, because releasing the members
// needs them.
CSharedBitmap::~CSharedBitmap() = default;

// An error in the first decoder counts as a mismatch and lets the second try. A header with a zero
// side is refused. Each normal return leaves the stream at its start, ready for decoding.
bool CSharedBitmap::ReadHeader(IStream* stream, uint32_t& width, uint32_t& height) {
  try {
    stream->Rewind();
    Filters::JpegInfo info;
    if (Filters::JpegCodec::GetInfo(stream, info, false)) {
      width = info.Width, height = info.Height;
      stream->Rewind();
      return width && height;
    }
  } catch (const IException&) {
  }
  try {
    stream->Rewind();
    Filters::Jpeg2000Info info;
    if (Filters::Jpeg2000Codec::GetInfo(stream, info)) {
      width = info.Width, height = info.Height;
      stream->Rewind();
      return width && height;
    }
  } catch (const IException&) {
  }
  stream->Rewind();
  return false;
}

void CSharedBitmap::TakeData(IStream* stream, uint32_t width, uint32_t height) {
  // Made before a member changes: if this raises, the old image and its name stay together.
  AString name;
  OS::CSystemTools::MakeGuidBytes(name, 0);
  m_data.Assign(stream);
  m_bitmap = nullptr;
  m_width = width;
  m_height = height;
  m_name.swap(name);
}

void CSharedBitmap::SetBitmap(Graphics::IBitmapData* bitmap) {
  if (!bitmap) ThrowEngineError(ErrorInvalidParam);
  const uint32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
  if ((m_width || m_height) && (width != m_width || height != m_height)) ThrowEngineError(ErrorInvalidUse);
  AString name;
  OS::CSystemTools::MakeGuidBytes(name, 0);
  m_bitmap.Assign(bitmap);
  m_data = nullptr;
  m_width = width;
  m_height = height;
  m_name.swap(name);
}

void CSharedBitmap::SetEncodedData(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  uint32_t width = 0, height = 0;
  if (!ReadHeader(stream, width, height)) ThrowEngineError(ErrorInvalidFormat);
  if ((m_width || m_height) && (width != m_width || height != m_height)) ThrowEngineError(ErrorInvalidUse);
  TakeData(stream, width, height);
}

Graphics::IBitmapData* CSharedBitmap::GetBitmap() {
  // A failed decode leaves the bitmap empty, so the next call tries again.
  if (!m_bitmap && m_data) {
    ISmartPtr<Graphics::IBitmapData> decoded = OS::CSystemTools::DecodeImage(m_data.Get());
    // A decoder giving another size than the header's gives nothing the rasters could place.
    if (decoded && decoded->GetWidth() == m_width && decoded->GetHeight() == m_height) m_bitmap = decoded;
  }
  return m_bitmap.Get();
}

bool CSharedBitmap::Load(IStream* stream) {
  if (!stream) return false;
  uint32_t width = 0, height = 0;
  if (ReadHeader(stream, width, height)) {
    // The rasters showing this bitmap are placed for its size: another size is refused here too.
    if ((m_width || m_height) && (width != m_width || height != m_height)) return false;
    TakeData(stream, width, height);
    return true;
  }
  try {
    // Data without a header known here is decoded at once to learn its size; a size error raised
    // by SetBitmap is caught below and becomes false.
    ISmartPtr<Graphics::IBitmapData> decoded = OS::CSystemTools::DecodeImage(stream);
    if (!decoded) return false;
    SetBitmap(decoded.Get());
    return true;
  } catch (const IException&) {
    return false;
  }
}

}  // namespace Content
}  // namespace TQ
