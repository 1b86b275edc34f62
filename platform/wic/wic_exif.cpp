/*
 * Walks the first TIFF directory of an Exif block through a bounds-checked reader, gathering two
 * rationals and a unit, then converts them to dots per inch. The outputs are written only once
 * both values and the unit pass, so a false return leaves them untouched.
 */
#include "platform/wic/wic_exif.h"

#include <cmath>
#include <cstring>

namespace TQ::Platform::Wic {

namespace {

// The block's TIFF structure, every read checked against its end.
struct ExifReader {
  const uint8_t* tiff;
  size_t size;
  bool big;

  bool U16(size_t at, uint32_t* v) const {
    // Testing `at > size` first keeps the subtraction from wrapping.
    if (at > size || size - at < 2) return false;
    *v = big ? uint32_t{tiff[at]} << 8 | tiff[at + 1] : uint32_t{tiff[at + 1]} << 8 | tiff[at];
    return true;
  }
  bool U32(size_t at, uint32_t* v) const {
    uint32_t a = 0, b = 0;
    if (!U16(at, &a) || !U16(at + 2, &b)) return false;
    *v = big ? a << 16 | b : b << 16 | a;
    return true;
  }
};

}  // namespace

bool ExifResolution(const uint8_t* data, size_t size, double* dpiX, double* dpiY) {
  if (!data || size < 6 + 8 || std::memcmp(data, "Exif\0\0", 6) != 0) return false;
  // Offsets in the block count from the TIFF header, just past the six identifier bytes.
  ExifReader r{data + 6, size - 6, false};
  if (std::memcmp(r.tiff, "MM\0*", 4) == 0) {
    r.big = true;
  } else if (std::memcmp(r.tiff, "II*\0", 4) != 0) {
    return false;
  }
  uint32_t ifd = 0, count = 0;
  if (!r.U32(4, &ifd) || !r.U16(ifd, &count)) return false;
  double resolution[2] = {0, 0};
  uint32_t unit = 2;  // inches unless the block says otherwise
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = size_t{ifd} + 2 + size_t{i} * 12;
    uint32_t tag = 0, type = 0, n = 0, value = 0;
    if (!r.U16(entry, &tag) || !r.U16(entry + 2, &type) || !r.U32(entry + 4, &n)) return false;
    if ((tag == 0x011A || tag == 0x011B) && type == 5 && n >= 1) {
      uint32_t offset = 0, numerator = 0, denominator = 0;
      if (!r.U32(entry + 8, &offset) || !r.U32(offset, &numerator) ||
          !r.U32(size_t{offset} + 4, &denominator))
        return false;
      // Tag 0x011B lands in slot 1; a zero denominator stores nothing, and a slot still 0 is
      // refused below.
      if (denominator != 0) resolution[tag - 0x011A] = double(numerator) / denominator;
    } else if (tag == 0x0128 && type == 3 && r.U16(entry + 8, &value)) {
      // A short fills the field's first two bytes: big-endian 00 03 00 00 gives 3.
      unit = value;
    }
  }
  if (unit != 2 && unit != 3) return false;
  // Per centimetre to per inch: 100 becomes 254.
  const double scale = unit == 3 ? 2.54 : 1.0;
  if (!(resolution[0] > 0) || !(resolution[1] > 0) || !std::isfinite(resolution[0]) ||
      !std::isfinite(resolution[1]))
    return false;
  *dpiX = resolution[0] * scale;
  *dpiY = resolution[1] * scale;
  return true;
}

}  // namespace TQ::Platform::Wic
