/*
 * Keeps 64-bit size arithmetic from wrapping while images are measured against limits, and sizes
 * the output stream around a decode. The JPEG decoder takes its row bytes first, checks the total,
 * then reserves output, and trims it if decoding fails after that.
 */
#include "engine/pdf/filters/image_output.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {
namespace Filters {

namespace {

uint64_t Pixels(uint64_t width, uint64_t height) {
  uint64_t pixels = 0;
  // Saturates, so an overflowing product fails the limit comparison instead of wrapping to a small
  // count.
  return __builtin_mul_overflow(width, height, &pixels) ? UINT64_MAX : pixels;
}

}  // namespace

void CheckImageSize(uint64_t width, uint64_t height, uint64_t outputBytes, int32_t knownWidth,
                    int32_t knownHeight) {
  uint64_t pixels = Pixels(width, height);
  if (knownWidth > 0 && knownHeight > 0) {
    pixels = std::max(pixels, Pixels(uint32_t(knownWidth), uint32_t(knownHeight)));
  }
  if (pixels > GetPixelLimit() || outputBytes > GetDecodeLimit()) ThrowEngineError(ErrorOutOfMemory);
}

void CheckBitsPerComponent(int32_t bits, std::initializer_list<int32_t> valid) {
  if (bits <= 0) return;
  if (std::find(valid.begin(), valid.end(), bits) == valid.end()) ThrowEngineError(ErrorInvalidFormat);
}

uint64_t ImageRowBytes(uint64_t width, uint64_t samples, uint64_t bits) {
  uint64_t perPixel = 0;
  uint64_t rowBits = 0;
  // The last test leaves room for the rounding below: 10 pixels of 1 sample at 1 bit give (10 + 7)
  // / 8 = 2 bytes.
  if (__builtin_mul_overflow(samples, bits, &perPixel) || __builtin_mul_overflow(width, perPixel, &rowBits) ||
      rowBits > UINT64_MAX - 7) {
    ThrowEngineError(ErrorOutOfMemory);
  }
  return (rowBits + 7) / 8;
}

void ReserveImageOutput(IStream* out, uint64_t bytes) {
  const uint64_t position = out->GetPosition();
  if (bytes > UINT64_MAX - position) ThrowEngineError(ErrorOutOfMemory);
  // Only grows: a stream already long enough keeps its size.
  if (position + bytes > out->GetSize()) out->SetSize(position + bytes);
}

void TrimImageOutput(IStream* out) noexcept {
  try {
    // The position must still stand at the end of the last write, since everything past it is
    // dropped.
    out->SetSize(out->GetPosition());
  } catch (...) {
    // The stream keeps its size; the failure that got us here is the one to report.
  }
}

}  // namespace Filters
}  // namespace TQ
