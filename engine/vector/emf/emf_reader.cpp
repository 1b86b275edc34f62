/*
 * Walks the records of an enhanced metafile and turns each handled one into a call on
 * IEMFCallback. ReadHeader must succeed first; after that ReadNextRecord and DispatchRecord
 * alternate until the latter returns 0. ReadNextRecord leaves the record's length in
 * m_currentSize, which DispatchRecord relies on for its bounds checks, so a record must be
 * dispatched before the next is read. Points, counts, vertices and indices are decoded into member
 * vectors that later records reuse, so the pointers given to the callback hold only for that call.
 * A record too short for what it claims mostly raises ErrorInvalidFormat, while damaged font
 * comments are passed over.
 */
#include "engine/vector/emf/emf_reader.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace GDI {

namespace {

constexpr uint32_t kEmfPlusId = 0x2B464D45;  // "EMF+"
constexpr uint32_t kSpoolFontId = 0x544F4E46;
// Starting capacity only; ReadNextRecord enlarges the buffer for longer records.
constexpr uint32_t kInitialRecordBuffer = 8192;

[[noreturn]] void Malformed() { ThrowEngineError(ErrorInvalidFormat); }

// `need` bytes (computed in 64 bits so that no count wraps) must fit the record's size.
void Require(uint64_t need, uint32_t size) {
  // With 0x20000000 points of 8 bytes after a 28-byte head, `need` is 4294967324 and fails here;
  // in 32 bits the sum would have wrapped to 28 and passed.
  if (need > size) Malformed();
}

// These helpers check nothing: the caller must already have required the bytes they read, which is
// 8 for a point, 16 for a rectangle, 4 for a colour and 24 for a transform.
EmfPoint PointAt(const uint8_t* p) { return {ReadI32(p), ReadI32(p + 4)}; }
EmfRect RectAt(const uint8_t* p) { return {ReadI32(p), ReadI32(p + 4), ReadI32(p + 8), ReadI32(p + 12)}; }
EmfColor ColorAt(const uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }
EmfXForm XFormAt(const uint8_t* p) {
  EmfXForm x;
  for (int i = 0; i < 6; ++i) x.m[i] = ReadF32(p + 4 * i);
  return x;
}

// The bytes [offset, offset + count) of a record; empty when count is 0. Raises when they do not
// lie inside the record.
EmfBytes RangeAt(const uint8_t* record, uint32_t size, uint32_t offset, uint32_t count) {
  // The offset is not looked at when the count is 0, so a record may leave any value there for an
  // absent part.
  if (count == 0) return {};
  Require(uint64_t{offset} + count, size);
  return {record + offset, count};
}

// Reads four 32-bit values at `at`: offset and size of the bitmap header, then offset and size of
// the bits. Both offsets count from the start of the record. The caller must have required at + 16
// bytes; BitBlt, with its values at 84, therefore needs at least 100.
EmfDib DibAt(const uint8_t* record, uint32_t size, uint32_t at, uint32_t usage) {
  EmfDib dib;
  dib.usage = usage;
  dib.info = RangeAt(record, size, ReadU32(record + at), ReadU32(record + at + 4));
  dib.bits = RangeAt(record, size, ReadU32(record + at + 8), ReadU32(record + at + 12));
  return dib;
}

// A region data block at `at`: its rectangle count at at + 8 must fit with the 32-byte header.
EmfBytes RegionAt(const uint8_t* record, uint32_t size, uint32_t at) {
  Require(uint64_t{at} + 32, size);
  const uint32_t count = ReadU32(record + at + 8);
  // Each rectangle takes 16 bytes: a count of 3 gives 32 + 48 = 80, so a region at offset 28 needs
  // a record of at least 108 bytes. The cast below cannot truncate, as the length has by then been
  // held against a 32-bit size.
  const uint64_t length = 32 + uint64_t{16} * count;
  Require(at + length, size);
  return {record + at, static_cast<uint32_t>(length)};
}

// Types skipped before any size check, so a short or odd record of these kinds cannot fail the
// import. The gap at 108 in the ranges is deliberate in effect: that type is a text record which
// DispatchRecord handles.
bool IsIgnoredType(uint32_t type) {
  if (type == 0 || type > 120) return true;
  switch (type) {
    case 23:
    case 50:
    case 51:
    case 52:
    case 69:
    case 117:
    case 119:
      return true;
    default:
      return (type >= 98 && type <= 107) || (type >= 109 && type <= 113);
  }
}

}  // namespace

