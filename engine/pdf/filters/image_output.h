#pragma once
// The checks and the sizing that the image filters apply to an image before they decode it.
// Codec headers come from the file: their sizes bound what is decoded, together with the image
// dictionary's (when the caller passed its Width and Height), the decode limit and the pixel
// limit. A header whose size differs from the dictionary's is no error: the header decides what
// is decoded, and the image layer pads or crops it to the dictionary's size.

#include <cstdint>
#include <initializer_list>

namespace TQ {

class IStream;

namespace Filters {

// Raises ErrorOutOfMemory when the image has more pixels than the pixel limit or
// `outputBytes` passes the decode limit. The image counts as the larger of the header's
// `width` × `height` and the image dictionary's `knownWidth` × `knownHeight` (either one 0 or
// less: not known), which is what it takes once it is padded to the dictionary's size.
void CheckImageSize(uint64_t width, uint64_t height, uint64_t outputBytes, int32_t knownWidth,
                    int32_t knownHeight);

// The image dictionary's BitsPerComponent as the caller passed it (0 or less: not known) must be
// one of `valid`, else ErrorInvalidFormat: a decoder's samples read at another depth are noise.
void CheckBitsPerComponent(int32_t bits, std::initializer_list<int32_t> valid);

// Bytes of one row of `width` pixels with `samples` samples of `bits` bits each, padded to a
// whole byte; ErrorOutOfMemory when that does not fit 64 bits.
uint64_t ImageRowBytes(uint64_t width, uint64_t samples, uint64_t bits);

// Grows `out` to hold `bytes` more bytes from its position, so that the image that follows is
// written without the stream growing step by step.
void ReserveImageOutput(IStream* out, uint64_t bytes);

// After a failure: cuts `out` back to what was written, so that reserved bytes never look
// like decoded data.
void TrimImageOutput(IStream* out) noexcept;

}  // namespace Filters
}  // namespace TQ
