#include "engine/graphics/bitmaps/stream_bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/graphics/bitmaps/packed_samples.h"
#include "engine/graphics/bitmaps/rgb_helper.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/graphics/quantizer/color_quantizer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {
namespace Graphics {

namespace {

// Resize sets the room only; the count follows here.
void SetLength(tq_array<uint8_t>& array, uint64_t n) {
  if (n > std::numeric_limits<uint32_t>::max()) ThrowEngineError(ErrorOutOfMemory);
  array.Resize(static_cast<uint32_t>(n), false);
  array.SetCount(static_cast<uint32_t>(n));
}

}  // namespace

CStreamBitmap::CStreamBitmap(IStream* stream, uint32_t width, uint32_t height, uint32_t format)
    : m_stream(stream),
      m_width(width),
      m_height(height),
      m_format(format),
      m_rowSize(RowSize(format, width)) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
}

CStreamBitmap::~CStreamBitmap() {
  // A chain of thousands of frames is let go one frame at a time: each frame this bitmap alone
  // holds hands its own successor over before it goes, so no destructor recurses down the chain.
  ISmartPtr<IBitmapDataEx> next = std::move(m_next);
  while (next) {
    ISmartPtr<IBitmapDataEx> after;
    if (auto* bitmap = dynamic_cast<CStreamBitmap*>(next.Get())) {
      if (bitmap->AddRef() == 2) after = std::move(bitmap->m_next);
      bitmap->Release();
    }
    next = std::move(after);
  }
}

void CStreamBitmap::SetNextFrame(IBitmapDataEx* next) {
  for (ISmartPtr<IBitmapDataEx> frame(next); frame; frame = frame->GetNextFrame()) {
    if (frame.Get() == this) ThrowEngineError(ErrorInvalidParam);
  }
  m_next.Assign(next);
}

uint64_t CStreamBitmap::RowSize(uint32_t format, uint32_t width) {
  const uint64_t bits = uint64_t{format & 0xF} * ((format & 0xF0) >> 4);
  return (bits * width + 7) / 8;
}

void CStreamBitmap::SetResolution(double dpi) {
  if (dpi > 20) m_resolution = dpi;
}

uint8_t* CStreamBitmap::GetBuffer() {
  uint64_t available = 0;
  uint8_t* pixels = m_stream->GetBuffer(available, 0);
  // A buffer that ends before the last row would hand out rows that are not there.
  if (!pixels || available < m_rowSize * m_height) return nullptr;
  return pixels;
}

uint64_t CStreamBitmap::RowOffset(uint64_t y) {
  if (y >= m_height) ThrowEngineError(ErrorInvalidParam);
  if (m_width == 0 || m_rowSize == 0) ThrowEngineError(ErrorInvalidUse);
  // Below 2^32 rows of at most 2^32 x 225 bits each: the product stays in 64 bits.
  return y * m_rowSize;
}

uint8_t* CStreamBitmap::GetRow(int32_t y) {
  if (y == -1) {
    m_row.Clear();
    return nullptr;
  }
  if (y < 0) ThrowEngineError(ErrorInvalidParam);
  const uint64_t offset = RowOffset(static_cast<uint64_t>(y));
  uint64_t available = 0;
  if (uint8_t* pixels = m_stream->GetBuffer(available, offset); pixels && available >= m_rowSize)
    return pixels;
  // A row the stream cannot read in one call is not a row this bitmap can hand out.
  if (m_rowSize > std::numeric_limits<uint32_t>::max()) ThrowEngineError(ErrorInvalidUse);
  const auto size = static_cast<uint32_t>(m_rowSize);
  if (m_row.Count() != size) SetLength(m_row, size);
  m_stream->Seek(offset, SeekFromStart);
  if (m_stream->Read(m_row.Data(), size) != size) ThrowEngineError(ErrorInvalidUse);
  return m_row.Data();
}

int32_t CStreamBitmap::PutRow(uint32_t y) {
  const uint64_t offset = RowOffset(y);
  uint64_t available = 0;
  if (uint8_t* pixels = m_stream->GetBuffer(available, offset); pixels && available >= m_rowSize) return 0;
  if (m_row.Count() != m_rowSize) ThrowEngineError(ErrorInvalidUse);
  m_stream->Seek(offset, SeekFromStart);
  if (m_stream->Write(m_row.Data(), m_row.Count()) != m_row.Count()) ThrowEngineError(ErrorInvalidUse);
  return 1;
}

void CStreamBitmap::Save(IStream* stream, int32_t containerKind, int32_t quality) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  OS::CSystemTools::Instance()->GetWICLibrary()->EncodeBitmap(this, stream, containerKind, quality);
}

void CStreamBitmap::SetColorConverter(CRGBHelper* converter) {
  m_converter = ISmartPtr<CRGBHelper>::Adopt(converter);
}

void CStreamBitmap::ConvertCMYKRow(const uint8_t* source, uint8_t* target, uint32_t count, bool toCmyk,
                                   uint64_t imagePixels) {
  ISmartPtr<CRGBHelper> other;
  ISmartPtr<CRGBHelper>& converter = toCmyk ? other : m_converter;
  if (!converter) CApp::Instance()->CreateRGBHelper(converter, toCmyk, nullptr, nullptr);
  if (!converter) ThrowEngineError(ErrorNotImplemented);
  converter->ConvertImagePixels(source, target, count, m_transformOption, imagePixels);
}

