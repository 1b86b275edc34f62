// The object side of the EMF+ reader: Object records and the objects nested inside them.

#include "engine/foundation/errors.h"
#include "engine/vector/emfplus/emfplus_bytes.h"
#include "engine/vector/emfplus/emfplus_reader.h"
#include "engine/vector/emfplus/gdiplus_brush.h"
#include "engine/vector/emfplus/gdiplus_image.h"
#include "engine/vector/emfplus/gdiplus_pen.h"
#include "engine/vector/emfplus/gdiplus_region.h"

namespace TQ::GDIPlus {

namespace {

void Require(bool ok) {
  // Structural faults that the cursor's own bounds checks cannot see, such as a missing child
  // object, end the parse here with ErrorInvalidFormat.
  if (!ok) ThrowEngineError(ErrorInvalidFormat);
}

tq_matrix TakeMatrix(CEMFPlusCursor& c) {
  // Six consecutive 32-bit floats, 24 bytes, are claimed in one step, so the reads below need no
  // further bounds check.
  const uint8_t* p = c.Take(24);
  return tq_matrix(ReadF32(p), ReadF32(p + 4), ReadF32(p + 8), ReadF32(p + 12), ReadF32(p + 16),
                   ReadF32(p + 20));
}

tq_point TakePoint(CEMFPlusCursor& c) {
  const float x = c.F32();
  return {x, c.F32()};
}

// `count` elements of `each` bytes, the product checked in 64 bits.
const uint8_t* TakeArray(CEMFPlusCursor& c, uint32_t count, uint32_t each) {
  return c.Take(uint64_t(count) * each);
}

// Positions then colours or factors, one common count.
SEMFPlusBlend TakeBlend(CEMFPlusCursor& c, bool colors) {
  // The arrays stay in the record; the blend only points at them, so it must not outlive the
  // record bytes. Whichever of colors and factors is set tells the receiver which kind of blend it
  // has.
  SEMFPlusBlend b;
  b.count = c.U32();
  // Each stop costs 4 bytes of position and 4 of colour or factor, so 3 stops need 24 bytes. Both
  // arrays are checked together before either pointer is handed out.
  c.Need(uint64_t(b.count) * 8);
  b.positions = TakeArray(c, b.count, 4);
  (colors ? b.colors : b.factors) = TakeArray(c, b.count, 4);
  return b;
}

// A nested object of declared size: read within its own end, then stepped over whole.
template <class F>
auto ReadSized(CEMFPlusCursor& c, F&& read) {
  // The outer cursor passes the whole object before it is parsed, and the position that read
  // leaves in `at` is dropped. If 40 bytes are declared and the object uses 36, the caller still
  // resumes 40 bytes after the start. The inner end also keeps a nested object from reading into
  // the fields that follow it.
  const uint32_t size = c.U32();
  const uint8_t* start = c.Take(size);
  const uint8_t* at = start;
  auto object = read(at, start + size);
  return object;
}

}  // namespace

// Like the other readers here, this works on a local cursor and writes the caller's cursor back
// only at the end. That is how consecutive objects chain: the next read starts where this one
// stopped. After a throw the caller's cursor is unchanged.
ISmartPtr<PDF::CGDIPlusPath> CEMFPlusReader::ReadPath(uint32_t id, const uint8_t*& cursor,
                                                      const uint8_t* end) {
  CEMFPlusCursor c(cursor, end);
  c.U32();  // version
  const uint32_t count = c.U32();
  // Only the low 16 bits carry the flags tested here; the upper half is dropped before it can
  // reach ReadPoints.
  const uint32_t flags = c.U32() & 0xFFFF;
  Require(!(flags & 0x1000));  // run-length coded types are not written by any producer we know
  // The points and their type bytes must fit before the path is made.
  const uint64_t least = uint64_t(count) * ((flags & 0x0800) ? 2 : (flags & 0x4000) ? 4 : 8) + count;
  // This is a lower bound: 10 points need 30 bytes with 0x0800, 50 with 0x4000 and 90 with
  // neither. It stops a huge count from making the receiver size its arrays for points the record
  // cannot hold.
  c.Need(least);
  ISmartPtr<PDF::CGDIPlusPath> path = m_callback->CreatePath(id, count, (flags & 0x2000) != 0);
  // When the receiver made no path, or one of another size, the points are still decoded, into a
  // scratch buffer, because the type bytes can only be found by passing over the points.
  tq_point* points = path && path->Count() == count ? path->Points() : PointBuffer(count);
  const uint8_t* types = ReadPoints(points, count, flags, c.Position(), end);
  c.MoveTo(types);
  // Taken even when there is no path to fill, so that the cursor ends after the whole object. The
  // check is needed again because the points may have used more than the minimum tested above.
  const uint8_t* typeBytes = c.Take(count);
  // The count test keeps memcpy from being given a possibly null array for an empty path.
  if (path && path->Count() == count && count) std::memcpy(path->Types(), typeBytes, count);
  cursor = c.Position();
  return path;
}

// Reads a region tree depth first, in the order node type, left subtree, right subtree. An unknown
// type yields null with only its type word consumed: at the top that simply makes no region, but
// as a child it fails the parent's check.
ISmartPtr<PDF::CGDIPlusRegion> CEMFPlusReader::ReadRegionNode(uint32_t id, const uint8_t*& cursor,
                                                              const uint8_t* end, uint32_t depth) {
  // Deeper trees than any producer writes would only exhaust the stack.
  Require(depth <= PDF::CGDIPlusRegion::kMaxDepth);
  CEMFPlusCursor c(cursor, end);
  const uint32_t type = c.U32();
  ISmartPtr<PDF::CGDIPlusRegion> node;
  if (type >= 1 && type <= 5) {
    const uint8_t* at = c.Position();
    // Both children advance the same `at`, so the left one must be read first: its end is the only
    // thing that tells where the right one begins. Neither carries a size.
    ISmartPtr<PDF::CGDIPlusRegion> left = ReadRegionNode(kNoObjectId, at, end, depth + 1);
    ISmartPtr<PDF::CGDIPlusRegion> right = ReadRegionNode(kNoObjectId, at, end, depth + 1);
    Require(left && right);
    c.MoveTo(at);
    // The node type doubles as the combine mode. The raw child pointers are kept alive by left and
    // right only until this block ends, so the receiver must take its own references to keep them.
    node = m_callback->CreateCombineRegion(id, type, left.Get(), right.Get());
  } else if (type == 0x10000000) {
    const uint8_t* p = c.Take(16);
    node = m_callback->CreateRectRegion(id, ReadRectF(p));
  } else if (type == 0x10000001) {
    ISmartPtr<PDF::CGDIPlusPath> path =
        ReadSized(c, [&](const uint8_t*& at, const uint8_t* e) { return ReadPath(kNoObjectId, at, e); });
    Require(bool(path));
    node = m_callback->CreatePathRegion(id, path.Get());
  } else if (type == 0x10000002) {
    node = m_callback->CreateEmptyRegion(id);
  } else if (type == 0x10000003) {
    node = m_callback->CreateInfiniteRegion(id);
  }
  cursor = c.Position();
  return node;
}

// An image has no length of its own in this layout, so `end` must be the end of the object that
// encloses it. Unknown types return null.
ISmartPtr<PDF::CGDIPlusImage> CEMFPlusReader::ReadImage(uint32_t id, const uint8_t*& cursor,
                                                        const uint8_t* end) {
  CEMFPlusCursor c(cursor, end);
  c.U32();  // version
  const uint32_t type = c.U32();
  ISmartPtr<PDF::CGDIPlusImage> image;
  if (type == 2) {
    const uint32_t metafileType = c.U32();
    const uint32_t size = c.U32();
    const uint8_t* data = c.Take(size);
    image = m_callback->CreateMetafileImage(id, metafileType, data, size);
  } else if (type == 1) {
    const int32_t width = c.I32();
    const int32_t height = c.I32();
    const int32_t stride = c.I32();
    const uint32_t format = c.U32();
    const uint32_t bitmapType = c.U32();
    if (bitmapType == 1) {
      // Compressed data takes everything up to `end`, so nothing can follow such an image in its
      // enclosing object.
      const uint64_t length = c.Left();
      const uint8_t* data = c.Take(length);
      image = m_callback->CreateCompressedImage(id, data, uint32_t(length));
    } else if (bitmapType == 0) {
      const uint8_t* palette = nullptr;
      if (format & 0x10000) {
        // The pointer is taken before the flags word, since the receiver expects flags, count and
        // entries together. The two reads below check the entries against the record and step over
        // them.
        palette = c.Position();
        c.U32();  // palette flags
        TakeArray(c, c.U32(), 4);
      }
      // Stride may be negative, so the size uses the magnitude: stride -400 and height 100 give
      // 40000 bytes. The product of two 32-bit values fits in 64 bits, and the signed stride still
      // goes to the receiver.
      const int64_t bytes = int64_t(stride) * int64_t(height);
      const uint8_t* pixels = c.Take(uint64_t(bytes < 0 ? -bytes : bytes));
      image = m_callback->CreateBitmapImage(id, width, height, stride, format, pixels, palette);
    }
  }
  cursor = c.Position();
  return image;
}

ISmartPtr<PDF::CGDIPlusCustomLineCap> CEMFPlusReader::ReadCustomLineCap(uint32_t id, const uint8_t*& cursor,
                                                                        const uint8_t* end) {
  CEMFPlusCursor c(cursor, end);
  c.U32();  // version
  const uint32_t type = c.U32();
  ISmartPtr<PDF::CGDIPlusCustomLineCap> cap;
  if (type == 1) {
    // Nine 4-byte fields and two 8-byte points make 52 bytes.
    c.Need(52);
    SEMFPlusArrowCapData a;
    a.width = c.F32();
    a.height = c.F32();
    a.middleInset = c.F32();
    a.filled = c.U32() != 0;
    a.startCap = c.U32();
    a.endCap = c.U32();
    a.join = c.U32();
    a.miterLimit = c.F32();
    a.widthScale = c.F32();
    a.fillHotSpot = TakePoint(c);
    a.lineHotSpot = TakePoint(c);
    cap = m_callback->CreateArrowLineCap(id, a);
  } else if (type == 0) {
    // Eight 4-byte fields, the flags included, and two 8-byte points make 48 bytes; the optional
    // paths come after them.
    c.Need(48);
    SEMFPlusLineCapData d;
    const uint32_t flags = c.U32();
    d.baseCap = c.U32();
    d.baseInset = c.F32();
    d.startCap = c.U32();
    d.endCap = c.U32();
    d.join = c.U32();
    d.miterLimit = c.F32();
    d.widthScale = c.F32();
    d.fillHotSpot = TakePoint(c);
    d.lineHotSpot = TakePoint(c);
    auto path = [&](const uint8_t*& at, const uint8_t* e) { return ReadPath(kNoObjectId, at, e); };
    // These own the paths while the data struct holds raw pointers, so they must live until
    // CreateDefaultLineCap returns.
    ISmartPtr<PDF::CGDIPlusPath> fill, line;
    if (flags & 0x01) fill = ReadSized(c, path);
    if (flags & 0x02) line = ReadSized(c, path);
    d.fillPath = fill.Get();
    d.linePath = line.Get();
    cap = m_callback->CreateDefaultLineCap(id, d);
  }
  cursor = c.Position();
  return cap;
}

ISmartPtr<PDF::CGDIPlusBrush> CEMFPlusReader::ReadBrush(uint32_t id, const uint8_t*& cursor,
                                                        const uint8_t* end) {
  CEMFPlusCursor c(cursor, end);
  c.U32();  // version
  const uint32_t type = c.U32();
  ISmartPtr<PDF::CGDIPlusBrush> brush;
  switch (type) {
    case 0:
      brush = m_callback->CreateSolidBrush(id, c.U32());
      break;
    case 1: {
      const uint32_t style = c.U32();
      // Read in its own statement because C++ leaves the order of argument evaluation open; two
      // reads inside the call could swap the colours.
      const uint32_t fore = c.U32();
      brush = m_callback->CreateHatchBrush(id, style, fore, c.U32());
      break;
    }
    case 2: {
      const uint32_t flags = c.U32();
      const uint32_t wrap = c.U32();
      tq_matrix matrix;
      if (flags & 0x02) matrix = TakeMatrix(c);
      ISmartPtr<PDF::CGDIPlusImage> image;
      // A texture brush may end without an image; the receiver then gets a null image.
      if (c.Left()) {
        const uint8_t* at = c.Position();
        image = ReadImage(kNoObjectId, at, end);
        c.MoveTo(at);
      }
      brush =
          m_callback->CreateTextureBrush(id, flags, image.Get(), wrap, (flags & 0x02) ? &matrix : nullptr);
      break;
    }
    case 3: {
      SEMFPlusPathGradientData g;
      g.flags = c.U32();
      g.wrapMode = c.U32();
      g.centerColor = c.U32();
      g.center = TakePoint(c);
      g.surroundingCount = c.U32();
      g.surroundingColors = TakeArray(c, g.surroundingCount, 4);
      ISmartPtr<PDF::CGDIPlusPath> boundary;
      // Flag 0x01 selects a sized path object, otherwise a count and 8-byte points follow. The
      // receiver therefore sees either boundaryPath or the boundaryPoints pair filled, not both.
      if (g.flags & 0x01) {
        boundary =
            ReadSized(c, [&](const uint8_t*& at, const uint8_t* e) { return ReadPath(kNoObjectId, at, e); });
        Require(bool(boundary));
        g.boundaryPath = boundary.Get();
      } else {
        g.boundaryCount = c.U32();
        g.boundaryPoints = TakeArray(c, g.boundaryCount, 8);
      }
      if (g.flags & 0x02) {
        g.hasMatrix = true;
        g.matrix = TakeMatrix(c);
      }
      // The optional blocks have no tags, so they must be read in this order: matrix, blend,
      // focus. Preset colours win when both blend flags are set.
      if (g.flags & 0x04)
        g.blend = TakeBlend(c, true);
      else if (g.flags & 0x08)
        g.blend = TakeBlend(c, false);
      if (g.flags & 0x40) {
        c.U32();
        g.focusX = c.F32();
        g.focusY = c.F32();
      }
      brush = m_callback->CreatePathGradientBrush(id, g);
      break;
    }
    case 4: {
      SEMFPlusLinearGradientData g;
      g.flags = c.U32();
      g.wrapMode = c.U32();
      const uint8_t* r = c.Take(16);
      g.rect = ReadRectF(r);
      g.startColor = c.U32();
      g.endColor = c.U32();
      c.Take(8);  // reserved
      if (g.flags & 0x02) {
        g.hasMatrix = true;
        g.matrix = TakeMatrix(c);
      }
      // Preset colours exclude the factor blends. Without them both directions may be present,
      // horizontal first: flags 0x18 read blend and then verticalBlend.
      if (g.flags & 0x04) {
        g.blend = TakeBlend(c, true);
      } else {
        if (g.flags & 0x08) g.blend = TakeBlend(c, false);
        if (g.flags & 0x10) g.verticalBlend = TakeBlend(c, false);
      }
      brush = m_callback->CreateLinearGradientBrush(id, g);
      break;
    }
    default:
      break;
  }
  cursor = c.Position();
  return brush;
}

// Decodes one Object record, where `size` counts the 12-byte record header too. The flags word is
// read before any size check, so the caller must pass at least a complete header. The objects
// returned by the readers are dropped here; one survives only if the receiver keeps it under `id`.
void CEMFPlusReader::ReadObjectRecord(const uint8_t* r, uint32_t size) {
  const uint16_t flags = ReadU16(r + 2);
  const uint32_t id = flags & 0xFF;
  // Flags 0x0203 give id 3 and type 2, a pen.
  const uint32_t type = (flags >> 8) & 0x7F;
  const uint8_t* end = r + size;
  auto min = [size](uint64_t least) { Require(size >= least); };
  const uint8_t* at = r + 12;
  switch (type) {
    case 1:
      min(20);
      ReadBrush(id, at, end);
      break;
    case 2: {
      min(32);
      CEMFPlusCursor c(r + 20, end);
      const uint32_t penFlags = c.U32();
      SEMFPlusPenData pen;
      pen.unit = c.U32();
      pen.width = c.F32();
      // Each optional field exists only if its bit is set, and they are packed in bit order, so a
      // skipped or reordered read would shift all that follow. With penFlags 0x0012 only startCap
      // and miterLimit are read, 8 bytes, and the rest keep their defaults.
      if (penFlags & 0x0001) {
        pen.hasMatrix = true;
        pen.matrix = TakeMatrix(c);
      }
      if (penFlags & 0x0002) pen.startCap = c.U32();
      if (penFlags & 0x0004) pen.endCap = c.U32();
      if (penFlags & 0x0008) pen.join = c.U32();
      if (penFlags & 0x0010) pen.miterLimit = c.F32();
      if (penFlags & 0x0020) pen.lineStyle = c.U32();
      if (penFlags & 0x0040) pen.dashedLineCap = c.U32();
      if (penFlags & 0x0080) pen.dashOffset = c.F32();
      if (penFlags & 0x0100) {
        pen.dashCount = c.U32();
        pen.dashes = TakeArray(c, pen.dashCount, 4);
        // A dash array overrides any line style read above.
        pen.lineStyle = 5;
      }
      if (penFlags & 0x0200) pen.alignment = c.U32();
      if (penFlags & 0x0400) {
        pen.compoundCount = c.U32();
        pen.compound = TakeArray(c, pen.compoundCount, 4);
      }
      auto cap = [&](const uint8_t*& p, const uint8_t* e) { return ReadCustomLineCap(kNoObjectId, p, e); };
      // The caps, like the brush below, must stay owned here until CreatePen returns, because pen
      // holds only raw pointers.
      ISmartPtr<PDF::CGDIPlusCustomLineCap> startCap, endCap;
      if (penFlags & 0x0800) startCap = ReadSized(c, cap);
      if (penFlags & 0x1000) endCap = ReadSized(c, cap);
      pen.customStartCap = startCap.Get();
      pen.customEndCap = endCap.Get();
      const uint8_t* brushAt = c.Position();
      Require(c.Left() >= 8);  // a pen always carries its brush
      ISmartPtr<PDF::CGDIPlusBrush> brush = ReadBrush(kNoObjectId, brushAt, end);
      pen.brush = brush.Get();
      m_callback->CreatePen(id, pen);
      break;
    }
    case 3:
      min(24);
      ReadPath(id, at, end);
      break;
    case 4:
      min(20);
      // The root node starts 8 bytes after the record header; ReadRegionNode checks its bytes
      // itself.
      at = r + 20;
      ReadRegionNode(id, at, end);
      break;
    case 5:
      min(20);
      ReadImage(id, at, end);
      break;
    case 6: {
      min(36);
      const uint32_t length = ReadU32(r + 32);
      // The length counts UTF-16 units, so 5 units need 46 bytes. The 64-bit sum keeps a huge
      // length from wrapping past the check.
      min(36 + 2 * uint64_t(length));
      m_callback->CreateFont(id, r + 36, length, ReadU32(r + 24), ReadF32(r + 16), ReadU32(r + 20));
      break;
    }
    case 7: {
      min(72);
      SEMFPlusStringFormatData f;
      f.flags = ReadU32(r + 16);
      f.language = ReadU32(r + 20);
      f.alignment = ReadU32(r + 24);
      f.lineAlign = ReadU32(r + 28);
      f.digitSubstitution = ReadU32(r + 32);
      f.digitLanguage = ReadU32(r + 36);
      f.firstTabOffset = ReadF32(r + 40);
      f.hotkeyPrefix = ReadU32(r + 44);
      f.leadingMargin = ReadF32(r + 48);
      f.trailingMargin = ReadF32(r + 52);
      f.tracking = ReadF32(r + 56);
      f.trimming = ReadU32(r + 60);
      f.tabStopCount = ReadU32(r + 64);
      f.rangeCount = ReadU32(r + 68);
      // With 2 tab stops and 1 range the record needs 72 + 8 + 8 = 88 bytes, and the ranges start
      // at offset 80. The check must come before the pointers below are formed.
      min(72 + 4 * uint64_t(f.tabStopCount) + 8 * uint64_t(f.rangeCount));
      f.tabStops = r + 72;
      f.ranges = r + 72 + 4 * size_t(f.tabStopCount);
      m_callback->CreateStringFormat(id, f);
      break;
    }
    case 8:
      min(36);
      m_callback->CreateImageAttributes(id, ReadU32(r + 20), ReadU32(r + 24), ReadU32(r + 28));
      break;
    default:
      break;  // custom line caps as top-level objects and unknown types
  }
}

}  // namespace TQ::GDIPlus
