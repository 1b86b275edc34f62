#pragma once
// The 8-bit luminance of an engine bitmap, in the form the barcode reader scans.

#include <cstdint>
#include <vector>

#include "engine/graphics/bitmaps/bitmap_data.h"

namespace TQ {
namespace Barcode {

class CLuminanceSource {
 public:
  // Keeps a reference to `bitmap` while it lives. No bitmap raises ErrorInvalidParam; an indexed
  // bitmap without palette ErrorInvalidUse.
  explicit CLuminanceSource(Graphics::IBitmapData* bitmap);

  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  // Row y, width bytes.
  const uint8_t* GetRow(uint32_t y) const { return m_matrix.data() + size_t{y} * m_width; }
  // Every row, one after another.
  const std::vector<uint8_t>& GetMatrix() const { return m_matrix; }

 private:
  ISmartPtr<Graphics::IBitmapData> m_bitmap;
  uint32_t m_width;
  uint32_t m_height;
  std::vector<uint8_t> m_matrix;
};

}  // namespace Barcode
}  // namespace TQ
