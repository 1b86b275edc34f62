#pragma once
// The RGB pixels of a rendered page and their distance from another rendering, for the tests
// that compare what pages draw.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/graphics/bitmaps/bitmap_data.h"

namespace TQ::Testing {

struct Pixels {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// Empty for a bitmap that is not 8-bit RGB.
inline Pixels PixelsOf(Graphics::IBitmapDataEx* bitmap) {
  Pixels pixels;
  pixels.width = bitmap->GetWidth();
  pixels.height = bitmap->GetHeight();
  if (bitmap->GetFormat() != Graphics::BitmapRGB) return pixels;
  for (uint32_t y = 0; y < pixels.height; ++y) {
    const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
    pixels.rgb.insert(pixels.rgb.end(), row, row + size_t{pixels.width} * 3);
  }
  bitmap->GetRow(-1);
  return pixels;
}

// A binary PPM of 8-bit samples, as mutool and pdftoppm write them; empty for anything else.
inline Pixels ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  Pixels pixels;
  in >> magic >> pixels.width >> pixels.height >> maximum;
  in.get();
  if (magic != "P6" || maximum != 255) return {};
  pixels.rgb.resize(size_t{pixels.width} * pixels.height * 3);
  in.read(reinterpret_cast<char*>(pixels.rgb.data()), static_cast<std::streamsize>(pixels.rgb.size()));
  return in ? pixels : Pixels{};
}

// 0 for pixels of different sizes or none; infinity for equal pixels.
inline double Psnr(const Pixels& a, const Pixels& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = static_cast<double>(a.rgb[i]) - static_cast<double>(b.rgb[i]);
    sum += d * d;
  }
  if (sum == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.rgb.size())));
}

}  // namespace TQ::Testing
