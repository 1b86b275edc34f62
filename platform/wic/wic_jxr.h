#pragma once
// Reading JPEG XR files over libjxr (wic_jxr_codec.cpp). The library's headers clash with the
// stand-in's, so this header names neither: formats travel as the plain codes below.

#include <cstddef>
#include <cstdint>

namespace TQ::Platform::Wic {

// The pixel formats a JPEG XR image is handed out in: those its file holds that the imaging
// formats share, and 8-bit sRGB for half and floating-point grey, RGB and RGBA samples (linear
// light). Every other one (fixed-point samples, RGBE, packed 16- and 32-bit colour, n-channel and
// YCC data) is refused, and so is alpha interleaved with the colour (the library loses memory on
// it; alpha in a plane of its own is read).
enum class JpegXRFormat : uint8_t {
  BlackWhite,
  Gray8,
  Gray16,
  BGR24,
  RGB24,
  BGR32,
  BGRA32,
  PBGRA32,
  RGBA32,
  RGB48,
  RGBA64,
  CMYK32,
  CMYK64,
};

struct JpegXRImage {
  uint32_t width = 0;
  uint32_t height = 0;
  JpegXRFormat format = JpegXRFormat::Gray8;
  double dpiX = 96;
  double dpiY = 96;
};

// Reads the images of a file (at most `maxImages`): 0 read, 1 not an image the library reads or
// one of a refused format, 2 out of memory. `images` receives as many as there are.
int ReadJpegXRImages(const uint8_t* data, size_t size, uint32_t maxImages, JpegXRImage* images,
                     uint32_t* count);
// Decodes image `index` into `height` rows of `stride` bytes (its size as read): 0 done, 1 failed,
// 2 out of memory. The library runs in a child process: its faults on hostile data are failures.
int DecodeJpegXRImage(const uint8_t* data, size_t size, uint32_t index, uint8_t* pixels, uint32_t stride,
                      uint32_t height);

}  // namespace TQ::Platform::Wic
