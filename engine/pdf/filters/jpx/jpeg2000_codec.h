#pragma once
// Connects the JPEG 2000 library to engine streams: decoding of JP2 files and raw codestreams,
// JP2 encoding, and header queries for image objects.

#include <cstdint>

namespace TQ {

class IStream;

namespace Filters {

struct Jpeg2000Info {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t Components = 0;
};

struct Jpeg2000EncodeParams {
  // Below 100: one quality layer at compression rate (100 - Quality) / 4; 100 and above:
  // lossless.
  int32_t Quality = 0;
  // One grey component from the first byte of each pixel; otherwise RGB from the first three.
  bool Gray = false;
  // Four components C, M, Y, K (unless Gray).
  bool Cmyk = false;
  int32_t Components = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};

class Jpeg2000Codec {
 public:
  // Decodes a JP2 file or a raw codestream into rows of interleaved samples, one pixel per
  // position of the image's reference grid: components stored at a coarser spacing
  // (subsampled) repeat their samples, and components of fewer bits than the largest precision
  // are scaled to it. That precision is the output's: 1, 2 and 4 bits packed from the high bit,
  // 8-bit bytes, 16-bit big-endian; each row padded to a whole byte; any other precision gives
  // no output. A JP2 file's own palette is applied, unless `keepIndices` (the image dictionary
  // gives an indexed colour space, which maps the indices itself). The header bounds the image,
  // with the image dictionary's `knownWidth` × `knownHeight` (0: not known): more pixels than
  // the pixel limit, or output or library samples (4 bytes each) beyond the decode limit, raise
  // ErrorOutOfMemory before decoding. Unknown signatures, damaged headers and decoding failures
  // raise ErrorInvalidFormat. A `reduce` above 0 asks for 1 / 2^reduce of the resolution (each
  // way, rounded up; at most 2^5): the codestream's coarser levels alone are decoded, as far as
  // it has them, its image origin lies on the coarser grid and no palette is applied. The
  // answer is the reduction made (0 for the whole image).
  static uint32_t Decode(IStream* in, IStream* out, int32_t knownWidth, int32_t knownHeight,
                         bool keepIndices = false, uint32_t reduce = 0);

  // Encodes Width × Height pixels of Components bytes (exactly that many bytes in `in`, else
  // ErrorInvalidFormat) as a JP2 file that replaces the contents of `out`. Impossible
  // parameters raise ErrorInvalidParam; an encoder failure raises ErrorLibrary.
  static void Encode(IStream* in, IStream* out, const Jpeg2000EncodeParams& params);

  // Reads the header. True when the colour space is unspecified, sRGB, grey or CMYK.
  static bool GetInfo(IStream* in, Jpeg2000Info& info);
};

}  // namespace Filters
}  // namespace TQ