namespace {

bool IsGrey(uint32_t format) {
  return format >= BitmapGray1 && format <= BitmapGray8 && (format & 0xF0) == 0x10;
}
bool IsIndexed(uint32_t format) {
  return format >= BitmapIndexed1 && format <= BitmapIndexed8 && (format & 0xF0) == 0x10;
}
bool IsPacked(uint32_t format) {
  const uint32_t bits = format & 0xF;
  return (IsGrey(format) || IsIndexed(format)) && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}
bool IsKnown(uint32_t format) {
  switch (format) {
    case BitmapRGB:
    case BitmapRGBA:
    case BitmapBGR:
    case BitmapBGRA:
    case BitmapCMYK:
      return true;
    default:
      return IsPacked(format);
  }
}

uint32_t Components(uint32_t format) { return (format & 0xF0) >> 4; }

// Colour entries are 4 bytes, grey entries 1.
uint32_t EntrySize(uint32_t kind) { return kind == BitmapGray8 ? 1 : 4; }

void SwapFirstAndThird(const uint8_t* source, uint8_t* target, uint32_t count, uint32_t step) {
  for (uint32_t i = 0; i < count; ++i, source += step, target += step) {
    const uint8_t first = source[0];
    std::memcpy(target, source, step);
    target[0] = source[2];
    target[2] = first;
  }
}

// The larger of 8 MB and 64 KB per unit of the cache budget stays in memory.
uint32_t MemoryLimit() {
  const uint64_t budget = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 65536;
  return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(budget, 8u << 20), 0x7FFFFFFF));
}

}  // namespace

uint32_t CStreamBitmap::DecodedMemoryLimit() {
  const uint64_t budget = uint64_t{OS::CMemory::Instance().GetCacheBudget()} << 22;
  return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(budget, MemoryLimit()), 0x7FFFFFFF));
}

ISmartPtr<CStreamBitmap> CStreamBitmap::CreateEmpty(uint32_t width, uint32_t height, uint32_t format,
                                                    uint32_t memoryLimit) {
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  stream->SetOption(memoryLimit ? memoryLimit : MemoryLimit());
  stream->SetSize(RowSize(format, width) * height);
  return MakeRef<CStreamBitmap>(stream.Get(), width, height, format);
}

void CStreamBitmap::CheckRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) const {
  if (uint64_t{x} + width > m_width || uint64_t{y} + height > m_height) ThrowEngineError(ErrorInvalidParam);
}

// ---- palette --------------------------------------------------------------------------------

uint32_t CStreamBitmap::PaletteEntries() const {
  if (m_paletteKind == 0) return 0;
  return m_palette.Count() / EntrySize(m_paletteKind);
}

bool CStreamBitmap::PaletteBGRA(uint32_t index, uint8_t bgra[4]) const {
  const uint32_t entries = PaletteEntries();
  if (entries == 0) return false;
  if (index >= entries) index = entries - 1;
  if (m_paletteKind == BitmapGray8) {
    bgra[0] = bgra[1] = bgra[2] = m_palette[index];
    bgra[3] = 255;
  } else {
    std::memcpy(bgra, m_palette.Data() + 4 * index, 4);
  }
  return true;
}

bool CStreamBitmap::PaletteGrey(uint32_t index, uint8_t& grey) const {
  uint8_t bgra[4];
  if (!PaletteBGRA(index, bgra)) return false;
  grey = m_paletteKind == BitmapGray8 ? bgra[0] : Luma(bgra[2], bgra[1], bgra[0]);
  return true;
}

uint8_t CStreamBitmap::GreyLevel(uint32_t sample) const {
  uint8_t grey;
  if (PaletteGrey(sample, grey)) return grey;
  const uint32_t bits = m_format & 0xF;
  return static_cast<uint8_t>(bits >= 8 ? sample : sample * 255 / ((1u << bits) - 1));
}

uint32_t CStreamBitmap::GetCount() {
  const tq_array<uint8_t>& shown = m_sourcePalette.Count() ? m_sourcePalette : m_palette;
  switch (m_paletteKind) {
    case BitmapGray8:
      return shown.Count();
    case BitmapBGRA:
    case BitmapCMYK:
      return shown.Count() / 4;
    default:
      return 0;
  }
}

const uint8_t* CStreamBitmap::GetData() {
  if (m_sourcePalette.Count()) return m_sourcePalette.Data();
  return m_palette.Count() ? m_palette.Data() : nullptr;
}

