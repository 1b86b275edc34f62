#include "engine/graphics/stream_bitmap.h"

#include <limits>

#include "engine/foundation/errors.h"

namespace TQ {
namespace Graphics {

namespace {

// Palettes, colour keys, conversions and the pixel readers come with the colour and imaging
// work; until then they refuse rather than answer wrongly.
[[noreturn]] void NotBuilt() { ThrowEngineError(ErrorNotImplemented); }

}  // namespace

CStreamBitmap::CStreamBitmap(IStream* stream, uint32_t width, uint32_t height, uint32_t format)
    : m_stream(stream),
      m_width(width),
      m_height(height),
      m_format(format),
      m_rowSize(RowSize(format, width)) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
}

CStreamBitmap::~CStreamBitmap() = default;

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
  if (m_row.Count() != size) m_row.Resize(size, false);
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

ISmartPtr<IBitmapDataEx> CStreamBitmap::ConvertTo(uint32_t) { NotBuilt(); }
ISmartPtr<IBitmapDataEx> CStreamBitmap::CropRect(const tq_rect&) { NotBuilt(); }
ISmartPtr<IBitmapDataEx> CStreamBitmap::Rotate(int32_t) { NotBuilt(); }
ISmartPtr<IBitmapDataEx> CStreamBitmap::Scale(int32_t, double) { NotBuilt(); }
void CStreamBitmap::Save(IStream*, int32_t, int32_t) { NotBuilt(); }
void CStreamBitmap::ReadBGRA(uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*, IBitmapDataEx*) { NotBuilt(); }
void CStreamBitmap::ReadGray(uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*, uint32_t) { NotBuilt(); }
void CStreamBitmap::ReadStencil(uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*, const ColorRecord&) {
  NotBuilt();
}
ISmartPtr<IBitmapDataEx> CStreamBitmap::FromRGBA(IBitmapDataEx*, uint32_t, bool, bool) { NotBuilt(); }
void CStreamBitmap::SetColorKey(uint32_t) { NotBuilt(); }
void CStreamBitmap::SetColorKeyRanges(const tq_array<uint8_t>&) { NotBuilt(); }
bool CStreamBitmap::GetColorKey(uint32_t&) { NotBuilt(); }
const tq_array<uint8_t>* CStreamBitmap::GetColorKeyRanges() { NotBuilt(); }
void CStreamBitmap::GetPaletteArrays(tq_array<uint8_t>*&, tq_array<uint8_t>*&) { NotBuilt(); }
void CStreamBitmap::SetColorConverter(CRGBHelper*) { NotBuilt(); }
ISmartPtr<IBitmapDataEx> CStreamBitmap::Crop(uint32_t, uint32_t, uint32_t, uint32_t) { NotBuilt(); }
ISmartPtr<IBitmapDataEx> CStreamBitmap::ApplySoftMask(IBitmapDataEx*) { NotBuilt(); }
ISmartPtr<IBitmapDataEx> CStreamBitmap::CombineWithMask(IBitmapDataEx*, int32_t) { NotBuilt(); }
void CStreamBitmap::SetPalette(uint32_t, uint32_t, const uint8_t*) { NotBuilt(); }

}  // namespace Graphics
}  // namespace TQ