// The readers copy through memcpy because a field can lie at any address, where a cast pointer
// could be misaligned. Bytes are taken in the machine's own order, which agrees with the file's
// little-endian values on a little-endian host.
uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
int32_t ReadI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t ReadU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
int16_t ReadI16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
float ReadF32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

CEMFReader::CEMFReader(IStream* stream, IEMFCallback* callback) : m_stream(stream), m_callback(callback) {
  // This reserves capacity but leaves the vector's size at 0, which is why ReadNextRecord still
  // resizes before it reads.
  m_recordBuffer.reserve(kInitialRecordBuffer);
}

CEMFReader::~CEMFReader() = default;

bool CEMFReader::OnHeader(const uint8_t* header) {
  // The read at 40 relies on ReadHeader having required a record of at least 88 bytes. A wrong
  // signature raises, whereas a first record of the wrong type or length makes ReadHeader return
  // false.
  if (ReadU32(header + 40) != 0x464D4520) Malformed();
  return true;
}

// Chooses how records will be reached, then reads the first one. If the stream exposes a buffer
// covering all remaining bytes, m_cursor walks it directly; otherwise the rest is copied to a
// memory stream when it fits the cache budget; failing both, m_cursor stays null and each record
// is read into m_recordBuffer.
bool CEMFReader::ReadHeader() {
  if (!m_stream) return false;
  const uint64_t size = m_stream->GetSize();
  const uint64_t position = m_stream->GetPosition();
  // A position at or past the end gives 0 here, where a plain subtraction would wrap to a huge
  // length.
  m_remaining = position < size ? size - position : 0;
  m_total = m_remaining;
  uint64_t available = 0;
  m_cursor = m_stream->GetBuffer(available, position);
  // A buffer holding only part of the data is refused, since the cursor path checks sizes against
  // m_remaining and not against the buffer's length.
  if (m_cursor && available < m_remaining) m_cursor = nullptr;
  if (!m_cursor && m_remaining > 0 &&
      m_remaining <= uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 8192) {
    ISmartPtr<CSmartStream> copy = CSmartStream::Create();
    // The value is capped before the cast, so a remainder of 4 GB or more does not truncate to a
    // small number.
    copy->SetOption(static_cast<uint32_t>(std::min<uint64_t>(m_remaining + 1, UINT32_MAX)));
    if (m_stream->CopyTo(copy.Get(), m_remaining) == m_remaining) {
      copy->Rewind();
      m_cursor = copy->GetBuffer(available, 0);
      if (m_cursor && available >= m_remaining) {
        // m_stream now refers to the copy, which keeps the bytes under m_cursor alive after the
        // local pointer is gone.
        m_stream = ISmartPtr<IStream>(copy.Get());
      } else {
        m_cursor = nullptr;
        // Copying moved the source stream; without this seek the record-by-record path would start
        // reading at the wrong place.
        m_stream->Seek(position, SeekFromStart);
      }
    } else {
      m_stream->Seek(position, SeekFromStart);
    }
  }
  const uint8_t* header = ReadNextRecord();
  if (!header || ReadU32(header) != 1 || ReadU32(header + 4) < 88) return false;
  return OnHeader(header);
}

// Returns the next record, or null when the data runs out, a size is impossible or a read falls
// short. The pointer leads into the stream's buffer or into m_recordBuffer; in the second case the
// next call overwrites it.
const uint8_t* CEMFReader::ReadNextRecord() {
  for (;;) {
    if (m_remaining < 8) return nullptr;
    const uint8_t* record;
    uint32_t size;
    if (m_cursor) {
      size = ReadU32(m_cursor + 4);
      // A size below the header's would stall the walk on the same bytes: it ends the records.
      if (size < 8 || size > m_remaining) return nullptr;
      record = m_cursor;
      m_cursor += size;
      m_remaining -= size;
      // Keeps the stream's position in step with the cursor, so it stands after the record just
      // taken in both modes.
      m_stream->Seek(size, SeekForward);
    } else {
      if (m_recordBuffer.size() < 8) m_recordBuffer.resize(8);
      if (m_stream->Read(m_recordBuffer.data(), 8) != 8) return nullptr;
      size = ReadU32(m_recordBuffer.data() + 4);
      // Testing the size before the resize below keeps a false length from allocating more than
      // the stream has left.
      if (size < 8 || size > m_remaining) return nullptr;
      m_remaining -= size;
      // The resize preserves the 8 header bytes already read, and the rest is read in behind them.
      // It may move the storage, so `record` is taken from the vector only afterwards.
      if (m_recordBuffer.size() < size) m_recordBuffer.resize(size);
      if (m_stream->Read(m_recordBuffer.data() + 8, size - 8) != size - 8) return nullptr;
      record = m_recordBuffer.data();
    }
    m_currentSize = size;
    if (!m_skip) return record;
    // While m_skip is set, only comments with an id of 0 or the EMF+ id get through: fonts and
    // further EMF+ blocks are still needed, the plain records are not. The end record is dropped
    // as well, so the walk then stops when no further record can be read.
    if (ReadU32(record) == 70 && size >= 16) {
      const uint32_t id = ReadU32(record + 12);
      if (id == 0 || id == kEmfPlusId) return record;
    }
  }
}

