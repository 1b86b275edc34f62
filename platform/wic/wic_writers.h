#pragma once
// The imaging stand-in's file writers: BMP (our own), JPEG, PNG, TIFF, GIF and JPEG XR over the codec
// libraries. Each takes whole frames in one of the imaging formats and writes a complete file; a format
// the container cannot hold is converted first, as the platform's encoders do (CMYK becomes RGB outside
// JPEG and TIFF, colour frames become 256 palette colours in GIF, palettes become colours in JPEG).

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/wic/wic_bitmap.h"

namespace TQ::Platform::Wic {

enum class EncodeContainer : uint8_t { Bmp, Jpeg, Png, Tiff, Gif, JpegXR };

// Values of the "TiffCompressionMethod" option.
constexpr uint8_t kTiffCompressionDontCare = 0;
constexpr uint8_t kTiffCompressionCCITT4 = 3;
constexpr uint8_t kTiffCompressionZIP = 6;

struct EncodeFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  WICPixelFormatGUID format = GUID_WICPixelFormatDontCare;
  uint32_t stride = 0;
  const uint8_t* pixels = nullptr;
  // 0xAARRGGBB colours of an indexed or grey frame; empty when it has none.
  std::vector<uint32_t> palette;
  double dpiX = 96;
  double dpiY = 96;
  // "ImageQuality" (JPEG, JPEG XR) and "CompressionQuality" (TIFF), 0 to 1; negative when not given.
  float imageQuality = -1;
  float compressionQuality = -1;
  uint8_t tiffCompression = kTiffCompressionDontCare;
};

// Writes `frames` (at least one; only TIFF and GIF hold more than the first) as one file appended to
// `out`. E_INVALIDARG for a frame whose sizes, stride or buffer do not fit,
// WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT for a format no container conversion covers, E_OUTOFMEMORY past the
// size limits, E_FAIL when the codec library fails. Nothing is appended on failure.
HRESULT EncodeFrames(EncodeContainer container, const EncodeFrame* frames, uint32_t count,
                     std::vector<uint8_t>& out);

// A JPEG file written as its rows come, as EncodeFrames writes the whole frame: Start with the
// frame's header (its `pixels` are not read), Write every row in order, then Finish appends the
// file to `out`. A failure ends the file; the later calls then fail too.
class CJpegStream {
 public:
  CJpegStream();
  ~CJpegStream();
  CJpegStream(const CJpegStream&) = delete;
  CJpegStream& operator=(const CJpegStream&) = delete;

  HRESULT Start(const EncodeFrame& header);
  HRESULT Write(const uint8_t* rows, uint32_t stride, uint32_t count);
  HRESULT Finish(std::vector<uint8_t>& out);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// Up to 256 colours (0xFFRRGGBB) and one index a pixel for 8-bit R, G, B pixels (`channels` 3 or 4,
// alpha ignored), `stride` bytes a row. Stands in for the engine's quantizer until it lands: a fixed
// 6 × 7 × 6 colour cube with error diffusion.
void ReduceToPalette(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                     uint32_t channels, bool bgr, std::vector<uint32_t>& palette,
                     std::vector<uint8_t>& indices);

}  // namespace TQ::Platform::Wic
