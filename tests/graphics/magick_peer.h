#pragma once
// ImageMagick as the peer of the raster tests: its built-in images and its results as raw pixels,
// and PSNR by its compare tool.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Testing {

struct MagickImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::string pixels;  // R, G, B, A (opaque), or one grey byte per pixel
  bool Ok() const { return width != 0 && height != 0; }
};

inline bool MagickAvailable() { return RunProgram({"compare", "-version"}).status == 0; }

// Runs convert with `args` (the input and the operations) and reads the result as R, G, B, A, or
// as one grey byte per pixel when `grey` is set.
inline MagickImage MagickRead(std::vector<std::string> args, bool grey = false) {
  MagickImage image;
  std::vector<std::string> command = {"convert"};
  command.insert(command.end(), args.begin(), args.end());
  command.insert(command.end(), {"-depth", "8", grey ? "pgm:-" : "ppm:-"});
  const ProgramResult data = RunProgram(command, false);
  unsigned width = 0, height = 0, top = 0;
  int header = 0;
  if (data.status != 0 ||
      std::sscanf(data.output.c_str(), grey ? "P5 %u %u %u%n" : "P6 %u %u %u%n", &width, &height, &top,
                  &header) != 3 ||
      top != 255)
    return {};
  const uint64_t channels = grey ? 1 : 3;
  const uint64_t count = uint64_t{width} * height;
  // One white-space byte ends the header.
  if (data.output.size() != header + 1 + count * channels) return {};
  const char* in = data.output.data() + header + 1;
  image.width = width;
  image.height = height;
  if (grey) {
    image.pixels.assign(in, count);
    return image;
  }
  image.pixels.resize(count * 4);
  for (uint64_t i = 0; i < count; ++i) {
    image.pixels[i * 4] = in[i * 3];
    image.pixels[i * 4 + 1] = in[i * 3 + 1];
    image.pixels[i * 4 + 2] = in[i * 3 + 2];
    image.pixels[i * 4 + 3] = static_cast<char>(255);
  }
  return image;
}

// The R, G, B of a rectangle of an R, G, B, A image as a binary PPM.
inline std::string PpmOf(const std::string& rgba, uint32_t width, uint32_t x0, uint32_t y0, uint32_t w,
                         uint32_t h) {
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (uint32_t y = y0; y < y0 + h; ++y)
    for (uint32_t x = x0; x < x0 + w; ++x) ppm.append(rgba, (uint64_t{y} * width + x) * 4, 3);
  return ppm;
}

// compare -metric PSNR of two PPM images; infinity when equal, NaN when compare did not run.
inline double MagickPsnr(const std::string& ppmA, const std::string& ppmB) {
  CTempFolder folder("tq-psnr");
  const ProgramResult result = RunProgram(
      {"compare", "-metric", "PSNR", folder.Write("a.ppm", ppmA), folder.Write("b.ppm", ppmB), "null:"});
  if (result.status != 0 && result.status != 1) return std::numeric_limits<double>::quiet_NaN();
  if (result.output.find("inf") != std::string::npos) return std::numeric_limits<double>::infinity();
  double psnr = 0;
  if (std::sscanf(result.output.c_str(), "%lf", &psnr) != 1) return std::numeric_limits<double>::quiet_NaN();
  return psnr;
}

}  // namespace TQ::Testing