// Widens 16-bit or 32-bit coordinate pairs into m_points. The vector grows but does not shrink, so
// its size may exceed `count` and the count must travel with the pointer. The caller has already
// checked that the points lie inside the record.
const tq_point* CEMFReader::LoadPoints(const uint8_t* record, uint32_t offset, uint32_t count, bool small) {
  if (m_points.size() < count) m_points.resize(count);
  const uint8_t* p = record + offset;
  if (small) {
    for (uint32_t i = 0; i < count; ++i, p += 4) m_points[i] = tq_point(ReadI16(p), ReadI16(p + 2));
  } else {
    for (uint32_t i = 0; i < count; ++i, p += 8) m_points[i] = tq_point(ReadI32(p), ReadI32(p + 4));
  }
  return m_points.data();
}

// Decodes the records that carry point arrays. Types 85 to 92 store a point in 4 bytes, the others
// in 8; apart from that the layouts of the two groups match, so each pair shares a branch.
void CEMFReader::DispatchPoly(const uint8_t* record, uint32_t type, uint32_t size) {
  const bool small = type >= 85 && type <= 92;
  const uint64_t pointSize = small ? 4 : 8;
  if (type == 7 || type == 8 || type == 90 || type == 91) {
    Require(32, size);
    const uint32_t polygons = ReadU32(record + 24);
    const uint32_t count = ReadU32(record + 28);
    // The head is followed by one 4-byte count per polygon and then by all the points. Two
    // polygons with 5 wide points in total need 32 + 8 + 40 = 80 bytes.
    Require(32 + uint64_t{4} * polygons + pointSize * count, size);
    if (polygons == 0 || count == 0) return;
    m_counts.resize(polygons);
    // Summed in 64 bits, since several large 32-bit counts could wrap to a small total and pass
    // the test below. A sum smaller than `count` is accepted.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < polygons; ++i) {
      m_counts[i] = ReadU32(record + 32 + 4 * uint64_t{i});
      sum += m_counts[i];
    }
    // Counts that claim more points than the record holds would send the callee past them.
    if (sum > count) Malformed();
    const tq_point* points = LoadPoints(record, 32 + 4 * polygons, count, small);
    if (type == 7 || type == 90)
      m_callback->PolyPolyline(points, m_counts.data(), count, polygons);
    else
      m_callback->PolyPolygon(points, m_counts.data(), count, polygons);
    return;
  }
  Require(28, size);
  const uint32_t count = ReadU32(record + 24);
  if (type == 56 || type == 92) {
    // PolyDraw adds one type byte for each point, stored after the points. Three small points need
    // 28 + 12 + 3 = 43 bytes, with the type bytes starting at offset 40.
    Require(28 + (pointSize + 1) * count, size);
    if (count == 0) return;
    const tq_point* points = LoadPoints(record, 28, count, small);
    m_callback->PolyDraw(points, record + 28 + pointSize * count, count);
    return;
  }
  Require(28 + pointSize * count, size);
  // Fewest points that can draw something: a Bezier needs a start and three more, but PolyBezierTo
  // starts from the current position and so needs three. PolylineTo likewise gets by with one. A
  // record below its minimum is dropped without an error.
  uint32_t least = 1;
  switch (type) {
    case 4:
    case 87:
    case 3:
    case 86:
      least = 2;
      break;
    case 5:
    case 88:
      least = 3;
      break;
    case 2:
    case 85:
      least = 4;
      break;
    default:
      break;
  }
  if (count < least) return;
  const tq_point* points = LoadPoints(record, 28, count, small);
  switch (type) {
    case 6:
    case 89:
      m_callback->PolylineTo(points, count);
      break;
    case 4:
    case 87:
      m_callback->Polyline(points, count);
      break;
    case 5:
    case 88:
      m_callback->PolyBezierTo(points, count);
      break;
    case 2:
    case 85:
      m_callback->PolyBezier(points, count);
      break;
    default:
      m_callback->Polygon(points, count);
      break;
  }
}

