#pragma once
// The decoding steps that image XObjects and inline images share: sizes checked against the
// pixel budget, Decode arrays, grey maps, the reduction of samples to 8 bits and the
// conversion of non-device colour spaces to RGB.

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/memory_stream.h"

namespace TQ {
namespace PDF {

class ICSTransformer;
struct InlineImageInfo;

// The samples of an image being decoded: rows of `width` pixels of `components` samples of
// `bits` bits, each row starting on a byte, in one block of memory.
struct ImageSamples {
  ISmartPtr<CMemoryStream> data;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t components = 0;
  uint32_t bits = 0;

  uint64_t RowBytes() const { return (uint64_t{components} * bits * width + 7) / 8; }
  uint64_t Size() const { return RowBytes() * height; }
  uint8_t* Bytes();
};

// Raises ErrorInvalidFormat for a zero size and ErrorOutOfMemory for more pixels than the
// process-wide pixel budget.
void CheckImagePixels(uint32_t width, uint32_t height);

// The same for an image mask, which stays one bit a pixel until it is drawn at device size: it
// counts by its bytes.
void CheckImageMaskBytes(uint32_t width, uint32_t height);

// Reads `source` into samples of the given shape: exactly Size() bytes, a short source padded
// with zero bytes. The size is checked before anything is allocated (ErrorOutOfMemory beyond
// the decode limit).
void ReadImageSamples(IStream* source, ImageSamples& samples);

// Samples of fewer than 8 bits become bytes v × 255 / (2^bits − 1).
void WidenSamples(ImageSamples& samples);

// The grey level of each of the 2^bits sample values: through the pair of a two-number Decode
// array, else linear; levels are clamped to 0..255.
void BuildGrayMap(uint32_t bits, const tq_array<float>& decode, uint8_t* map);

// Maps the samples through the Decode pairs in place; pairs beyond the array are (0, 1).
// Indexed samples map to indices (rounded, clamped to the highest index `maxIndex`).
void ApplyDecodeArray(ImageSamples& samples, const tq_array<float>& decode, bool indexed, uint32_t maxIndex);

// Lab samples (three components) through their Decode pairs into the colour library's 8-bit
// Lab: L × 255 / 100, a + 128 and b + 128. Missing pairs are L 0 to 100 and a and b over
// `range` (amin, amax, bmin, bmax), which also bounds a and b. The samples become 8-bit.
void ApplyLabDecode(ImageSamples& samples, const tq_array<float>& decode, const float range[4]);

// 16-bit samples become their high bytes; the transformer's spaces that are not device
// spaces (and CMYK with `convertCMYK`) become 8-bit R, G, B through the transformer.
void NormalizeImageSamples(ImageSamples& samples, ICSTransformer* transformer, int32_t intent,
                           bool convertCMYK);

// Whether the transformer's family is turned into R, G, B while decoding.
bool IsConvertedFamily(int32_t family);

// An inline image's samples as 32-bit pixels (blue, green, red, alpha) into `out`, never past
// `outSize` bytes. Colour spaces other than the device grey and RGB come from
// `colorSpaceByName`. `maskColour` (B, G, R, A), when given, is painted with the grey samples
// as coverage. Format 0x118 without a mask colour writes one inverted grey byte per pixel.
using ColorSpaceLookup = std::function<ISmartPtr<ICSTransformer>(std::string_view name)>;
void DecodeImageRecord(const InlineImageInfo& info, uint8_t* out, uint64_t outSize, uint32_t format,
                       const ColorSpaceLookup& colorSpaceByName, const uint32_t* maskColour);

}  // namespace PDF
}  // namespace TQ
