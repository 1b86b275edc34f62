/*
 * Converts a bitmap into one byte of brightness per pixel, rows packed without gaps, when the
 * source object is constructed. Grey and indexed formats go through a table of levels built once
 * by IndexLevels; other formats are read as BGRA row by row and weighted by Luminance.
 */
#include "engine/media/barcode/luminance_source.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/packed_samples.h"
#include "engine/media/barcode/barcode.h"

namespace TQ {
namespace Barcode {

namespace {

// The weights add up to 1024, so the shift by 10 keeps white at 255; pure green gives 149.
uint8_t Luminance(uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<uint8_t>((306 * red + 601 * green + 117 * blue) >> 10);
}

// The grey level of each palette index of a grey or indexed bitmap of `bits` per pixel; false
// when the format is neither.
bool IndexLevels(Graphics::IBitmapData* bitmap, uint32_t& bits, uint8_t levels[256]) {
  const uint32_t format = bitmap->GetFormat();
  // The low four bits give the sample size, the next four must be 1, and the rest is the model:
  // 0x218 is an indexed format of 8 bits.
  const uint32_t model = format & ~0xFFu;
  bits = format & 0xF;
  if (((format >> 4) & 0xF) != 1 || (model != 0x100 && model != 0x200)) return false;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return false;
  const uint32_t entries = 1u << bits;
  Graphics::IPaletteData* palette = bitmap->GetPalette();
  const uint8_t* data = palette ? palette->GetData() : nullptr;
  const uint32_t count = data ? palette->GetCount() : 0;
  const uint32_t kind = palette ? palette->GetKind() : 0;
  if (count == 0 || (kind != Graphics::BitmapGray8 && kind != Graphics::BitmapBGRA)) {
    // Indices mean nothing without their palette; grey samples are levels of their own.
    if (model == 0x200) ThrowEngineError(ErrorInvalidUse);
    // Spreads the samples evenly over 0 to 255: two bits give 0, 85, 170 and 255.
    for (uint32_t i = 0; i < entries; ++i) levels[i] = static_cast<uint8_t>(i * 255 / (entries - 1));
    return true;
  }
  // An index past the palette takes its last entry.
  for (uint32_t i = 0; i < entries; ++i) {
    // `count` is at least 1 here, so the subtraction cannot wrap.
    const uint32_t e = std::min(i, count - 1);
    levels[i] =
        kind == Graphics::BitmapGray8 ? data[e] : Luminance(data[e * 4 + 2], data[e * 4 + 1], data[e * 4]);
  }
  return true;
}

}  // namespace

CLuminanceSource::CLuminanceSource(Graphics::IBitmapData* bitmap) : m_bitmap(bitmap) {
  if (!bitmap) ThrowEngineError(ErrorInvalidParam);
  m_width = bitmap->GetWidth();
  m_height = bitmap->GetHeight();
  const uint64_t area = uint64_t{m_width} * m_height;
  // Leaves the matrix empty; callers have to check the sizes before scanning.
  if (area == 0) return;
  if (area > kMaxBitmapPixels) ThrowEngineError(ErrorInvalidUse);
  m_matrix.resize(area);
  uint32_t bits = 0;
  uint8_t levels[256];
  if (IndexLevels(bitmap, bits, levels)) {
    for (uint32_t y = 0; y < m_height; ++y) {
      const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
      if (!row) ThrowEngineError(ErrorInvalidUse);
      uint8_t* out = m_matrix.data() + size_t{y} * m_width;
      for (uint32_t x = 0; x < m_width; ++x) out[x] = levels[Graphics::PackedSample(row, x, bits)];
    }
    bitmap->GetRow(-1);
    return;
  }
  // Holds one row at a time; the fourth byte of each pixel is not used.
  std::vector<uint8_t> bgra(size_t{m_width} * 4);
  for (uint32_t y = 0; y < m_height; ++y) {
    bitmap->ReadBGRA(0, y, m_width, 1, bgra.data(), nullptr);
    uint8_t* out = m_matrix.data() + size_t{y} * m_width;
    for (uint32_t x = 0; x < m_width; ++x) out[x] = Luminance(bgra[x * 4 + 2], bgra[x * 4 + 1], bgra[x * 4]);
  }
}

}  // namespace Barcode
}  // namespace TQ
