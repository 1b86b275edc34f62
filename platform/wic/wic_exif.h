#pragma once
// The resolution an Exif block (the payload of a JPEG APP1 marker) gives its image.

#include <cstddef>
#include <cstdint>

namespace TQ::Platform::Wic {

// Dots per inch from the first directory's XResolution, YResolution and ResolutionUnit (inches
// unless it says centimetres); false when the block is not Exif, is damaged, or gives no positive
// resolution in a unit.
bool ExifResolution(const uint8_t* data, size_t size, double* dpiX, double* dpiY);

}  // namespace TQ::Platform::Wic
