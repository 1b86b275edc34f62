#pragma once
// The checks and the sizing that the image filters apply to an image before they decode it.
// Codec headers come from the file: their sizes are trusted only after they agree with the
// image dictionary (when the caller passed its Width and Height) and with the decode limit.

#include <cstdint>

namespace TQ {

class IStream;

namespace Filters {

// Raises ErrorInvalidFormat when the header's width × height is more pixels than the image
// dictionary's `knownWidth` × `knownHeight` (either one 0 or less: not known, no check), and
// ErrorOutOfMemory when `outputBytes` passes the decode limit.
void CheckImageSize(uint64_t width, uint64_t height, uint64_t outputBytes, int32_t knownWidth,
                    int32_t knownHeight);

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