// Handles three layouts: a single string, an array of strings, and the small form whose characters
// follow its head directly. All end in TextOutA or TextOutW, with character and advance pointers
// that lead into the record itself.
void CEMFReader::DispatchText(const uint8_t* record, uint32_t type, uint32_t size) {
  // One text record at `at` (reference, count, string offset, options, rectangle, advance offset).
  auto one = [&](uint32_t at, uint32_t mode, float sx, float sy, bool wide) {
    EmfText text;
    text.graphicsMode = mode;
    text.xScale = sx;
    text.yScale = sy;
    text.reference = PointAt(record + at);
    text.count = ReadU32(record + at + 8);
    const uint32_t offString = ReadU32(record + at + 12);
    text.options = ReadU32(record + at + 16);
    text.rect = RectAt(record + at + 20);
    const uint32_t offDx = ReadU32(record + at + 36);
    // The string offset counts from the start of the record, not from `at`, and the count is in
    // characters, so wide text doubles the bytes.
    Require(uint64_t{offString} + uint64_t{text.count} * (wide ? 2 : 1), size);
    text.chars = record + offString;
    // An offset of 0 means the record brings no advances, and the field is left as EmfText sets
    // it.
    if (offDx != 0) {
      // Option 0x2000 doubles the advances: 5 characters then need 10 values, or 40 bytes, at
      // offDx.
      const uint64_t advances = uint64_t{text.count} * ((text.options & 0x2000) ? 2 : 1);
      Require(uint64_t{offDx} + 4 * advances, size);
      text.advances = record + offDx;
    }
    if (wide)
      m_callback->TextOutW(text);
    else
      m_callback->TextOutA(text);
  };
  if (type == 83 || type == 84) {
    // `one` reads 40 bytes of fixed fields from `at`, so a single string at 36 needs 76 bytes
    // before it may be called.
    Require(76, size);
    one(36, ReadU32(record + 24), ReadF32(record + 28), ReadF32(record + 32), type == 84);
    return;
  }
  if (type == 96 || type == 97) {
    Require(40, size);
    const uint32_t strings = ReadU32(record + 36);
    // Each string has its own 40-byte entry, while graphics mode and scales are shared. Two
    // strings have entries at 40 and 80 and need at least 120 bytes.
    Require(40 + uint64_t{40} * strings, size);
    for (uint32_t i = 0; i < strings; ++i)
      one(40 + 40 * i, ReadU32(record + 24), ReadF32(record + 28), ReadF32(record + 32), type == 97);
    return;
  }
  // EMR_SMALLTEXTOUT.
  Require(36, size);
  EmfText text;
  text.reference = PointAt(record + 8);
  text.count = ReadU32(record + 16);
  text.options = ReadU32(record + 20);
  text.graphicsMode = ReadU32(record + 24);
  text.xScale = ReadF32(record + 28);
  text.yScale = ReadF32(record + 32);
  text.small = true;
  uint32_t at = 36;
  // Without option 0x100 a 16-byte rectangle sits between head and characters, moving them from 36
  // to 52. Five wide characters then end at 52 + 10 = 62.
  if (!(text.options & 0x100)) {
    Require(52, size);
    text.rect = RectAt(record + 36);
    at = 52;
  }
  const bool narrow = (text.options & 0x200) != 0;
  Require(uint64_t{at} + uint64_t{text.count} * (narrow ? 1 : 2), size);
  text.chars = record + at;
  if (narrow)
    m_callback->TextOutA(text);
  else
    m_callback->TextOutW(text);
}

// Passes fonts carried in a comment to the callback. Anything that does not fit is left with a
// plain return instead of an error, so a damaged font comment does not stop the metafile; fonts
// already handed over from it stay handed over.
void CEMFReader::DispatchSpoolFont(const uint8_t* record, uint32_t size) {
  if (size < 28 || ReadU32(record + 16) != kSpoolFontId) return;
  const uint32_t spoolType = ReadU32(record + 20);
  const uint64_t spoolSize = ReadU32(record + 24);
  // Nothing a spool record names may be read past the comment.
  if (28 + spoolSize > size) return;
  if (spoolType == 2 || spoolType == 4) {
    if (size < 36) return;
    const bool type1 = ReadU32(record + 28) != 0;
    const uint32_t files = ReadU32(record + 32);
    if (36 + uint64_t{4} * files > size) return;
    // The table of file lengths is padded to a multiple of 8. Three files take 12 bytes, rounded
    // to 16, so the first font starts at 36 + 16 = 52.
    uint64_t at = 36 + ((uint64_t{4} * files + 7) & ~uint64_t{7});
    for (uint32_t i = 0; i < files; ++i) {
      const uint32_t length = ReadU32(record + 36 + 4 * uint64_t{i});
      if (at + length > size) return;
      if (length > 0) m_callback->AddSpoolFont(record + at, length, type1, 0, 0, false);
      // Each font starts on a multiple of 4 from the start of the record: one of 10 bytes at 52
      // ends at 62, and the next begins at 64. An empty entry makes no call but keeps its place in
      // the table.
      at = (at + length + 3) & ~uint64_t{3};
    }
  } else if (spoolType == 7 || spoolType == 8) {
    // Two 32-bit values at 28 and 32 come before the font and are counted in spoolSize, hence the
    // 8 subtracted below. As 28 + spoolSize fits the record, 36 + length fits it too.
    if (spoolSize < 8 || size < 36) return;
    const uint32_t length = static_cast<uint32_t>(spoolSize - 8);
    if (length == 0) return;
    m_callback->AddSpoolFont(record + 36, length, false, ReadU32(record + 28), ReadU32(record + 32),
                             spoolType == 8);
  }
}

