/*
 * Turns an image part of a package into header values and, on request, a decoded bitmap. The
 * constructor only settles the image type; the part's stream is opened on first use, kept, and
 * handed out rewound to header reading and decoding alike. The header getters share one read,
 * which is not repeated once it has succeeded. JPEG headers go to the engine's own codec and the
 * rest to the WIC library, which also does the decoding, JPEG included.
 */
#include "engine/xps/xps_image.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/jpeg/jpeg_codec.h"

namespace TQ::XPS {

int32_t ImageTypeOfContentType(const char* contentType) {
  if (!contentType) return ImageTypeNone;
  const struct {
    const char* type;
    int32_t code;
  } kTypes[] = {
      {"image/jpeg", ImageTypeJPEG},
      {"image/png", ImageTypePNG},
      {"image/tiff", ImageTypeTIFF},
      {"image/vnd.ms-photo", ImageTypeJPEGXR},
  };
  for (const auto& entry : kTypes)
    if (std::strcmp(contentType, entry.type) == 0) return entry.code;
  return ImageTypeNone;
}

CImage::CImage(OPC::Part* part, AString key, AString contentType)
    : m_part(part), m_type(ImageTypeOfContentType(contentType.c_str())), m_key(std::move(key)) {}

CImage::~CImage() = default;

ISmartPtr<IStream> CImage::GetStream() {
  if (!m_stream && m_part) m_part->GetStream(m_stream, false);
  // Callers share one stream object and its position, so a new call also moves it for whoever
  // still holds the stream. The result is null when there is no part or the part gives no stream.
  if (m_stream) m_stream->Rewind();
  return m_stream;
}

void CImage::ReadInfo() {
  if (!m_infoPending) return;
  ISmartPtr<IStream> stream = GetStream();
  if (!stream) ThrowEngineError(ErrorInvalidFormat);
  double resolution = 0;
  if (m_type == ImageTypeJPEG) {
    Filters::JpegInfo info;
    Filters::JpegCodec::GetInfo(stream.Get(), info, true);
    m_width = info.Width;
    m_height = info.Height;
    m_pixelFormat = info.Components == 1   ? Graphics::BitmapGray8
                    : info.Components == 4 ? Graphics::BitmapCMYK
                                           : Graphics::BitmapRGB;
    // Density unit 0 gives an aspect ratio, not a resolution.
    if (info.DensityUnit == 1) resolution = info.DensityX;
    // Unit 2 counts dots per centimetre: 100 becomes 254 dots per inch.
    if (info.DensityUnit == 2) resolution = info.DensityX * 2.54;
  } else {
    Graphics::CWICLibrary* library = OS::CSystemTools::Instance()->GetWICLibrary();
    if (!library) ThrowEngineError(ErrorLibrary);
    double dpi[2] = {0, 0};
    library->GetImageInfo(stream.Get(), m_width, m_height, m_pixelFormat, dpi);
    resolution = dpi[0];
  }
  stream->Rewind();
  // Zero, negative, infinite and NaN values all fall back to 96.
  m_resolution = std::isfinite(resolution) && resolution > 0 ? resolution : kDefaultResolution;
  if (m_width == 0 || m_height == 0) ThrowEngineError(ErrorInvalidFormat);
  // Cleared only after the checks, so a failed read is tried again by the next getter.
  m_infoPending = false;
}

uint32_t CImage::GetWidth() {
  ReadInfo();
  return m_width;
}

uint32_t CImage::GetHeight() {
  ReadInfo();
  return m_height;
}

uint32_t CImage::GetPixelFormat() {
  ReadInfo();
  return m_pixelFormat;
}

double CImage::GetResolution() {
  ReadInfo();
  return m_resolution;
}

ISmartPtr<Graphics::IBitmapDataEx> CImage::GetBitmap() {
  ReadInfo();
  // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits and pass the limit.
  if (uint64_t{m_width} * m_height > Filters::GetPixelLimit()) ThrowEngineError(ErrorOutOfMemory);
  Graphics::CWICLibrary* library = OS::CSystemTools::Instance()->GetWICLibrary();
  if (!library) ThrowEngineError(ErrorLibrary);
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = library->DecodeStream(GetStream().Get(), nullptr);
  if (m_stream) m_stream->Rewind();
  if (!bitmap) ThrowEngineError(ErrorInvalidFormat);
  return bitmap;
}

}  // namespace TQ::XPS
