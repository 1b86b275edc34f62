#pragma once
// Pictures the host writes as PNG files: 8-bit RGB rows.

#include <cstdint>
#include <cstdio>

namespace TQ {
namespace Sample {

// `rgb` holds height rows of width × 3 bytes; false when libpng fails.
bool WriteRgbPng(std::FILE* file, const uint8_t* rgb, uint32_t width, uint32_t height);

}  // namespace Sample
}  // namespace TQ
