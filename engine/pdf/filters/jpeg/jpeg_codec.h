#pragma once
// Connects the JPEG library to engine streams: baseline and progressive decoding scanline by
// scanline, baseline encoding, and header queries for image objects.

#include <cstdint>

namespace TQ {

class IStream;

namespace Filters {

struct JpegInfo {
  uint32_t Width = 0;
  uint32_t Height = 0;
  int32_t Components = 0;
  // The JFIF density as stored (0 when the file has none); filled only when asked for.
  double DensityX = 0;
  double DensityY = 0;
  // The JFIF density unit: 0 an aspect ratio only, 1 dots per inch, 2 dots per centimetre.
  int32_t DensityUnit = 0;
};

class JpegCodec {
 public:
  // Decodes the JPEG data in `in` (anything before the start-of-image marker is skipped) into
  // rows of 8-bit samples in the library's default output colour space: grey stays grey,
  // YCbCr becomes RGB, CMYK and YCCK become CMYK. Truncated data decodes as far as it goes and
  // the library fills the missing rows. The header gives the size; `knownWidth` and
  // `knownHeight` are the image dictionary's (0: not known), which only bound it: an image
  // beyond the decode or pixel limit (CheckImageSize) raises ErrorOutOfMemory. Damaged data
  // raises ErrorInvalidFormat with the rows decoded before it left in `out`. Input of 3 bytes
  // or less gives no output. A `denominator` of 2, 4 or 8 decodes at that fraction of the size
  // (rounded up), which costs a fraction of the work.
  static void Decode(IStream* in, IStream* out, int32_t knownWidth, int32_t knownHeight,
                     uint32_t denominator = 1);

  // Compresses rows of `width` × `components` bytes from the start of `in` into a baseline
  // JPEG that replaces the contents of `out`. 3 components are RGB, 4 CMYK, 1 grey. Input
  // that ends early still gives a whole image: the missing bytes keep the last row's values.
  // Sizes outside what JPEG can hold raise ErrorInvalidParam; library errors ErrorInvalidFormat.
  static void Encode(IStream* in, IStream* out, int32_t quality, int32_t components, int32_t width,
                     int32_t height);

  // Reads the header of the JPEG data in `in`. True when the decoded colours would be grey, RGB
  // or CMYK. A damaged header raises ErrorInvalidFormat.
  static bool GetInfo(IStream* in, JpegInfo& info, bool density);
};

}  // namespace Filters
}  // namespace TQ