void CStreamBitmap::SetPalette(uint32_t kind, uint32_t count, const uint8_t* bytes) {
  if (count < 2 || count > 256) ThrowEngineError(ErrorInvalidParam);
  tq_array<uint8_t> palette;
  if (kind == BitmapGray8) {
    SetLength(palette, count);
    if (bytes) {
      std::memcpy(palette.Data(), bytes, count);
    } else {
      if (count != 2 && count != 4 && count != 16 && count != 256) ThrowEngineError(ErrorInvalidParam);
      for (uint32_t i = 0; i < count; ++i) palette[i] = static_cast<uint8_t>(i * 255 / (count - 1));
    }
  } else if (kind == BitmapBGRA || kind == BitmapCMYK) {
    if (!bytes) ThrowEngineError(ErrorInvalidParam);
    SetLength(palette, 4 * count);
    std::memcpy(palette.Data(), bytes, 4 * count);
  } else {
    ThrowEngineError(ErrorInvalidParam);
  }
  m_sourcePalette.Clear();
  if (kind == BitmapCMYK) {
    // Drawn as B, G, R, A; the C, M, Y, K entries stay as the palette's source form.
    tq_array<uint8_t> rgb;
    SetLength(rgb, 3 * count);
    ConvertCMYKRow(palette.Data(), rgb.Data(), count, false, count);
    m_sourcePalette = std::move(palette);
    SetLength(palette, 4 * count);
    for (uint32_t i = 0; i < count; ++i) {
      palette[4 * i] = rgb[3 * i + 2];
      palette[4 * i + 1] = rgb[3 * i + 1];
      palette[4 * i + 2] = rgb[3 * i];
      palette[4 * i + 3] = 255;
    }
  }
  m_palette = std::move(palette);
  m_paletteKind = kind;
}

void CStreamBitmap::GetPaletteArrays(tq_array<uint8_t>*& palette, tq_array<uint8_t>*& sourcePalette) {
  palette = &m_palette;
  sourcePalette = &m_sourcePalette;
}

// ---- colour keys ----------------------------------------------------------------------------

void CStreamBitmap::SetColorKey(uint32_t key) {
  m_keyed = true;
  m_key = key;
}

void CStreamBitmap::SetColorKeyRanges(const tq_array<uint8_t>& ranges) {
  if (ranges.Count() != 2 * Components(m_format)) return;
  m_keyRanges = ranges;
}

bool CStreamBitmap::GetColorKey(uint32_t& key) {
  key = m_key;
  return m_keyed;
}

const tq_array<uint8_t>* CStreamBitmap::GetColorKeyRanges() { return &m_keyRanges; }

bool CStreamBitmap::IsKeyed(const uint8_t* row, uint32_t x) const {
  const uint32_t bits = m_format & 0xF;
  const uint32_t components = Components(m_format);
  if (m_keyed) {
    uint32_t value;
    if (IsPacked(m_format)) {
      value = PackedSample(row, x, bits);
    } else {
      const uint8_t* p = row + uint64_t{x} * components;
      switch (m_format) {
        case BitmapRGB:
        case BitmapRGBA:
          value = 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
          break;
        case BitmapBGR:
        case BitmapBGRA:
          value = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
          break;
        case BitmapCMYK:
          value = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
          break;
        default:
          return false;
      }
    }
    return value == m_key;
  }
  if (m_keyRanges.Count() == 0 || m_keyRanges.Count() != 2 * components) return false;
  for (uint32_t i = 0; i < components; ++i) {
    uint32_t v;
    if (IsPacked(m_format)) {
      v = PackedSample(row, x, bits);
    } else {
      // Ranges follow the colour's own order: R, G, B also for B, G, R pixels.
      const uint32_t at = (m_format == BitmapBGR || m_format == BitmapBGRA) && i < 3 ? 2 - i : i;
      v = row[uint64_t{x} * components + at];
    }
    if (v < m_keyRanges[2 * i] || v > m_keyRanges[2 * i + 1]) return false;
  }
  return true;
}

// ---- reading --------------------------------------------------------------------------------