// Offers an EMF+ comment to the callback, which may refuse it; m_skip then stays as it was. If it
// plays the block, its answer decides whether ReadNextRecord hides the plain records from here on.
int32_t CEMFReader::HandleEmfPlusComment(const uint8_t* record) {
  if (!m_callback->AcceptsEmfPlus(record)) return 1;
  const uint32_t size = m_currentSize;
  // The block ends with the comment's data or the record, whichever comes first.
  const uint64_t declared = uint64_t{ReadU32(record + 8)};
  // The declared length counts from offset 12 and includes the 4-byte id, so the block itself
  // starts at 16. With a record of 64 bytes and 40 declared, the end is 52 and the block has 36
  // bytes.
  const uint64_t blockEnd = std::min<uint64_t>(size, declared + 12);
  if (blockEnd <= 16) return 1;
  const uint32_t blockLength = static_cast<uint32_t>(blockEnd - 16);
  // Objects continued over several comments are joined by the EMF+ reader, which sees every
  // block in turn.
  m_skip = m_callback->PlayEmfPlus(record + 16, blockLength);
  return 1;
}

// Fills one EmfBlt from any of the blit layouts and then makes the matching call. The whole record
// is decoded before the second switch, so a malformed one raises before anything of it is drawn.
void CEMFReader::DispatchBlt(const uint8_t* record, uint32_t type, uint32_t size) {
  EmfBlt blt;
  // Every blit record starts with its bounds; a record too short for them is malformed before
  // its own size is checked below.
  Require(24, size);
  blt.bounds = RectAt(record + 8);
  switch (type) {
    case 114:  // AlphaBlend
    case 116:  // TransparentBlt
    case 77:   // StretchBlt
    case 76:   // BitBlt
    case 78:   // MaskBlt
      // The minimum is where each layout's fixed fields end: 100 after the source bitmap's four
      // values, 108 with the source extent added, and 128 for MaskBlt, whose mask values start at
      // 112.
      Require(type == 76 ? 100 : type == 78 ? 128 : 108, size);
      blt.xDest = ReadI32(record + 24);
      blt.yDest = ReadI32(record + 28);
      blt.cxDest = ReadI32(record + 32);
      blt.cyDest = ReadI32(record + 36);
      blt.rop = ReadU32(record + 40);
      blt.xSrc = ReadI32(record + 44);
      blt.ySrc = ReadI32(record + 48);
      blt.srcTransform = XFormAt(record + 52);
      blt.srcBackground = ColorAt(record + 76);
      blt.source = DibAt(record, size, 84, ReadU32(record + 80));
      if (type == 78) {
        blt.xMask = ReadI32(record + 100);
        blt.yMask = ReadI32(record + 104);
        blt.mask = DibAt(record, size, 112, ReadU32(record + 108));
      } else if (type != 76) {
        // BitBlt and MaskBlt records have no source extent, so for them cxSrc and cySrc are not
        // set here.
        blt.cxSrc = ReadI32(record + 100);
        blt.cySrc = ReadI32(record + 104);
      }
      break;
    case 79:  // PlgBlt
      Require(140, size);
      // PlgBlt gives its destination as three points instead of a corner and an extent, which
      // shifts the fields after them compared with the other blits.
      for (int i = 0; i < 3; ++i) blt.plg[i] = PointAt(record + 24 + 8 * i);
      blt.xSrc = ReadI32(record + 48);
      blt.ySrc = ReadI32(record + 52);
      blt.cxSrc = ReadI32(record + 56);
      blt.cySrc = ReadI32(record + 60);
      blt.srcTransform = XFormAt(record + 64);
      blt.srcBackground = ColorAt(record + 88);
      blt.source = DibAt(record, size, 96, ReadU32(record + 92));
      blt.xMask = ReadI32(record + 112);
      blt.yMask = ReadI32(record + 116);
      blt.mask = DibAt(record, size, 124, ReadU32(record + 120));
      break;
    default:  // SetDIBitsToDevice (80), StretchDIBits (81)
      // These two layouts put the source position and extent straight after the destination
      // corner, and have neither a source transform nor a mask.
      Require(type == 80 ? 76 : 80, size);
      blt.xDest = ReadI32(record + 24);
      blt.yDest = ReadI32(record + 28);
      blt.xSrc = ReadI32(record + 32);
      blt.ySrc = ReadI32(record + 36);
      blt.cxSrc = ReadI32(record + 40);
      blt.cySrc = ReadI32(record + 44);
      blt.source.info = RangeAt(record, size, ReadU32(record + 48), ReadU32(record + 52));
      blt.source.bits = RangeAt(record, size, ReadU32(record + 56), ReadU32(record + 60));
      blt.source.usage = ReadU32(record + 64);
      if (type == 80) {
        blt.startScan = ReadU32(record + 68);
        blt.scanCount = ReadU32(record + 72);
        // This record has no destination extent of its own; the pixels are placed at source size.
        blt.cxDest = blt.cxSrc;
        blt.cyDest = blt.cySrc;
      } else {
        blt.rop = ReadU32(record + 68);
        blt.cxDest = ReadI32(record + 72);
        blt.cyDest = ReadI32(record + 76);
      }
      break;
  }
  switch (type) {
    case 114:
      m_callback->AlphaBlend(blt);
      break;
    case 76:
      m_callback->BitBlt(blt);
      break;
    case 77:
      m_callback->StretchBlt(blt);
      break;
    case 116:
      m_callback->TransparentBlt(blt);
      break;
    case 78:
      m_callback->MaskBlt(blt);
      break;
    case 79:
      m_callback->PlgBlt(blt);
      break;
    case 80:
      m_callback->SetDIBitsToDevice(blt);
      break;
    default:
      m_callback->StretchDIBits(blt);
      break;
  }
}

