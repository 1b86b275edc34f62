#pragma once
// An image part of an XPS package: its type from the content type, its size, pixel format and
// resolution read from the header once, and the decoded bitmap on request.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;
namespace Graphics {
class IBitmapDataEx;
}
namespace OPC {
class Part;
}

namespace XPS {

// Image types of image parts (and of the image encoder); 0 is none an XPS package may hold.
enum ImageType : int32_t {
  ImageTypeNone = 0,
  ImageTypeJPEG = 2,
  ImageTypePNG = 3,
  ImageTypeTIFF = 4,
  ImageTypeJPEGXR = 6,
};

// The image type of a content type (exact comparison); ImageTypeNone for any other.
int32_t ImageTypeOfContentType(const char* contentType);

class CImage final : public CRefCounter<IRefObject> {
 public:
  static constexpr int32_t kKind = 31;
  // Images whose header gives no resolution, or a JFIF aspect ratio only, are taken at this.
  static constexpr double kDefaultResolution = 96;

  CImage(OPC::Part* part, AString key, AString contentType);

  int32_t GetType() const override { return kKind; }
  // The header values; a header that does not read raises ErrorInvalidFormat.
  uint32_t GetWidth();
  uint32_t GetHeight();
  int32_t GetImageType() const { return m_type; }
  // The engine pixel format (BitmapFormat); JPEG headers give grey, RGB or CMYK.
  uint32_t GetPixelFormat();
  // Horizontal dots per inch.
  double GetResolution();
  // The decoded image. One with no pixels raises ErrorInvalidFormat, one past the process-wide
  // pixel limit ErrorOutOfMemory before anything is decoded.
  ISmartPtr<Graphics::IBitmapDataEx> GetBitmap();
  // The part's data, opened once.
  ISmartPtr<IStream> GetStream();
  const char* GetName() const { return m_key.c_str(); }

 private:
  ~CImage() override;
  void ReadInfo();

  ISmartPtr<OPC::Part> m_part;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  double m_resolution = kDefaultResolution;
  int32_t m_type = ImageTypeNone;
  uint32_t m_pixelFormat = 0;
  ISmartPtr<IStream> m_stream;
  bool m_infoPending = true;
  AString m_key;
};

}  // namespace XPS
}  // namespace TQ
