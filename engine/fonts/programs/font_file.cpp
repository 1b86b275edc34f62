/*
 * Settles where a font program's bytes live, writes them back out, and passes glyph outlines on
 * through a coordinate mapping. The constructor ends with either a view into the stream's own
 * buffer or a private copy, and m_source is set only for the copy. CopyFontProgram relies on that
 * to choose between reading the source again and writing m_data.
 */
#include "engine/fonts/programs/font_file.h"

#include <cmath>

#include "engine/fonts/programs/transform_glyph_builder.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"

namespace TQ {

CFontFile::CFontFile(IStream* stream, bool privateCopy, uint64_t offset, uint32_t length) {
  // Without a stream the object stays an empty program: null data and length 0.
  if (!stream) return;
  const uint64_t size = stream->GetSize();
  if (offset > size) offset = size;
  uint64_t count = size - offset;
  // With 1000 bytes and offset 900, a length of 50 gives 50, while 0 or 200 gives the remaining
  // 100.
  if (length != 0 && length < count) count = length;
  // Programs are addressed with 32-bit offsets.
  if (count > UINT32_MAX) count = UINT32_MAX;

  if (!privateCopy) {
    uint64_t available = 0;
    uint8_t* bytes = stream->GetBuffer(available, offset);
    // A buffer holding fewer than count bytes is not used as a view; the copy below is made
    // instead.
    if (bytes && available >= count) {
      m_stream.Assign(stream);
      m_data = bytes;
      m_length = static_cast<uint32_t>(count);
      return;
    }
  }

  ISmartPtr<CMemoryStream> copy = CMemoryStream::Create();
  if (count != 0) {
    stream->Seek(offset, SeekFromStart);
    const uint64_t copied = stream->CopyTo(copy.Get(), count);
    // A short copy lowers count, so the recorded source length covers only bytes that arrived.
    count = copied < count ? copied : count;
  }
  m_source.Assign(stream);
  m_sourceOffset = offset;
  m_sourceLength = count;
  m_stream = copy;
  uint64_t available = 0;
  m_data = count != 0 ? copy->GetBuffer(available, 0) : nullptr;
  m_length = m_data ? static_cast<uint32_t>(available < count ? available : count) : 0;
}

CFontFile::~CFontFile() = default;

double CFontFile::GetLineHeight(double size) {
  // Descent is negative, hence the absolute values: 0.8, -0.2 and 0.1 add up to 1.1, or 11 at size
  // 10.
  const double s = std::fabs(GetAscent()) + std::fabs(GetDescent()) + std::fabs(GetLineGap());
  return s >= 1 ? size * s : size;
}

void CFontFile::WriteFontProgram(ISmartPtr<IStream>& holder, const FontGlyphMap*, const FontWidthMap*) {
  CopyFontProgram(holder);
}

void CFontFile::CopyFontProgram(ISmartPtr<IStream>& holder) {
  ISmartPtr<IStream> target = std::move(holder);
  if (!target) return;
  if (m_source) {
    m_source->Seek(m_sourceOffset, SeekFromStart);
    m_source->CopyTo(target.Get(), m_sourceLength);
  } else if (m_length != 0) {
    target->Write(m_data, m_length);
  }
}

void CTransformGlyphBuilder::BeginGlyph(uint32_t glyph) {
  // With m_forward clear the target gets bare contours, which join whatever glyph it has open;
  // EndGlyph tests the same flag to keep the pair matched.
  if (m_forward) m_target->BeginGlyph(glyph);
}

void CTransformGlyphBuilder::MoveTo(double x, double y) { m_target->MoveTo(MapX(x, y), MapY(x, y)); }

void CTransformGlyphBuilder::LineTo(double x, double y) { m_target->LineTo(MapX(x, y), MapY(x, y)); }

void CTransformGlyphBuilder::QuadTo(double cx, double cy, double x, double y) {
  m_target->QuadTo(MapX(cx, cy), MapY(cx, cy), MapX(x, y), MapY(x, y));
}

void CTransformGlyphBuilder::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  m_target->CurveTo(MapX(x1, y1), MapY(x1, y1), MapX(x2, y2), MapY(x2, y2), MapX(x3, y3), MapY(x3, y3));
}

void CTransformGlyphBuilder::ClosePath() { m_target->ClosePath(); }

void CTransformGlyphBuilder::EndGlyph() {
  if (m_forward) m_target->EndGlyph();
}

}  // namespace TQ