// Returns 1 to go on and 0 to stop, which happens on a null record or the end record. Types
// without a branch return 1 as well, so an unknown record is passed over and not treated as an
// error.
int32_t CEMFReader::DispatchRecord(const uint8_t* record) {
  if (!record) return 0;
  const uint32_t type = ReadU32(record);
  const uint32_t size = m_currentSize;
  if (type == 14) return 0;
  // ReadHeader has already consumed the header, so a second one marks the data as malformed.
  if (type == 1) Malformed();
  if (IsIgnoredType(type)) return 1;
  IEMFCallback* cb = m_callback;
  switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 56:
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
    case 90:
    case 91:
    case 92:
      DispatchPoly(record, type, size);
      return 1;
    case 70: {
      if (size < 16) return 1;
      const uint32_t id = ReadU32(record + 12);
      if (id == kEmfPlusId) {
        // An EMF+ comment under 28 bytes is ignored without an error, and m_skip keeps its value.
        if (size >= 28) HandleEmfPlusComment(record);
      } else if (id == 0) {
        DispatchSpoolFont(record, size);
      }
      return 1;
    }
    case 83:
    case 84:
    case 96:
    case 97:
    case 108:
      DispatchText(record, type, size);
      return 1;
    case 76:
    case 77:
    case 78:
    case 79:
    case 80:
    case 81:
    case 114:
    case 116:
      DispatchBlt(record, type, size);
      return 1;
    default:
      break;
  }
  // Records without variable parts: the least size, then the call.
  auto need = [&](uint32_t least) { Require(least, size); };
  // Offsets start at 8, after the type and size. Calls such as SaveDC or BeginPath read no fields
  // and therefore need no size check.
  switch (type) {
    case 40:
      need(12);
      cb->DeleteObject(ReadU32(record + 8));
      break;
    case 37:
    case 48:
      need(12);
      cb->SelectObject(ReadU32(record + 8));
      break;
    case 115:
      need(12);
      cb->SetLayout(ReadU32(record + 8));
      break;
    case 33:
      cb->SaveDC();
      break;
    case 34:
      need(12);
      cb->RestoreDC(ReadI32(record + 8));
      break;
    case 25:
      need(12);
      cb->SetBkColor(ColorAt(record + 8));
      break;
    case 18:
      need(12);
      cb->SetBkMode(ReadU32(record + 8));
      break;
    case 24:
      need(12);
      cb->SetTextColor(ColorAt(record + 8));
      break;
    case 22:
      need(12);
      cb->SetTextAlign(ReadU32(record + 8));
      break;
    case 120:
      need(16);
      cb->SetTextJustification(ReadI32(record + 8), ReadI32(record + 12));
      break;
    case 16:
      need(12);
      cb->SetMapperFlags(ReadU32(record + 8));
      break;
    case 20:
      need(12);
      cb->SetROP2(ReadU32(record + 8));
      break;
    case 49: {
      need(16);
      const uint32_t count = ReadU16(record + 14);
      // Palette entries take 4 bytes each and are handed over undecoded, so their full extent has
      // to be checked here.
      Require(16 + uint64_t{4} * count, size);
      cb->CreatePalette(ReadU32(record + 8), ReadU16(record + 12), count, record + 16);
      break;
    }
    case 39:
      need(24);
      cb->CreateBrushIndirect(ReadU32(record + 8), ReadU32(record + 12), ColorAt(record + 16),
                              ReadU32(record + 20));
      break;
    case 93:
    case 94: {
      need(32);
      const EmfDib dib = DibAt(record, size, 16, ReadU32(record + 12));
      if (type == 94)
        cb->CreateDIBPatternBrush(ReadU32(record + 8), dib);
      else
        cb->CreateMonoBrush(ReadU32(record + 8), dib);
      break;
    }
    case 13:
      need(16);
      cb->SetBrushOrg(PointAt(record + 8));
      break;
    case 38:
      need(28);
      cb->CreatePen(ReadU32(record + 8), ReadU32(record + 12), PointAt(record + 16), ColorAt(record + 24));
      break;
    case 95: {
      need(52);
      EmfDib dib;
      dib.info = RangeAt(record, size, ReadU32(record + 12), ReadU32(record + 16));
      dib.bits = RangeAt(record, size, ReadU32(record + 20), ReadU32(record + 24));
      const uint32_t entries = ReadU32(record + 48);
      // The style entries follow the fixed part and go to the callback as raw bytes with their
      // count; 3 entries need 52 + 12 = 64 bytes.
      Require(52 + uint64_t{4} * entries, size);
      cb->ExtCreatePen(ReadU32(record + 8), dib, ReadU32(record + 28), ReadU32(record + 32),
                       ReadU32(record + 36), ColorAt(record + 40), ReadU32(record + 44), entries,
                       record + 52);
      break;
    }
    case 82:
      need(104);
      // The font description is passed on with everything up to the record's end, at least 92
      // bytes, leaving the callback to tell its variants apart by length.
      cb->ExtCreateFontIndirect(ReadU32(record + 8), record + 12, size - 12);
      break;
    case 17:
      need(12);
      cb->SetMapMode(ReadU32(record + 8));
      break;
    case 10:
      need(16);
      cb->SetWindowOrg(PointAt(record + 8));
      break;
    case 12:
      need(16);
      cb->SetViewportOrg(PointAt(record + 8));
      break;
    case 9:
      need(16);
      cb->SetWindowExt(PointAt(record + 8));
      break;
    case 11:
      need(16);
      cb->SetViewportExt(PointAt(record + 8));
      break;
    case 32:
    case 31: {
      need(24);
      const int32_t a = ReadI32(record + 8), b = ReadI32(record + 12), c = ReadI32(record + 16),
                    d = ReadI32(record + 20);
      if (type == 32)
        cb->ScaleWindowExt(a, b, c, d);
      else
        cb->ScaleViewportExt(a, b, c, d);
      break;
    }
    case 35:
      need(32);
      cb->SetWorldTransform(XFormAt(record + 8));
      break;
    case 36:
      need(36);
      cb->ModifyWorldTransform(XFormAt(record + 8), ReadU32(record + 32));
      break;
    case 57:
      need(12);
      cb->SetArcDirection(ReadU32(record + 8));
      break;
    case 27:
      need(16);
      cb->MoveTo(PointAt(record + 8));
      break;
    case 54:
      need(16);
      cb->LineTo(PointAt(record + 8));
      break;
    case 55:
    case 45:
    case 46:
    case 47: {
      need(40);
      const EmfRect box = RectAt(record + 8);
      const EmfPoint start = PointAt(record + 24), end = PointAt(record + 32);
      if (type == 55)
        cb->ArcTo(box, start, end);
      else if (type == 45)
        cb->Arc(box, start, end);
      else if (type == 46)
        cb->Chord(box, start, end);
      else
        cb->Pie(box, start, end);
      break;
    }
    case 41:
      need(28);
      cb->AngleArc(PointAt(record + 8), ReadU32(record + 16), ReadF32(record + 20), ReadF32(record + 24));
      break;
    case 19:
      need(12);
      cb->SetPolyFillMode(ReadU32(record + 8));
      break;
    case 43:
      need(24);
      cb->Rectangle(RectAt(record + 8));
      break;
    case 42:
      need(24);
      cb->Ellipse(RectAt(record + 8));
      break;
    case 44:
      need(32);
      cb->RoundRect(RectAt(record + 8), PointAt(record + 24));
      break;
    case 58:
      need(12);
      cb->SetMiterLimit(ReadF32(record + 8));
      break;
    case 59:
      cb->BeginPath();
      break;
    case 60:
      cb->EndPath();
      break;
    case 68:
      cb->AbortPath();
      break;
    case 61:
      cb->CloseFigure();
      break;
    case 65:
      cb->FlattenPath();
      break;
    case 66:
      cb->WidenPath();
      break;
    case 62:
      cb->FillPath();
      break;
    case 64:
      cb->StrokePath();
      break;
    case 63:
      cb->StrokeAndFillPath();
      break;
    case 71:
      // 64 is the region's offset of 32 plus its 32-byte header; RegionAt then checks the
      // rectangles. The same sum gives 72 for FrameRgn and 60 for the two region calls after it.
      need(64);
      cb->FillRgn(ReadU32(record + 28), RegionAt(record, size, 32));
      break;
    case 72:
      need(72);
      cb->FrameRgn(ReadU32(record + 28), ReadI32(record + 32), ReadI32(record + 36),
                   RegionAt(record, size, 40));
      break;
    case 73:
      need(60);
      cb->InvertRgn(RegionAt(record, size, 28));
      break;
    case 74:
      need(60);
      cb->PaintRgn(RegionAt(record, size, 28));
      break;
    case 29:
      need(24);
      cb->ExcludeClipRect(RectAt(record + 8));
      break;
    case 75:
      need(16);
      // A region at 16 needs 48 bytes for its header alone. A shorter record is taken to have
      // none, and the callback receives the mode with empty bytes.
      cb->ExtSelectClipRgn(ReadU32(record + 12), size >= 48 ? RegionAt(record, size, 16) : EmfBytes{});
      break;
    case 30:
      need(24);
      cb->IntersectClipRect(RectAt(record + 8));
      break;
    case 26:
      need(16);
      cb->OffsetClipRgn(PointAt(record + 8));
      break;
    case 67:
      need(12);
      cb->SelectClipPath(ReadU32(record + 8));
      break;
    case 28:
      cb->SetMetaRgn();
      break;
    case 21:
      need(12);
      cb->SetStretchBltMode(ReadU32(record + 8));
      break;
    case 15:
      need(20);
      cb->SetPixel(PointAt(record + 8), ColorAt(record + 16));
      break;
    case 53:
      need(24);
      cb->ExtFloodFill(PointAt(record + 8), ColorAt(record + 16), ReadU32(record + 20));
      break;
    case 118: {
      need(36);
      const uint32_t vertices = ReadU32(record + 24);
      const uint32_t shapes = ReadU32(record + 28);
      const uint32_t mode = ReadU32(record + 32);
      // An unknown mode gives no shape size to check against, so the record is skipped.
      if (mode > 2) break;
      // Mode 2 draws triangles with three 4-byte indices each, the other modes rectangles with
      // two.
      const uint64_t perShape = mode == 2 ? 12 : 8;
      Require(36 + uint64_t{16} * vertices + perShape * shapes, size);
      m_vertices.resize(vertices);
      const uint8_t* p = record + 36;
      for (uint32_t i = 0; i < vertices; ++i, p += 16)
        m_vertices[i] = {ReadI32(p),      ReadI32(p + 4),  ReadU16(p + 8),
                         ReadU16(p + 10), ReadU16(p + 12), ReadU16(p + 14)};
      // Turns bytes per shape into a number of indices: 5 triangles give 12 / 4 * 5 = 15. `p`
      // already stands behind the last vertex, where the indices begin.
      const uint64_t indexCount = perShape / 4 * shapes;
      m_indices.resize(indexCount);
      for (uint64_t i = 0; i < indexCount; ++i, p += 4) m_indices[i] = ReadU32(p);
      if (mode == 2)
        cb->GradientFillTriangle(m_vertices.data(), vertices, m_indices.data(), shapes);
      else
        cb->GradientFillRect(m_vertices.data(), vertices, m_indices.data(), shapes, mode);
      break;
    }
    default:
      break;
  }
  return 1;
}

}  // namespace GDI
}  // namespace TQ
