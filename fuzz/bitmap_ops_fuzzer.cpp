// Builds a bitmap of any format, size, palette and colour keys from the bytes and runs the
// operations renderers and the image code call on it: reads, scaling, quarter turns, crops and
// masks of any size. An engine error is an acceptable answer; a crash, hang, sanitizer report or
// runaway allocation is not.
//   byte 0: format (index into the formats in use)     bytes 1-2: width, height (1..64)
//   byte 3: flags (1 palette, 2 colour key, 4 key ranges, 8 inverted)
//   byte 4: palette kind and count                      bytes 5-8: colour key
//   bytes 9-10: filter kind, scale factor               bytes 11-14: crop rectangle
//   bytes 15-16: mask width and height (1..64)          then the palette, the pixels and the mask
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"

using namespace TQ;
using namespace TQ::Graphics;

namespace {

constexpr uint32_t kFormats[] = {BitmapGray1,    BitmapGray2,    BitmapGray4,    BitmapGray8, BitmapIndexed1,
                                 BitmapIndexed2, BitmapIndexed4, BitmapIndexed8, BitmapRGB,   BitmapRGBA,
                                 BitmapBGR,      BitmapBGRA,     BitmapCMYK};

class CReader {
 public:
  CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  // The next n bytes, zeros past the end.
  std::string Bytes(uint64_t n) {
    std::string out(n, '\0');
    const uint64_t have = std::min<uint64_t>(n, m_size - m_at);
    if (have) std::memcpy(out.data(), m_data + m_at, have);
    m_at += have;
    return out;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

ISmartPtr<CStreamBitmap> Make(uint32_t width, uint32_t height, uint32_t format, const std::string& pixels) {
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  rows->Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
  return MakeRef<CStreamBitmap>(rows.Get(), width, height, format);
}

template <class F>
void Try(F&& action) {
  try {
    action();
  } catch (const CException&) {
  }
}

void Read(IBitmapDataEx* bitmap) {
  const uint32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
  std::vector<uint8_t> out(uint64_t{width} * height * 4);
  Try([&] { bitmap->ReadBGRA(0, 0, width, height, out.data(), nullptr); });
  Try([&] { bitmap->ReadGray(0, 0, width, height, out.data(), 1); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CReader in(data, size);
  const uint32_t format = kFormats[in.Byte() % std::size(kFormats)];
  const uint32_t width = 1 + in.Byte() % 64, height = 1 + in.Byte() % 64;
  const uint8_t flags = in.Byte();
  const uint8_t paletteByte = in.Byte();
  uint32_t key = 0;
  for (int i = 0; i < 4; ++i) key = key << 8 | in.Byte();
  const int32_t filterKind = in.Byte() % 11;
  const double factor = (1 + in.Byte()) / 64.0;
  uint8_t crop[4];
  for (uint8_t& c : crop) c = in.Byte();
  const uint32_t maskWidth = 1 + in.Byte() % 64, maskHeight = 1 + in.Byte() % 64;

  static constexpr uint32_t kKinds[] = {280, 2120, 32840};
  const uint32_t kind = kKinds[paletteByte % 3];
  const uint32_t count = 2 + (paletteByte >> 2) % 255;
  const std::string entries = flags & 1 ? in.Bytes(uint64_t{count} * (kind == 280 ? 1 : 4)) : std::string();
  ISmartPtr<CStreamBitmap> bitmap =
      Make(width, height, format, in.Bytes(CStreamBitmap::RowSize(format, width) * height));
  // Counts and kinds the palette refuses leave the bitmap without one.
  if (flags & 1)
    Try([&] { bitmap->SetPalette(kind, count, reinterpret_cast<const uint8_t*>(entries.data())); });
  if (flags & 2) bitmap->SetColorKey(key);
  if (flags & 4) {
    tq_array<uint8_t> ranges;
    const std::string bytes = in.Bytes(2 * ((format & 0xF0) >> 4));
    for (char c : bytes) ranges.Append(static_cast<uint8_t>(c));
    bitmap->SetColorKeyRanges(ranges);
  }
  bitmap->SetInverted(flags & 8);

  Read(bitmap.Get());
  Try([&] {
    if (ISmartPtr<IBitmapDataEx> scaled = bitmap->Scale(filterKind, factor)) Read(scaled.Get());
  });
  for (int32_t angle : {90, 180, 270}) Try([&] { Read(bitmap->Rotate(angle).Get()); });
  Try([&] { Read(bitmap->Crop(crop[0] % width, crop[1] % height, crop[2] % 65, crop[3] % 65).Get()); });
  Try([&] { Read(bitmap->CropRect(tq_rect(crop[0] - 8.5, crop[1] / 3.0, crop[2], crop[3])).Get()); });
  Try([&] { Read(bitmap->ConvertTo(BitmapRGB).Get()); });

  static constexpr uint32_t kMaskFormats[] = {BitmapGray1, BitmapGray2, BitmapGray4, BitmapGray8};
  const uint32_t maskFormat = kMaskFormats[flags >> 4 & 3];
  ISmartPtr<CStreamBitmap> mask = Make(maskWidth, maskHeight, maskFormat,
                                       in.Bytes(CStreamBitmap::RowSize(maskFormat, maskWidth) * maskHeight));
  mask->SetInverted(flags & 0x40);
  Try([&] { Read(bitmap->CombineWithMask(mask.Get(), filterKind).Get()); });
  Try([&] { Read(bitmap->ApplySoftMask(mask.Get()).Get()); });
  return 0;
}
