/*
 * Turns a block of EMF+ records into callback calls. ProcessRecords steps from header to header
 * and either hands a record to DispatchRecord or feeds pieces of an Object to JoinPiece, which
 * rebuilds one whole record in a buffer for ReadObjectRecord. DispatchRecord checks that the fixed
 * fields fit, then any counted array, before it decodes into point and rectangle buffers that
 * later records reuse. A length that does not fit raises ErrorInvalidFormat and leaves the walk.
 * The join state outlives a call, so an object may start in one block and end in the next.
 */
#include "engine/vector/emfplus/emfplus_reader.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/vector/emfplus/emfplus_bytes.h"

namespace TQ::GDIPlus {

namespace {

constexpr uint32_t kHeaderSize = 12;
constexpr uint16_t kRecordObject = 0x4008;
constexpr uint16_t kFlagContinued = 0x8000;
constexpr uint16_t kFlagCompressed = 0x4000;
constexpr uint16_t kFlagRelative = 0x0800;
constexpr uint16_t kFlagAppend = 0x2000;
// Shares its bit with kFlagContinued: on an Object record the bit means more pieces follow, on
// fill records that the brush field holds a colour.
constexpr uint16_t kFlagColor = 0x8000;

// ProcessRecords does not catch this error, so a record that fails a check abandons the rest of
// the block instead of being skipped.
void Require(bool ok) {
  if (!ok) ThrowEngineError(ErrorInvalidFormat);
}

// The least bytes one point takes under these flags.
uint32_t PointBytes(uint32_t flags) {
  // The relative flag wins over the compressed one. Two bytes is the minimum, one per coordinate;
  // a relative point can take up to four.
  if (flags & kFlagRelative) return 2;
  return (flags & kFlagCompressed) ? 4 : 8;
}

// Reads 24 bytes without a check, so the caller must have proved that they are there.
tq_matrix ReadMatrix(const uint8_t* p) {
  return tq_matrix(ReadF32(p), ReadF32(p + 4), ReadF32(p + 8), ReadF32(p + 12), ReadF32(p + 16),
                   ReadF32(p + 20));
}

// One coordinate of a relative point: 7 or 15 bits, two's complement.
int32_t ReadRelative(const uint8_t*& p, const uint8_t* end) {
  Require(p < end);
  const uint8_t first = *p++;
  // The top bit clear means a one-byte value with its sign in bit 6: 0x3F is 63, 0x40 is -64 and
  // 0x7F is -1.
  if (!(first & 0x80)) return (first & 0x40) ? int32_t(first) - 0x80 : int32_t(first);
  Require(p < end);
  // The high seven bits come first and bit 14 is the sign: the bytes FF FE give 0x7FFE, which
  // becomes 32766 - 32768 = -2.
  const int32_t v = (int32_t(first & 0x7F) << 8) | *p++;
  return (v & 0x4000) ? v - 0x8000 : v;
}

}  // namespace

const uint8_t* CEMFPlusReader::ReadPoints(tq_point* out, uint32_t count, uint32_t flags, const uint8_t* data,
                                          const uint8_t* end) {
  // The product is taken in 64 bits so that a huge count cannot wrap and pass. For relative points
  // this proves just the minimum, so ReadRelative checks each byte again.
  Require(data <= end && uint64_t(count) * PointBytes(flags) <= uint64_t(end - data));
  if (flags & kFlagRelative) {
    double x = 0, y = 0;
    for (uint32_t i = 0; i < count; ++i) {
      // Each pair is an offset from the point before, the first from the origin: (10, 5) then (-1,
      // 2) gives the points (10, 5) and (9, 7).
      x += ReadRelative(data, end);
      y += ReadRelative(data, end);
      out[i] = {x, y};
    }
    return data;
  }
  if (flags & kFlagCompressed) {
    for (uint32_t i = 0; i < count; ++i, data += 4)
      out[i] = {double(ReadI16(data)), double(ReadI16(data + 2))};
    return data;
  }
  for (uint32_t i = 0; i < count; ++i, data += 8) out[i] = {ReadF32(data), ReadF32(data + 4)};
  return data;
}

// Four signed 16-bit values, 8 bytes in all. Neither this nor ReadRectF checks bounds; the callers
// do so first.
tq_rect CEMFPlusReader::ReadRect(const uint8_t* p) {
  return tq_rect(ReadI16(p), ReadI16(p + 2), ReadI16(p + 4), ReadI16(p + 6));
}

tq_rect CEMFPlusReader::ReadRectF(const uint8_t* p) {
  return tq_rect(ReadF32(p), ReadF32(p + 4), ReadF32(p + 8), ReadF32(p + 12));
}

// One buffer serves every record and grows when the count exceeds its capacity. The next request
// overwrites or moves the points, so a callback that wants to keep them must copy them.
tq_point* CEMFPlusReader::PointBuffer(uint32_t count) {
  if (count > m_points.Capacity()) m_points.Resize(count, false);
  return m_points.Data();
}

tq_rect* CEMFPlusReader::RectBuffer(uint32_t count) {
  if (count > m_rects.Capacity()) m_rects.Resize(count, false);
  return m_rects.Data();
}

bool CEMFPlusReader::ProcessRecords(const uint8_t* records, uint32_t length) {
  const uint8_t* p = records;
  uint32_t left = length;
  // A tail shorter than a header is ignored.
  while (left >= kHeaderSize) {
    const uint32_t size = ReadU32(p + 4);
    // A size below the header would walk on the spot; one beyond the block is cut short.
    if (size < kHeaderSize || size > left) break;
    const uint16_t type = ReadU16(p);
    const uint16_t flags = ReadU16(p + 2);
    // Writers mark every piece but perhaps the last with the continue flag; older ones only
    // gave the first pieces their full size of 65020 bytes.
    const bool continued =
        type == kRecordObject && ((flags & kFlagContinued) || (size == 65020 && ReadU32(p + 8) == 65008));
    // The mask takes off the continue flag, leaving id and type. If they differ from the object
    // being joined, that object is given up and this record is treated as a fresh one.
    if (type == kRecordObject && IsJoining() && (flags & 0x7FFF) != m_joinFlags) DropJoin();
    // While joining, an Object record without the continue flag is taken as the last piece; when
    // not joining it is a complete object and goes to DispatchRecord.
    if (type == kRecordObject && (continued || IsJoining())) {
      if (JoinPiece(p, size, continued)) {
        // The whole object is in the join buffer: parse it, then forget it whatever happens.
        struct SDrop {
          CEMFPlusReader* reader;
          ~SDrop() { reader->DropJoin(); }
        } drop{this};
        ReadObjectRecord(m_join.Data(), m_join.Count());
      }
    } else {
      if (IsJoining()) DropJoin();  // a piece is missing: the object is lost
      if (!DispatchRecord(p, size)) return false;
    }
    p += size;
    left -= size;
  }
  return true;
}

void CEMFPlusReader::DropJoin() {
  m_join.SetCount(0);
  m_joinTotal = 0;
  m_joinFlags = 0;
}

// Returns true once the buffer holds the entire object. False means either that more pieces are
// needed or that the join was dropped; IsJoining tells the two apart.
bool CEMFPlusReader::JoinPiece(const uint8_t* record, uint32_t size, bool continued) {
  if (IsJoining() && continued && size >= 16 && ReadU32(record + 12) != m_joinTotal)
    DropJoin();  // the pieces disagree on the object's size: a new object starts here
  if (!IsJoining()) {
    if (size < 16) return false;
    const uint32_t total = ReadU32(record + 12);
    // A total of 0 would read as "not joining", and the upper limit keeps total + 12 within 32
    // bits.
    if (total == 0 || total > UINT32_MAX - kHeaderSize) return false;
    // The buffer grows with the pieces that arrive, never by the size they announce.
    const uint16_t object = ReadU16(record + 2) & 0x7FFF;
    const uint32_t recordSize = total + kHeaderSize;
    uint8_t header[kHeaderSize];
    // Builds the header of an unsplit record: same type, flags without the continue bit, full
    // record size, then data size. ReadObjectRecord can then parse the buffer as if the object had
    // never been split.
    std::memcpy(header, record, 2);
    std::memcpy(header + 2, &object, 2);
    std::memcpy(header + 4, &recordSize, 4);
    std::memcpy(header + 8, &total, 4);
    m_join.SetCount(0);
    m_join.Append(header, kHeaderSize);
    m_joinTotal = total;
    m_joinFlags = object;
  }
  // A continued piece carries the total before its data; the last piece may come without it.
  const uint32_t dataAt = continued ? 16 : kHeaderSize;
  if (size < dataAt) {
    DropJoin();
    return false;
  }
  // The buffer count includes the 12 header bytes. With a total of 100000, a first continued
  // record of 65020 bytes brings 65004, leaving 34996; a last record of 35008 bytes completes it.
  // Bytes beyond the missing ones, such as padding, are cut off.
  const uint32_t missing = m_joinTotal - (m_join.Count() - kHeaderSize);
  const uint32_t piece = std::min(size - dataAt, missing);
  m_join.Append(record + dataAt, piece);
  if (piece == missing) return true;
  if (!continued) DropJoin();  // the last piece ended before the object did
  return false;
}

bool CEMFPlusReader::DispatchRecord(const uint8_t* r, uint32_t size) {
  const uint16_t type = ReadU16(r);
  const uint16_t flags = ReadU16(r + 2);
  // The low byte is an object index for most records, but a page unit for 0x4030 and 0x4027. Bits
  // 8 to 11 hold the combine mode: flags 0x0205 give id 5 and combine 2.
  const uint32_t id = flags & 0xFF;
  const bool compressed = (flags & kFlagCompressed) != 0;
  const uint32_t brushKind = (flags & kFlagColor) ? kBrushArgb : kBrushObject;
  const bool append = (flags & kFlagAppend) != 0;
  const uint32_t combine = (flags >> 8) & 0x0F;
  const uint8_t* end = r + size;
  auto min = [size](uint64_t least) { Require(size >= least); };
  // A packed rectangle takes 8 bytes and a float one 16, so the two minimums differ by 8: an
  // ellipse fill with its rectangle at 16 needs 24 or 32.
  auto minBy = [&](uint64_t packed, uint64_t floats) { min(compressed ? packed : floats); };
  auto rect = [&](uint32_t at) { return compressed ? ReadRect(r + at) : ReadRectF(r + at); };
  // Points from `at`, their count first checked against the bytes left.
  auto points = [&](uint32_t count, uint32_t at, uint32_t pointFlags) {
    tq_point* out = nullptr;
    // ReadPoints makes the same check, but it runs after PointBuffer; doing it here keeps a false
    // count from causing a huge allocation. Callers must already have proved size >= at, or the
    // subtraction would wrap.
    Require(uint64_t(count) * PointBytes(pointFlags) <= uint64_t(size - at));
    out = PointBuffer(count);
    ReadPoints(out, count, pointFlags, r + at, end);
    return out;
  };
  IEMFPlusCallback& cb = *m_callback;
  switch (type) {
    case 0x4001:  // Header
      min(28);
      cb.Header(ReadU32(r + 16), ReadU32(r + 20), ReadU32(r + 24));
      return true;
    case 0x4004:  // GetDC
      cb.GetDC();
      return false;
    case 0x4008:
      ReadObjectRecord(r, size);
      return true;
    case 0x4009:
      min(16);
      cb.Clear(ReadU32(r + 12));
      return true;
    case 0x400A: {  // FillRects
      min(20);
      const uint32_t n = ReadU32(r + 16);
      const uint64_t each = compressed ? 8 : 16;
      // `each` is 64 bits wide, so the product cannot wrap. Once this passes, n is bounded by the
      // record size and the 32-bit offsets in the loop are in range.
      min(20 + each * n);
      if (n == 0) return true;
      tq_rect* rects = RectBuffer(n);
      for (uint32_t i = 0; i < n; ++i) rects[i] = rect(20 + uint32_t(each) * i);
      cb.FillRects(ReadU32(r + 12), rects, n, brushKind);
      return true;
    }
    case 0x400B: {  // DrawRects
      min(16);
      const uint32_t n = ReadU32(r + 12);
      const uint64_t each = compressed ? 8 : 16;
      min(16 + each * n);
      if (n == 0) return true;
      tq_rect* rects = RectBuffer(n);
      for (uint32_t i = 0; i < n; ++i) rects[i] = rect(16 + uint32_t(each) * i);
      cb.DrawRects(id, rects, n);
      return true;
    }
    case 0x400C: {  // FillPolygon
      min(20);
      const uint32_t n = ReadU32(r + 16);
      // Too few points to enclose an area: the record is skipped without an error, before its
      // point data is checked. The line and curve records below do the same with their own
      // minimums.
      if (n < 3) return true;
      cb.FillPolygon(ReadU32(r + 12), points(n, 20, flags), n, brushKind);
      return true;
    }
    case 0x400D: {  // DrawLines
      min(16);
      const uint32_t n = ReadU32(r + 12);
      if (n < 2) return true;
      const tq_point* pts = points(n, 16, flags);
      // On this record the bit used elsewhere for append asks for a closed figure.
      if (append)
        cb.DrawPolygon(id, pts, n);
      else
        cb.DrawLines(id, pts, n);
      return true;
    }
    case 0x400E:
      minBy(24, 32);
      cb.FillEllipse(ReadU32(r + 12), rect(16), brushKind);
      return true;
    case 0x400F:
      minBy(20, 28);
      cb.DrawEllipse(id, rect(12));
      return true;
    case 0x4010:
      minBy(32, 40);
      cb.FillPie(ReadU32(r + 12), rect(24), brushKind, ReadF32(r + 16), ReadF32(r + 20));
      return true;
    case 0x4011:
      minBy(28, 36);
      cb.DrawPie(id, ReadF32(r + 12), ReadF32(r + 16), rect(20));
      return true;
    case 0x4012:
      minBy(28, 36);
      cb.DrawArc(id, ReadF32(r + 12), ReadF32(r + 16), rect(20));
      return true;
    case 0x4013:
      min(16);
      cb.FillRegion(ReadU32(r + 12), id, brushKind);
      return true;
    case 0x4014:
      min(16);
      cb.FillPath(ReadU32(r + 12), id, brushKind);
      return true;
    case 0x4015:
      min(16);
      cb.DrawPath(ReadU32(r + 12), id);
      return true;
    case 0x4016: {  // FillClosedCurve
      min(24);
      const uint32_t n = ReadU32(r + 20);
      if (n < 3) return true;
      cb.FillClosedCurve(ReadU32(r + 12), points(n, 24, flags), n, ReadF32(r + 16), append, brushKind);
      return true;
    }
    case 0x4017: {  // DrawClosedCurve
      min(20);
      const uint32_t n = ReadU32(r + 16);
      if (n < 3) return true;
      cb.DrawClosedCurve(id, points(n, 20, flags), n, ReadF32(r + 12));
      return true;
    }
    case 0x4018: {  // DrawCurve: its points are never relative
      min(28);
      const uint32_t n = ReadU32(r + 24);
      if (n < 2) return true;
      cb.DrawCurve(id, points(n, 28, flags & ~kFlagRelative), n, ReadF32(r + 12), ReadU32(r + 16),
                   ReadU32(r + 20));
      return true;
    }
    case 0x4019: {  // DrawBeziers
      min(16);
      const uint32_t n = ReadU32(r + 12);
      if (n < 4) return true;
      cb.DrawBeziers(id, points(n, 16, flags), n);
      return true;
    }
    case 0x401A:  // DrawImage
      // Just the rectangle at 36 follows the compressed flag; the one at 20 is float in both
      // forms.
      minBy(44, 52);
      cb.DrawImage(id, rect(36), ReadRectF(r + 20), ReadU32(r + 16), ReadU32(r + 12));
      return true;
    case 0x401B: {  // DrawImagePoints
      min(40);
      const uint32_t n = ReadU32(r + 36);
      if (n < 3) return true;
      cb.DrawImagePoints(id, points(n, 40, flags), n, ReadRectF(r + 20), ReadU32(r + 16), ReadU32(r + 12));
      return true;
    }
    case 0x401C: {  // DrawString
      min(40);
      const uint32_t length = ReadU32(r + 20);
      // Two bytes per character. The callback gets a pointer into the record with a length, not a
      // terminated copy, so it is valid no longer than the block.
      min(40 + 2 * uint64_t(length));
      cb.DrawString(r + 40, length, id, ReadU32(r + 12), brushKind, ReadRectF(r + 24), ReadU32(r + 16));
      return true;
    }
    case 0x4025:
      min(16);
      cb.Save(ReadU32(r + 12));
      return true;
    case 0x4026:
      min(16);
      cb.Restore(ReadU32(r + 12));
      return true;
    case 0x4027:
      min(48);
      cb.BeginContainer(ReadU32(r + 44), ReadRectF(r + 12), ReadRectF(r + 28), id);
      return true;
    case 0x4028:
      min(16);
      cb.BeginContainerNoParams(ReadU32(r + 12));
      return true;
    case 0x4029:
      min(16);
      cb.EndContainer(ReadU32(r + 12));
      return true;
    case 0x402A:
      min(36);
      cb.SetWorldTransform(ReadMatrix(r + 12));
      return true;
    case 0x402B:
      cb.ResetWorldTransform();
      return true;
    case 0x402C:
      min(36);
      cb.MultiplyWorldTransform(ReadMatrix(r + 12), append);
      return true;
    case 0x402D:
      min(20);
      cb.TranslateWorldTransform(append, ReadF32(r + 12), ReadF32(r + 16));
      return true;
    case 0x402E:
      min(20);
      cb.ScaleWorldTransform(append, ReadF32(r + 12), ReadF32(r + 16));
      return true;
    case 0x402F:
      min(16);
      cb.RotateWorldTransform(append, ReadF32(r + 12));
      return true;
    case 0x4030:
      min(16);
      cb.SetPageUnit(id);
      cb.SetPageScale(ReadF32(r + 12));
      return true;
    case 0x4031:
      cb.ResetClip();
      return true;
    case 0x4032:
      min(28);
      cb.SetClipRect(ReadRectF(r + 12), combine);
      return true;
    case 0x4033:
      // Everything this needs is in the flags, so there is no size to check.
      cb.SetClipPath(id, combine);
      return true;
    case 0x4034:
      cb.SetClipRegion(id, combine);
      return true;
    case 0x4035:
      min(20);
      cb.OffsetClip(ReadF32(r + 12), ReadF32(r + 16));
      return true;
    case 0x4036: {  // DrawDriverString
      min(28);
      const uint32_t glyphs = ReadU32(r + 24);
      const uint32_t options = ReadU32(r + 16);
      const bool hasMatrix = ReadU32(r + 20) != 0;
      // Option bit 4 means that one position is stored for the whole run instead of one per glyph.
      const uint32_t positionCount = (options & 4) ? 1 : glyphs;
      const uint64_t positionsAt = 28 + 2 * uint64_t(glyphs);
      const uint64_t matrixAt = positionsAt + 8 * uint64_t(positionCount);
      // The arrays lie one behind the other. Three glyphs put the positions at 28 + 6 = 34 and the
      // matrix at 34 + 24 = 58, so 82 bytes are needed with a matrix; with a single position the
      // matrix moves to 42.
      min(matrixAt + (hasMatrix ? 24 : 0));
      tq_point* positions = PointBuffer(positionCount);
      ReadPoints(positions, positionCount, 0, r + positionsAt, end);
      tq_matrix matrix;
      if (hasMatrix) matrix = ReadMatrix(r + matrixAt);
      // The matrix pointer refers to a local and is valid just for the length of the call.
      cb.DrawDriverString(r + 28, glyphs, id, ReadU32(r + 12), brushKind, positions, options,
                          hasMatrix ? &matrix : nullptr);
      return true;
    }
    default:
      // End of file, comments, multi-format sections, rendering hints and unknown types.
      return true;
  }
}

}  // namespace TQ::GDIPlus