void CStreamBitmap::ReadRowBGRA(const uint8_t* row, uint32_t x, uint32_t width, uint8_t* out,
                                tq_array<uint8_t>& scratch, bool keys) {
  const uint32_t bits = m_format & 0xF;
  if (m_format == BitmapCMYK) {
    if (scratch.Count() < 3 * width) SetLength(scratch, uint64_t{3} * width);
    // Every row goes the way the whole image does, whichever rows are asked for.
    ConvertCMYKRow(row + uint64_t{x} * 4, scratch.Data(), width, false, uint64_t{m_width} * m_height);
  }
  const bool keyed = keys && (m_keyed || m_keyRanges.Count());
  if (IsPacked(m_format) && !keyed && uint64_t{width} * 4 >= (uint64_t{1} << bits)) {
    // Grey and palette samples take one of at most 256 values: each is looked up once a row.
    uint8_t table[256][4];
    const uint32_t values = 1u << bits;
    for (uint32_t v = 0; v < values; ++v) {
      if (IsGrey(m_format)) {
        table[v][0] = table[v][1] = table[v][2] = GreyLevel(v);
        table[v][3] = 255;
      } else if (!PaletteBGRA(v, table[v])) {
        table[v][0] = table[v][1] = table[v][2] = 0;
        table[v][3] = 255;
      }
    }
    for (uint32_t i = 0; i < width; ++i, out += 4) std::memcpy(out, table[PackedSample(row, x + i, bits)], 4);
    return;
  }
  if (!keyed && (m_format == BitmapRGB || m_format == BitmapBGR || m_format == BitmapBGRA)) {
    // Whole rows of the byte formats without a test per pixel.
    const uint8_t* p = row + uint64_t{x} * Components(m_format);
    if (m_format == BitmapBGRA) {
      std::memcpy(out, p, uint64_t{width} * 4);
    } else if (m_format == BitmapRGB) {
      for (uint32_t i = 0; i < width; ++i, p += 3, out += 4) out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
    } else {
      for (uint32_t i = 0; i < width; ++i, p += 3, out += 4) out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255;
    }
    return;
  }
  for (uint32_t i = 0; i < width; ++i, out += 4) {
    const uint32_t px = x + i;
    if (keyed && IsKeyed(row, px)) {
      std::memset(out, 0, 4);
      continue;
    }
    if (IsGrey(m_format)) {
      out[0] = out[1] = out[2] = GreyLevel(PackedSample(row, px, bits));
      out[3] = 255;
    } else if (IsIndexed(m_format)) {
      if (!PaletteBGRA(PackedSample(row, px, bits), out)) {
        out[0] = out[1] = out[2] = 0;
        out[3] = 255;
      }
    } else {
      const uint8_t* p = row + uint64_t{px} * Components(m_format);
      switch (m_format) {
        case BitmapRGB:
          out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
          break;
        case BitmapBGR:
          out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255;
          break;
        case BitmapRGBA:
          out[0] = MultiplyByAlpha(p[2], p[3]);
          out[1] = MultiplyByAlpha(p[1], p[3]);
          out[2] = MultiplyByAlpha(p[0], p[3]);
          out[3] = p[3];
          break;
        case BitmapBGRA:
          std::memcpy(out, p, 4);
          break;
        case BitmapCMYK:
          out[0] = scratch[3 * i + 2], out[1] = scratch[3 * i + 1], out[2] = scratch[3 * i], out[3] = 255;
          break;
        default:
          ThrowEngineError(ErrorNotImplemented);
      }
    }
  }
}

void CStreamBitmap::ReadBGRA(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out,
                             IBitmapDataEx* softMask) {
  CheckRect(x, y, width, height);
  if (width == 0 || height == 0) return;
  tq_array<uint8_t> scratch;
  tq_array<uint8_t> alpha;
  if (softMask) {
    if (softMask->GetWidth() != m_width || softMask->GetHeight() != m_height)
      ThrowEngineError(ErrorInvalidParam);
    SetLength(alpha, width);
  }
  for (uint32_t j = 0; j < height; ++j) {
    const uint8_t* row = GetRow(static_cast<int32_t>(y + j));
    uint8_t* line = out + uint64_t{j} * width * 4;
    if (!softMask) {
      ReadRowBGRA(row, x, width, line, scratch, true);
      continue;
    }
    // Colour keys give way to the mask.
    ReadRowBGRA(row, x, width, line, scratch, false);
    softMask->ReadGray(x, y + j, width, 1, alpha.Data(), 1);
    for (uint32_t i = 0; i < width; ++i) {
      const uint32_t a = alpha[i];
      for (int c = 0; c < 3; ++c) line[4 * i + c] = MultiplyByAlpha(line[4 * i + c], a);
      line[4 * i + 3] = static_cast<uint8_t>(a);
    }
  }
  GetRow(-1);
}

void CStreamBitmap::ReadGray(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out,
                             uint32_t step) {
  if (!IsGrey(m_format)) ThrowEngineError(ErrorInvalidUse);
  CheckRect(x, y, width, height);
  if (step == 0) step = 1;
  const uint32_t bits = m_format & 0xF;
  // A sample takes one of at most 256 values: each value's level is looked up once a call.
  uint8_t levels[256];
  std::vector<uint8_t> bytes;
  for (uint32_t v = 0; v < (1u << bits); ++v) {
    const uint8_t level = GreyLevel(v);
    levels[v] = m_inverted ? static_cast<uint8_t>(255 - level) : level;
  }
  for (uint64_t j = 0; j < height; j += step) {
    const uint8_t* row = GetRow(static_cast<int32_t>(y + j));
    uint64_t i = 0;
    if (bits == 1 && step == 1) {
      // Whole bytes of a 1-bit row at once.
      for (; i < width && ((x + i) & 7) != 0; ++i) *out++ = levels[PackedSample(row, x + i, 1)];
      if (bytes.empty() && uint64_t{width} * height >= 2048) {
        // The eight samples of every byte value, for reads long enough to pay for them.
        bytes.resize(256 * 8);
        for (uint32_t v = 0; v < 256; ++v)
          for (int b = 0; b < 8; ++b) bytes[v * 8 + b] = levels[(v >> (7 - b)) & 1];
      }
      if (!bytes.empty()) {
        for (; i + 8 <= width; i += 8, out += 8) std::memcpy(out, &bytes[row[(x + i) >> 3] * 8u], 8);
      }
    } else if (bits == 8 && step == 1) {
      const uint8_t* p = row + x;
      for (; i < width; ++i) *out++ = levels[p[i]];
    }
    for (; i < width; i += step) *out++ = levels[PackedSample(row, x + i, bits)];
  }
  GetRow(-1);
}

// ---- conversions ----------------------------------------------------------------------------

