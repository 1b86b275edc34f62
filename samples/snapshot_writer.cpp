/*
 * Writes the top-left part of a surface snapshot to a file, picking PNG or binary PPM from the end
 * of the path. The entry point clamps the size and opens and closes the file, while the two format
 * writers share one row converter that reorders the channels and drops alpha.
 */
#include "samples/snapshot_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "samples/png_writer.h"

namespace TQ::Sample {

namespace {

bool EndsWith(const char* text, const char* tail) {
  const size_t n = std::strlen(text), m = std::strlen(tail);
  // The length test comes first, since text + n - m would point before the string when the tail is
  // longer. The match is case-sensitive, so "a.PNG" becomes a PPM.
  return n >= m && std::strcmp(text + n - m, tail) == 0;
}

// One row of the picture's pixels (premultiplied B, G, R, A over the page background the viewer
// paints, so alpha is full where it drew) as R, G, B.
void RgbRow(const Platform::Xaml::CSurfaceSnapshot& picture, uint32_t y, uint32_t width, uint8_t* rgb) {
  // Rows start a stride apart, which may exceed width * 4; size_t keeps the product from wrapping
  // at 32 bits.
  const uint8_t* src = picture.pixels.data() + size_t{y} * picture.stride;
  for (uint32_t x = 0; x < width; ++x) {
    rgb[x * 3] = src[x * 4 + 2];
    rgb[x * 3 + 1] = src[x * 4 + 1];
    rgb[x * 3 + 2] = src[x * 4];
  }
}

// P6, a row at a time.
bool WritePpm(std::FILE* file, const Platform::Xaml::CSurfaceSnapshot& picture, uint32_t width,
              uint32_t height) {
  std::fprintf(file, "P6\n%u %u\n255\n", width, height);
  std::vector<uint8_t> row(size_t{width} * 3);
  for (uint32_t y = 0; y < height; ++y) {
    RgbRow(picture, y, width, row.data());
    if (std::fwrite(row.data(), 1, row.size(), file) != row.size()) return false;
  }
  return true;
}

bool WritePng(std::FILE* file, const Platform::Xaml::CSurfaceSnapshot& picture, uint32_t width,
              uint32_t height) {
  std::vector<uint8_t> rgb(size_t{width} * height * 3);
  for (uint32_t y = 0; y < height; ++y) RgbRow(picture, y, width, rgb.data() + size_t{y} * width * 3);
  return WriteRgbPng(file, rgb.data(), width, height);
}

}  // namespace

bool WriteSnapshotPicture(const char* path, const Platform::Xaml::CSurfaceSnapshot& picture, uint32_t width,
                          uint32_t height) {
  width = std::min<uint32_t>(width, static_cast<uint32_t>(picture.width));
  height = std::min<uint32_t>(height, static_cast<uint32_t>(picture.height));
  if (width == 0 || height == 0) return false;
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  const bool written = EndsWith(path, ".png") ? WritePng(file, picture, width, height)
                                              : WritePpm(file, picture, width, height);
  // fclose runs whatever the writer returned, and its own failure, such as a last flush that
  // fails, also makes the result false.
  return std::fclose(file) == 0 && written;
}

}  // namespace TQ::Sample