ISmartPtr<CStreamBitmap> CStreamBitmap::CopyWithSettings(uint32_t width, uint32_t height) {
  ISmartPtr<CStreamBitmap> copy = CreateEmpty(width, height, m_format);
  copy->m_converter = m_converter;
  copy->m_paletteKind = m_paletteKind;
  copy->m_palette = m_palette;
  copy->m_sourcePalette = m_sourcePalette;
  copy->m_inverted = m_inverted;
  copy->m_keyed = m_keyed;
  copy->m_key = m_key;
  copy->m_keyRanges = m_keyRanges;
  copy->m_transformOption = m_transformOption;
  copy->m_resolution = m_resolution;
  return copy;
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::Crop(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  CheckRect(x, y, width, height);
  ISmartPtr<CStreamBitmap> crop = CopyWithSettings(width, height);
  if (width == 0 || height == 0) return crop;
  const uint32_t bits = m_format & 0xF;
  const uint32_t pixelBits = bits * Components(m_format);
  for (uint32_t j = 0; j < height; ++j) {
    const uint8_t* source = GetRow(static_cast<int32_t>(y + j));
    uint8_t* target = crop->GetRow(static_cast<int32_t>(j));
    if (pixelBits % 8 == 0) {
      std::memcpy(target, source + uint64_t{x} * (pixelBits / 8), uint64_t{width} * (pixelBits / 8));
    } else {
      std::memset(target, 0, crop->m_rowSize);
      for (uint32_t i = 0; i < width; ++i) PutPackedSample(target, i, bits, PackedSample(source, x + i, bits));
    }
    crop->PutRow(j);
  }
  GetRow(-1);
  crop->GetRow(-1);
  return crop;
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::ConvertByRows(uint32_t format,
                                                      void (*convert)(const uint8_t*, uint8_t*, uint32_t)) {
  ISmartPtr<CStreamBitmap> target = CreateEmpty(m_width, m_height, format);
  for (uint32_t j = 0; j < m_height; ++j) {
    const uint8_t* source = GetRow(static_cast<int32_t>(j));
    convert(source, target->GetRow(static_cast<int32_t>(j)), m_width);
    target->PutRow(j);
  }
  GetRow(-1);
  target->GetRow(-1);
  return target;
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::ConvertToRGB() {
  ISmartPtr<CStreamBitmap> target = CreateEmpty(m_width, m_height, BitmapRGB);
  const uint32_t bits = m_format & 0xF;
  const bool grey = IsGrey(m_format);
  for (uint32_t j = 0; j < m_height; ++j) {
    const uint8_t* source = GetRow(static_cast<int32_t>(j));
    uint8_t* out = target->GetRow(static_cast<int32_t>(j));
    for (uint32_t i = 0; i < m_width; ++i, out += 3) {
      const uint32_t v = PackedSample(source, i, bits);
      uint8_t bgra[4];
      if (grey) {
        out[0] = out[1] = out[2] = GreyLevel(v);
      } else if (PaletteBGRA(v, bgra)) {
        out[0] = bgra[2], out[1] = bgra[1], out[2] = bgra[0];
      } else {
        out[0] = out[1] = out[2] = static_cast<uint8_t>(bits >= 8 ? v : v * 255 / ((1u << bits) - 1));
      }
    }
    target->PutRow(j);
  }
  GetRow(-1);
  target->GetRow(-1);
  if (m_keyed) {
    uint8_t bgra[4];
    if (PaletteBGRA(m_key, bgra)) {
      target->SetColorKey(m_paletteKind == BitmapGray8
                              ? 0xFF000000u + bgra[0] * 0x10101u
                              : (uint32_t{bgra[3]} << 24) | (uint32_t{bgra[2]} << 16) |
                                    (uint32_t{bgra[1]} << 8) | bgra[0]);
    } else {
      target->SetColorKey(0xFF000000u + GreyLevel(m_key) * 0x10101u);
    }
  }
  if (m_keyRanges.Count()) {
    tq_array<uint8_t> ranges = m_keyRanges;
    for (uint8_t& v : ranges) {
      uint8_t bgra[4];
      if (PaletteBGRA(v, bgra)) v = bgra[0];
    }
    target->SetColorKeyRanges(ranges);
  }
  return target;
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::ConvertRGBToGrey8() {
  ISmartPtr<IBitmapDataEx> target = ConvertByRows(BitmapGray8, [](const uint8_t* s, uint8_t* t, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, s += 3) t[i] = Luma(s[0], s[1], s[2]);
  });
  target->GetPalette()->SetPalette(BitmapGray8, 256, nullptr);
  return target;
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::ConvertCMYK(uint32_t format) {
  const bool toCmyk = format == BitmapCMYK;
  ISmartPtr<CStreamBitmap> target = CreateEmpty(m_width, m_height, format);
  target->m_transformOption = m_transformOption;
  if (!toCmyk) target->m_converter = m_converter;
  for (uint32_t j = 0; j < m_height; ++j) {
    const uint8_t* source = GetRow(static_cast<int32_t>(j));
    ConvertCMYKRow(source, target->GetRow(static_cast<int32_t>(j)), m_width, toCmyk,
                   uint64_t{m_width} * m_height);
    target->PutRow(j);
  }
  GetRow(-1);
  target->GetRow(-1);
  return target;
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::RepackIndexed(uint32_t format) {
  ISmartPtr<CStreamBitmap> target = CreateEmpty(m_width, m_height, format);
  const uint32_t bits = m_format & 0xF;
  const uint32_t targetBits = format & 0xF;
  // An 8-bit grey target holds the grey levels themselves under the identity ramp; any other
  // target keeps the values with the palette that gives their meaning.
  const bool levels = format == BitmapGray8;
  for (uint32_t j = 0; j < m_height; ++j) {
    const uint8_t* source = GetRow(static_cast<int32_t>(j));
    uint8_t* out = target->GetRow(static_cast<int32_t>(j));
    std::memset(out, 0, target->m_rowSize);
    for (uint32_t i = 0; i < m_width; ++i) {
      const uint32_t v = PackedSample(source, i, bits);
      PutPackedSample(out, i, targetBits, levels ? GreyLevel(v) : v);
    }
    target->PutRow(j);
  }
  GetRow(-1);
  target->GetRow(-1);
  if (levels) {
    target->SetPalette(BitmapGray8, 256, nullptr);
  } else if (IsIndexed(m_format) && IsGrey(format) && PaletteEntries()) {
    // Grey targets take the palette's grey levels.
    const uint32_t entries = std::min<uint32_t>(PaletteEntries(), 1u << targetBits);
    SetLength(target->m_palette, entries);
    for (uint32_t i = 0; i < entries; ++i) PaletteGrey(i, target->m_palette[i]);
    target->m_paletteKind = BitmapGray8;
  } else {
    target->m_paletteKind = m_paletteKind;
    target->m_palette = m_palette;
    target->m_sourcePalette = m_sourcePalette;
  }
  return target;
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::ReadAllBGRA(IBitmapDataEx* softMask) {
  ISmartPtr<CStreamBitmap> target = CreateEmpty(m_width, m_height, BitmapBGRA);
  for (uint32_t j = 0; j < m_height; ++j) {
    ReadBGRA(0, j, m_width, 1, target->GetRow(static_cast<int32_t>(j)), softMask);
    target->PutRow(j);
  }
  GetRow(-1);
  target->GetRow(-1);
  return target;
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::ConvertTo(uint32_t format) {
  if (!IsKnown(format) || !IsKnown(m_format)) ThrowEngineError(ErrorNotImplemented);
  if (format == m_format) return Crop(0, 0, m_width, m_height);
  const bool packedSource = IsPacked(m_format);
  if (format == BitmapRGB) {
    if (packedSource) return ConvertToRGB();
    switch (m_format) {
      case BitmapRGBA:
      case BitmapBGRA:
        return ConvertByRows(BitmapRGB, m_format == BitmapRGBA ? [](const uint8_t* s, uint8_t* t, uint32_t n) {
          for (uint32_t i = 0; i < n; ++i, s += 4, t += 3) {
            const int a = s[3];
            for (int c = 0; c < 3; ++c) t[c] = static_cast<uint8_t>(a < 251 ? s[c] * a / 256 - a + 255 : s[c]);
          }
        } : [](const uint8_t* s, uint8_t* t, uint32_t n) {
          for (uint32_t i = 0; i < n; ++i, s += 4, t += 3) {
            const int a = s[3];
            for (int c = 0; c < 3; ++c) t[c] = static_cast<uint8_t>(a < 251 ? s[2 - c] * a / 256 - a + 255 : s[2 - c]);
          }
        });
      case BitmapBGR:
        return ConvertByRows(BitmapRGB,
                             [](const uint8_t* s, uint8_t* t, uint32_t n) { SwapFirstAndThird(s, t, n, 3); });
      case BitmapCMYK:
        return ConvertCMYK(BitmapRGB);
      default:
        break;
    }
  }
  if (m_format == BitmapRGB && format == BitmapBGR) {
    return ConvertByRows(BitmapBGR,
                         [](const uint8_t* s, uint8_t* t, uint32_t n) { SwapFirstAndThird(s, t, n, 3); });
  }
  if ((m_format == BitmapRGBA && format == BitmapBGRA) || (m_format == BitmapBGRA && format == BitmapRGBA)) {
    return ConvertByRows(format,
                         [](const uint8_t* s, uint8_t* t, uint32_t n) { SwapFirstAndThird(s, t, n, 4); });
  }
  if (m_format == BitmapRGB && format == BitmapRGBA) {
    return ConvertByRows(BitmapRGBA, [](const uint8_t* s, uint8_t* t, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i, s += 3, t += 4) t[0] = s[0], t[1] = s[1], t[2] = s[2], t[3] = 255;
    });
  }
  if (format == BitmapBGRA) return ReadAllBGRA(nullptr);
  if (m_format == BitmapRGB && format == BitmapCMYK) return ConvertCMYK(BitmapCMYK);
  if (m_format == BitmapRGB && format == BitmapGray8) return ConvertRGBToGrey8();
  if (packedSource && IsPacked(format)) {
    if ((format & 0xF) < (m_format & 0xF)) return ReduceIndexed(format);
    return RepackIndexed(format);
  }
  if (m_format != BitmapRGB) return ConvertTo(BitmapRGB)->ConvertTo(format);
  if (IsPacked(format)) return QuantizeRGB(format);
  ThrowEngineError(ErrorNotImplemented);
}

namespace {

// Grey levels in rising order, so that indices read as levels too: `remap` takes each old index
// to its new one.
void SortLevels(uint8_t* levels, uint32_t count, uint8_t remap[256]) {
  uint8_t order[256];
  for (uint32_t i = 0; i < count; ++i) order[i] = static_cast<uint8_t>(i);
  std::stable_sort(order, order + count, [&](uint8_t a, uint8_t b) { return levels[a] < levels[b]; });
  uint8_t sorted[256];
  for (uint32_t i = 0; i < count; ++i) {
    sorted[i] = levels[order[i]];
    remap[order[i]] = static_cast<uint8_t>(i);
  }
  std::memcpy(levels, sorted, count);
}

}  // namespace

void CStreamBitmap::SetQuantizedPalette(bool grey, const uint8_t* entries, uint32_t count) {
  // One colour is a palette too (a uniform image), which SetPalette does not take.
  m_sourcePalette.Clear();
  m_paletteKind = grey ? BitmapGray8 : BitmapBGRA;
  SetLength(m_palette, uint64_t{count} * (grey ? 1 : 4));
  if (count) std::memcpy(m_palette.Data(), entries, m_palette.Count());
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::QuantizeRGB(uint32_t format) {
  const uint32_t bits = format & 0xF;
  const bool grey = IsGrey(format);
  const uint64_t pixels = uint64_t{m_width} * m_height;
  // The quantizer sees the whole image at once: it is held to the pixel budget of images.
  if (pixels > Filters::GetPixelLimit()) ThrowEngineError(ErrorOutOfMemory);
  ISmartPtr<CStreamBitmap> target = CreateEmpty(m_width, m_height, format);
  if (pixels == 0) return target;
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> indices;
  const uint8_t* source = grey ? nullptr : GetBuffer();
  try {
    if (!source) rgb.resize(pixels * 3);
    indices.resize(pixels);
  } catch (const std::bad_alloc&) {
    ThrowEngineError(ErrorOutOfMemory);
  }
  if (!source) {
    // Grey targets quantize the luminance.
    for (uint32_t j = 0; j < m_height; ++j) {
      const uint8_t* row = GetRow(static_cast<int32_t>(j));
      uint8_t* out = rgb.data() + uint64_t{j} * m_width * 3;
      if (!grey) {
        std::memcpy(out, row, uint64_t{m_width} * 3);
        continue;
      }
      for (uint32_t i = 0; i < m_width; ++i, row += 3, out += 3)
        out[0] = out[1] = out[2] = Luma(row[0], row[1], row[2]);
    }
    GetRow(-1);
    source = rgb.data();
  }
  uint8_t palette[4 * 256];
  uint32_t count;
  if (grey) {
    // Grey samples are levels of the even ramp (black and white for 1 bit), as every reader and
    // file of grey pixels takes them; the diffusion aims at those levels.
    count = 1u << bits;
    uint8_t ramp[3 * 16];
    for (uint32_t i = 0; i < count; ++i) {
      palette[i] = static_cast<uint8_t>(i * 255 / (count - 1));
      ramp[3 * i] = ramp[3 * i + 1] = ramp[3 * i + 2] = palette[i];
    }
    MapToFixedPalette(source, indices.data(), ramp, count, m_width, m_height, true, false);
  } else {
    count = QuantizeToPaletteDither(source, indices.data(), palette, m_width, m_height, 1u << bits, true,
                                    false, !grey);
    for (uint32_t i = 0; !grey && i < count; ++i) palette[4 * i + 3] = 255;
  }
  for (uint32_t j = 0; j < m_height; ++j) {
    uint8_t* out = target->GetRow(static_cast<int32_t>(j));
    std::memset(out, 0, target->m_rowSize);
    const uint8_t* in = indices.data() + uint64_t{j} * m_width;
    for (uint32_t i = 0; i < m_width; ++i) PutPackedSample(out, i, bits, in[i]);
    target->PutRow(j);
  }
  target->GetRow(-1);
  target->SetQuantizedPalette(grey, palette, count);
  return target;
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::ReduceIndexed(uint32_t format) {
  if (uint64_t{m_width} * m_height > Filters::GetPixelLimit()) ThrowEngineError(ErrorOutOfMemory);
  const uint32_t bits = m_format & 0xF;
  const uint32_t targetBits = format & 0xF;
  const bool greyTarget = IsGrey(format);
  // Colour entries stay colour unless the target is grey; a palette source going to grey takes
  // its entries' grey levels. Every entry is read through the checked accessors.
  const bool colour = !greyTarget && PaletteEntries() && m_paletteKind != BitmapGray8;
  const uint32_t entries = 1u << bits;
  uint8_t source[4 * 256];
  for (uint32_t v = 0; v < entries; ++v) {
    if (colour)
      PaletteBGRA(v, source + 4 * v);
    else
      source[v] = GreyLevel(v);
  }
  ISmartPtr<CStreamBitmap> target = CreateEmpty(m_width, m_height, format);
  if (uint64_t{m_width} * m_height == 0) return target;
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;
  try {
    in.resize(m_rowSize * m_height);
    out.resize(target->m_rowSize * m_height);
  } catch (const std::bad_alloc&) {
    ThrowEngineError(ErrorOutOfMemory);
  }
  for (uint32_t j = 0; j < m_height; ++j)
    std::memcpy(in.data() + j * m_rowSize, GetRow(static_cast<int32_t>(j)), m_rowSize);
  GetRow(-1);
  uint8_t palette[4 * 256];
  const uint32_t count = QuantizeToPalette(in.data(), out.data(), source, entries, palette, m_width, m_height,
                                           1u << targetBits, colour, bits, targetBits);
  for (uint32_t i = 0; colour && i < count; ++i) palette[4 * i + 3] = 255;
  uint8_t remap[256];
  for (uint32_t i = 0; i < 256; ++i) remap[i] = static_cast<uint8_t>(i);
  if (!colour) SortLevels(palette, count, remap);
  for (uint32_t j = 0; j < m_height; ++j) {
    uint8_t* row = target->GetRow(static_cast<int32_t>(j));
    const uint8_t* packed = out.data() + j * target->m_rowSize;
    std::memset(row, 0, target->m_rowSize);
    for (uint32_t i = 0; i < m_width; ++i)
      PutPackedSample(row, i, targetBits, remap[PackedSample(packed, i, targetBits)]);
    target->PutRow(j);
  }
  target->GetRow(-1);
  target->SetQuantizedPalette(!colour, palette, count);
  return target;
}

// ---- masks ----------------------------------------------------------------------------------

ISmartPtr<IBitmapDataEx> CStreamBitmap::ApplySoftMask(IBitmapDataEx* mask) {
  if (m_format != BitmapRGB) ThrowEngineError(ErrorInvalidUse);
  if (!mask) ThrowEngineError(ErrorInvalidParam);
  // Masks of another size are brought to the image's size by the resampler.
  ISmartPtr<IBitmapDataEx> scaled;
  if (mask->GetWidth() != m_width || mask->GetHeight() != m_height) {
    scaled = MaskAtImageSize(mask);
    mask = scaled.Get();
  }
  ISmartPtr<CStreamBitmap> target = CreateEmpty(m_width, m_height, BitmapRGBA);
  tq_array<uint8_t> alpha;
  SetLength(alpha, m_width);
  for (uint32_t j = 0; j < m_height; ++j) {
    const uint8_t* source = GetRow(static_cast<int32_t>(j));
    uint8_t* out = target->GetRow(static_cast<int32_t>(j));
    mask->ReadGray(0, j, m_width, 1, alpha.Data(), 1);
    for (uint32_t i = 0; i < m_width; ++i) {
      std::memcpy(out + 4 * uint64_t{i}, source + 3 * uint64_t{i}, 3);
      out[4 * uint64_t{i} + 3] = alpha[i];
    }
    target->PutRow(j);
  }
  GetRow(-1);
  target->GetRow(-1);
  return target;
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::CombineWithMask(IBitmapDataEx* mask, int32_t filterKind) {
  if (!mask) ThrowEngineError(ErrorInvalidParam);
  if (mask->GetWidth() == m_width && mask->GetHeight() == m_height) return ReadAllBGRA(mask);
  // A 1 x 1 image spread over the mask, or a 1 x 1 mask over the image.
  const bool onePixelImage = m_width == 1 && m_height == 1;
  const bool onePixelMask = mask->GetWidth() == 1 && mask->GetHeight() == 1;
  if (!onePixelImage && !onePixelMask) return CombineResampled(mask, filterKind);
  const uint32_t width = onePixelImage ? mask->GetWidth() : m_width;
  const uint32_t height = onePixelImage ? mask->GetHeight() : m_height;
  ISmartPtr<CStreamBitmap> target = CreateEmpty(width, height, BitmapBGRA);
  tq_array<uint8_t> colour;
  tq_array<uint8_t> alpha;
  SetLength(colour, uint64_t{4} * width);
  SetLength(alpha, width);
  tq_array<uint8_t> scratch;
  // Colour keys give way to the mask.
  if (onePixelImage) ReadRowBGRA(GetRow(0), 0, 1, colour.Data(), scratch, false);
  if (onePixelMask) mask->ReadGray(0, 0, 1, 1, alpha.Data(), 1);
  for (uint32_t j = 0; j < height; ++j) {
    if (!onePixelImage) ReadRowBGRA(GetRow(static_cast<int32_t>(j)), 0, width, colour.Data(), scratch, false);
    if (!onePixelMask) mask->ReadGray(0, j, width, 1, alpha.Data(), 1);
    uint8_t* out = target->GetRow(static_cast<int32_t>(j));
    for (uint32_t i = 0; i < width; ++i) {
      const uint8_t* c = colour.Data() + (onePixelImage ? 0 : 4 * uint64_t{i});
      const uint32_t m = alpha[onePixelMask ? 0 : i];
      for (int k = 0; k < 3; ++k) out[4 * uint64_t{i} + k] = MultiplyByAlpha(c[k], m);
      out[4 * uint64_t{i} + 3] = static_cast<uint8_t>(m);
    }
    target->PutRow(j);
  }
  GetRow(-1);
  target->GetRow(-1);
  return target;
}

}  // namespace Graphics
}  // namespace TQ
