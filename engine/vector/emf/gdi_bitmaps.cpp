// Bitmaps of the EMF importer: device-independent bitmaps decoded into engine bitmaps, and the
// bit-block records drawn under their raster operations.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/vector/emf/gdi_importer.h"

namespace TQ {
namespace PDF {

namespace {

// Turns the bitmaps inside EMF records into engine bitmaps and paints them on the PDF graphics.
// The block-transfer methods reduce their record to two matrices, one from the unit square to the
// destination and one from the unit square to the source pixels, and hand both to DrawBitmap,
// which decodes the DIB and chooses how to paint by raster operation. With flag 0x1000 set, runs
// of records that build a masked picture by XOR, AND and XOR are followed through the m_mask
// members and m_coverage. That state lives from one record to the next, so records have to arrive
// in file order.
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kSrcAnd = 0x008800C6;
constexpr uint32_t kSrcInvert = 0x00660046;
constexpr uint32_t kSrcPaint = 0x00EE0086;
constexpr uint32_t kPatCopy = 0x00F00021;
constexpr uint32_t kPatInvert = 0x005A0049;
constexpr uint32_t kWhiteness = 0x00FF0062;
constexpr uint32_t kBlackness = 0x00000042;
constexpr uint32_t kMaskedStencil = 0x00B8074A;
constexpr uint32_t kDestinationAnd = 0x00A000C9;

// A channel read through a BI_BITFIELDS mask. A mask of zero bits reads 0 (its maximum would be
// 0 and the scale undefined).
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t maximum = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    shift = std::countr_zero(m);
    // The span from the lowest to the highest set bit: 0x7C00 has 17 leading and 10 trailing
    // zeros, so shift is 10, bits is 5 and maximum is 31.
    const int bits = 32 - std::countl_zero(m) - shift;
    // Shifting a 32-bit one by 32 is undefined, so a mask that spans the whole pixel gets its
    // maximum directly.
    maximum = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  }
  uint8_t Read(uint32_t pixel) const {
    if (!maximum) return 0;
    // Widened first, as a wide channel times 255 would overflow 32 bits. With mask 0x7C00 a field
    // of 16 gives 16 * 255 / 31 = 131, and the full field of 31 gives 255.
    return static_cast<uint8_t>(uint64_t{(pixel & mask) >> shift} * 255 / maximum);
  }
};

bool IsFiniteMatrix(const tq_matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

}  // namespace

// Choices that differ between callers of the decoder. The key colour is borrowed and has to live
// until DecodeDIBWith returns.
struct DibOptions {
  bool monochrome = false;
  bool useAlpha = false;
  bool invert = false;
  bool topDown = false;
  const GDI::EmfColor* transparent = nullptr;
};

// Reads the header, settles the colour layout and the rows present, then writes the picture top
// row first into a memory stream that backs the bitmap. Null means that the DIB is too short or of
// a kind not handled, such as a compression other than 0 and 3.
static ISmartPtr<Graphics::IBitmapDataEx> DecodeDIBWith(const GDI::EmfDib& dib, const DibOptions& options,
                                                        const std::vector<uint32_t>& dcPalette) {
  const uint8_t* info = dib.info.data;
  const uint32_t infoSize = dib.info.size;
  // The header starts with its own size, so four bytes must be there before it can be read.
  if (!info || infoSize <= 3 || !dib.bits.data) return {};
  const uint32_t headerSize = GDI::ReadU32(info);
  if (infoSize < headerSize) return {};
  int64_t width, height;
  uint32_t bitCount, compression = 0, usedColours = 0;
  // The 12-byte core header stores width and height as unsigned 16-bit values, so it cannot mark a
  // top-down picture itself.
  if (headerSize == 12) {
    if (GDI::ReadU16(info + 8) != 1) return {};
    width = GDI::ReadU16(info + 4);
    height = GDI::ReadU16(info + 6);
    bitCount = GDI::ReadU16(info + 10);
  } else if (headerSize >= 40) {
    if (GDI::ReadU16(info + 12) != 1) return {};
    width = GDI::ReadI32(info + 4);
    height = GDI::ReadI32(info + 8);
    bitCount = GDI::ReadU16(info + 14);
    compression = GDI::ReadU32(info + 16);
    usedColours = GDI::ReadU32(info + 32);
  } else {
    return {};
  }
  // A negative height means rows stored from the top. Forcing it on a bottom-up DIB reads the rows
  // in stored order and so flips the picture.
  if (options.topDown && height > 0) height = -height;
  if (width <= 0 || height == 0) return {};
  uint32_t masks[3] = {0, 0, 0};
  if (compression == 0) {
    if (bitCount == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (bitCount == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  } else if (compression == 3) {
    // The three masks follow a 40-byte header, so the info block must reach 52 bytes. Headers of
    // 52 bytes or more hold them at the same offset inside.
    if (headerSize == 40 && infoSize >= 52)
      for (int i = 0; i < 3; ++i) masks[i] = GDI::ReadU32(info + 40 + 4 * i);
    else if (headerSize >= 52)
      for (int i = 0; i < 3; ++i) masks[i] = GDI::ReadU32(info + 40 + 4 * i);
  } else {
    return {};
  }
  // Stored rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, which round up to 8
  // words, or 32 bytes.
  const uint64_t stride = (uint64_t{bitCount} * uint64_t(width) + 31) / 32 * 4;
  if (stride == 0) return {};
  const bool bottomUp = height > 0;
  uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
  // A DIB cut short keeps the whole rows it has, so row reads stay inside the bits: 100 declared
  // rows with data for 60 give a bitmap 60 high.
  rows = std::min<uint64_t>(rows, dib.bits.size / stride);
  if (rows == 0 || rows > 0x7FFFFFFF || width > 0x7FFFFFFF) return {};
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(rows);
  auto sourceRow = [&](uint32_t y) {
    // Output row y (top first).
    const uint64_t stored = bottomUp ? rows - 1 - y : y;
    return dib.bits.data + stored * stride;
  };

  uint32_t format = 0;
  std::vector<uint8_t> palette;  // B, G, R, A entries
  bool invertBits = options.invert;
  if (bitCount == 1 || bitCount == 4 || bitCount == 8) {
    const uint32_t full = 1u << bitCount;
    // A count of 0 means a full table. A larger count than the depth allows is cut, since the
    // palette has room for just that many entries.
    uint32_t entries = usedColours == 0 || usedColours > full ? full : usedColours;
    const uint32_t tableAt = headerSize + (compression == 3 && headerSize == 40 ? 12 : 0);
    const uint32_t entrySize = headerSize == 12 ? 3 : dib.usage == 1 ? 2 : 4;
    const uint32_t available = infoSize > tableAt ? (infoSize - tableAt) / entrySize : 0;
    // Usage 2 takes its colours from the DC palette and not from a table in the info block, so the
    // bytes present there set no limit.
    if (dib.usage != 2) entries = std::min(entries, available);
    palette.assign(size_t{full} * 4, 0);
    // Entries that the table does not supply stay opaque black, so a pixel with a high index still
    // has a colour.
    for (uint32_t i = 0; i < full; ++i) palette[4 * i + 3] = 255;
    for (uint32_t i = 0; i < entries; ++i) {
      uint8_t* e = &palette[4 * i];
      if (dib.usage == 1) {
        const uint16_t index = GDI::ReadU16(info + tableAt + 2 * i);
        // DC palette entries keep red in the low byte, while the palette built here starts with
        // blue. An index past the DC palette gives black.
        const uint32_t c = index < dcPalette.size() ? dcPalette[index] : 0;
        e[0] = uint8_t(c >> 16), e[1] = uint8_t(c >> 8), e[2] = uint8_t(c);
      } else if (dib.usage == 2) {
        // Where the DC palette has no entry, pixel value i becomes the grey (i, i, i).
        const uint32_t c = i < dcPalette.size() ? dcPalette[i] : (i * 0x010101u);
        e[0] = uint8_t(c >> 16), e[1] = uint8_t(c >> 8), e[2] = uint8_t(c);
      } else {
        const uint8_t* p = info + tableAt + size_t{entrySize} * i;
        e[0] = p[0], e[1] = p[1], e[2] = p[2];
      }
    }
    format = bitCount == 1   ? Graphics::BitmapIndexed1
             : bitCount == 4 ? Graphics::BitmapIndexed4
                             : Graphics::BitmapIndexed8;
    if (bitCount == 1) {
      const bool blackWhite = palette[0] == 0 && palette[1] == 0 && palette[2] == 0 && palette[4] == 255 &&
                              palette[5] == 255 && palette[6] == 255;
      const bool whiteBlack = palette[0] == 255 && palette[1] == 255 && palette[2] == 255 &&
                              palette[4] == 0 && palette[5] == 0 && palette[6] == 0;
      // A monochrome request ignores the two table colours, so the stored bits themselves serve as
      // the mask.
      if (options.monochrome || blackWhite) {
        format = Graphics::BitmapGray1;
      } else if (whiteBlack) {
        format = Graphics::BitmapGray1;
        // Bit 0 is black in the grey format, so a table of white then black needs its bits
        // flipped. Toggling lets this cancel against an inversion the caller asked for.
        invertBits = !invertBits;
      }
    }
  } else if (bitCount == 16 || bitCount == 24 || bitCount == 32) {
    format =
        (bitCount == 32 && compression == 0 && options.useAlpha) ? Graphics::BitmapRGBA : Graphics::BitmapRGB;
  } else {
    return {};
  }
  // Here the bits are indices into a coloured palette, and flipping them would swap the two
  // colours.
  if (format != Graphics::BitmapGray1 && bitCount == 1) invertBits = false;

  const uint64_t rowSize = Graphics::CStreamBitmap::RowSize(format, w);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  std::vector<uint8_t> row(static_cast<size_t>(rowSize));
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* src = sourceRow(y);
    if (bitCount <= 8) {
      std::memcpy(row.data(), src, row.size());
      if (invertBits)
        for (uint8_t& b : row) b = static_cast<uint8_t>(~b);
    } else if (bitCount == 24) {
      for (uint32_t x = 0; x < w; ++x) {
        row[3 * size_t{x}] = src[3 * size_t{x} + 2];
        row[3 * size_t{x} + 1] = src[3 * size_t{x} + 1];
        row[3 * size_t{x} + 2] = src[3 * size_t{x}];
      }
    } else if (bitCount == 32 && compression == 0) {
      const size_t channels = format == Graphics::BitmapRGBA ? 4 : 3;
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* p = src + 4 * size_t{x};
        uint8_t* q = row.data() + channels * x;
        q[0] = p[2], q[1] = p[1], q[2] = p[0];
        if (channels == 4) q[3] = p[3];
      }
    } else {
      // Left for this branch are 16-bit pixels and 32-bit pixels with masks in the header.
      const size_t bytes = bitCount / 8;
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t pixel =
            bytes == 2 ? GDI::ReadU16(src + 2 * size_t{x}) : GDI::ReadU32(src + 4 * size_t{x});
        row[3 * size_t{x}] = red.Read(pixel);
        row[3 * size_t{x} + 1] = green.Read(pixel);
        row[3 * size_t{x} + 2] = blue.Read(pixel);
      }
    }
    out->Write(row.data(), static_cast<uint32_t>(row.size()));
  }
  out->Rewind();
  auto bitmap = MakeRef<Graphics::CStreamBitmap>(out.Get(), w, h, format);
  bitmap->SetResolution(72);
  if (format == Graphics::BitmapGray1) {
    const uint8_t grey[2] = {0, 255};
    bitmap->SetPalette(Graphics::BitmapGray8, 2, grey);
  } else if (!palette.empty()) {
    bitmap->SetPalette(Graphics::BitmapBGRA, static_cast<uint32_t>(palette.size() / 4), palette.data());
  }
  if (options.transparent) {
    tq_array<uint8_t> ranges;
    ranges.Resize(6, false);
    ranges.SetCount(6);
    const GDI::EmfColor& t = *options.transparent;
    // The range of a channel starts and ends at the same value, so the key has no tolerance for
    // near colours.
    ranges[0] = ranges[1] = t.r;
    ranges[2] = ranges[3] = t.g;
    ranges[4] = ranges[5] = t.b;
    bitmap->SetColorKeyRanges(ranges);
  }
  return ISmartPtr<Graphics::IBitmapDataEx>(bitmap.Get());
}

// Palette indices are resolved against the palette selected at the time of the call, so a pattern
// brush keeps the colours it was created with.
ISmartPtr<Graphics::IBitmapDataEx> CGDIImporter::DecodeDIB(const GDI::EmfDib& dib, bool monochrome) const {
  DibOptions options;
  options.monochrome = monochrome;
  return DecodeDIBWith(dib, options, m_state.palette.entries);
}

// Returns the share of zero bits in a 1-bit bitmap, the leftmost pixel being the top bit: rows of
// 0xAA have 4 zeros in 8, which gives 0.5. The mask emulation uses the result as an opacity. A
// null, empty or other kind of bitmap counts as 1.0, which leaves the opacity unchanged.
double CGDIImporter::GetMaskCoverage(Graphics::IBitmapDataEx* bitmap) {
  if (!bitmap || bitmap->GetFormat() != Graphics::BitmapGray1) return 1.0;
  const uint32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
  if (w == 0 || h == 0) return 1.0;
  uint64_t zeros = 0;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
    if (!row) return 1.0;
    for (uint32_t x = 0; x < w; ++x)
      if (!(row[x / 8] & (0x80 >> (x % 8)))) ++zeros;
  }
  return double(zeros) / (double(w) * h);
}

// Clips the next drawing to the collected mask path and uses the path up. The state is saved first
// unless the caller has done so; on return a true `saved` obliges the caller to restore it, or the
// clip would stay for later records.
void CGDIImporter::ClipToMaskPath(bool& saved) {
  if (m_maskPath.Empty()) return;
  tq_matrix back = m_graphics->GetCTM();
  if (back.Invert()) {
    if (!saved) {
      m_graphics->SaveState();
      saved = true;
    }
    // The mask path is held in the space the current matrix maps to, so it goes through the
    // inverse before it is written under that matrix.
    CPathData copy = m_maskPath;
    copy.Transform(back, 0);
    WritePath(copy);
    m_graphics->SetEvenOdd(m_state.polyFillMode == 1);
    m_graphics->EndPath(1);
    m_graphics->EndPath(0);
  }
  m_maskPath.Clear();
}

// Paints one bitmap record, or advances the mask emulation. Operations that paint from the brush
// or a constant return from the switch without decoding the DIB; those that leave the switch by
// break draw the bitmap itself, perhaps with a key colour, mask or stencil.
void CGDIImporter::DrawBitmap(const tq_matrix& destination, const tq_matrix& source, const GDI::EmfDib& dib,
                              uint32_t rop, const GDI::EmfDib* mask, const GDI::EmfColor* transparent,
                              double opacity, bool useAlpha) {
  const bool emulate = (m_flags & 0x1000) != 0;
  // A mirroring world transform has a negative determinant; masks are then decoded in the opposite
  // row order.
  const bool mirror = m_state.world.a * m_state.world.d - m_state.world.b * m_state.world.c < 0;
  auto report = [&]() {
    if (m_flags & FlagRopReport) m_status |= 0x2;
  };
  auto fillDestination = [&]() {
    if (!BeginDrawing()) return;
    ApplyTransform();
    bool saved = false;
    if (emulate) {
      if (m_coverage != 1.0) {
        m_graphics->SaveState();
        saved = true;
        m_graphics->SetTransparency(static_cast<float>(m_coverage), -1.0f, nullptr);
      }
      ClipToMaskPath(saved);
    }
    // Going round the unit square keeps the outline free of crossings when the destination is
    // rotated or skewed.
    tq_point corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    destination.TransformPoints(corners, 4);
    m_graphics->MoveTo(corners[0]);
    m_graphics->LineTo(corners + 1, 3);
    m_graphics->ClosePath(true);
    m_graphics->SetEvenOdd(true);
    m_graphics->EndPath(4);
    if (saved) {
      m_graphics->RestoreState();
      // Restoring brings back older graphics settings, so brush and pen have to be applied afresh
      // before their next use.
      m_brushDirty = m_penDirty = true;
    }
  };
  auto decode = [&](const GDI::EmfDib& d, const GDI::EmfColor* key, bool invert, bool monochrome,
                    bool topDown) {
    DibOptions options;
    options.transparent = key;
    options.useAlpha = useAlpha;
    options.invert = invert;
    options.monochrome = monochrome;
    options.topDown = topDown;
    return DecodeDIBWith(d, options, m_state.palette.entries);
  };
  auto draw = [&](Graphics::IBitmapDataEx* bitmap, Graphics::IBitmapDataEx* maskBitmap, bool stencil) {
    if (!bitmap) return;
    // In the XOR, AND, XOR sequence the bitmap comes from an earlier record, while the source
    // rectangle belongs to the current one, whose DIB is the mask. The mask's size is therefore
    // the one to scale by.
    Graphics::IBitmapDataEx* sized = maskBitmap && rop == kSrcAnd ? maskBitmap : bitmap;
    const double w = sized->GetWidth(), h = sized->GetHeight();
    tq_matrix unit = source.Multiplied(tq_matrix(1 / w, 0, 0, 1 / h, 0, 0));
    if (!unit.Invert()) return;
    // PDF images fill the unit square with their top at y = 1, hence the flip. A whole bitmap
    // drawn 50 by 20 at (10, 10) gets the placement (50, 0, 0, -20, 10, 30), which puts its top
    // edge at y = 10.
    const tq_matrix placement = unit.Multiplied(tq_matrix(1, 0, 0, -1, 0, 1)).Multiplied(destination);
    if (!IsFiniteMatrix(placement) ||
        std::fabs(placement.a * placement.d - placement.b * placement.c) < 1e-12)
      return;
    if (!BeginDrawing()) return;
    ApplyTransform();
    if (stencil) ApplyBrush();
    m_graphics->SaveState();
    bool saved = true;
    double alpha = opacity;
    if (emulate) {
      alpha *= m_coverage;
      ClipToMaskPath(saved);
      // The coverage applies to one drawing; left in place it would fade later pictures as well.
      m_coverage = 1.0;
    }
    if (alpha < 1) m_graphics->SetTransparency(static_cast<float>(alpha), -1.0f, nullptr);
    m_graphics->Concat(placement);
    m_graphics->DrawImage(bitmap, maskBitmap, stencil, 1024);
    m_graphics->RestoreState();
    m_brushDirty = m_penDirty = true;
  };
  auto isMono = [](Graphics::IBitmapDataEx* b) { return b && b->GetFormat() == Graphics::BitmapGray1; };
  static const GDI::EmfColor kBlack{0, 0, 0, 0}, kWhite{255, 255, 255, 0};
  const bool idle = !MaskActive();
  switch (rop) {
    case kPatCopy:
      if (!m_state.brush.Paints()) return;
      ApplyBrush();
      return fillDestination();
    case kWhiteness:
    case kBlackness:
      m_graphics->SetColor(ColorRefToColor(rop == kWhiteness ? kWhite : kBlack), false, nullptr, nullptr);
      // The colour was set past the selected brush, so the brush must be applied again before it
      // next paints.
      m_brushDirty = true;
      return fillDestination();
    case kDestinationAnd:
      // Paints nothing itself: the density of the brush pattern becomes the opacity of the
      // emulated drawing that follows.
      if (emulate && m_state.brush.bitmap) m_coverage = GetMaskCoverage(m_state.brush.bitmap.Get());
      return;
    case kSrcInvert:
      if (!emulate) return report();
      // The first XOR just keeps its bitmap. The second ends the sequence, and if no 1-bit mask
      // was met in between, the kept bitmap is drawn plainly at that point; the DIB of the second
      // record is not decoded.
      if (!m_maskBitmap) {
        m_maskBitmap = decode(dib, transparent, false, false, false);
        m_maskMono = false;
        m_coverage = 1.0;
        // A bitmap that cannot be decoded leaves the emulation idle.
        return;
      }
      if (!m_maskMono) draw(m_maskBitmap.Get(), nullptr, false);
      m_maskBitmap = nullptr;
      m_maskPath.Clear();
      m_coverage = 1.0;
      return;
    case kPatInvert:
      if (!emulate) return report();
      if (!m_state.brush.Paints()) return;
      // The same pairing for a pattern: the first XOR opens the sequence, and the second fills the
      // rectangle unless a 1-bit mask has already been painted with the brush.
      if (!m_maskRectSet) {
        m_maskRectSet = true;
        m_maskMono = false;
        return;
      }
      if (!m_maskMono) {
        ApplyBrush();
        fillDestination();
      }
      m_maskRectSet = false;
      m_maskPath.Clear();
      m_coverage = 1.0;
      return;
    case kSrcAnd:
      if (!emulate || idle) {
        report();
        // White ANDed with the destination leaves it unchanged, so white pixels are made
        // transparent.
        if (!transparent) transparent = &kWhite;
        break;
      }
      if (m_maskRectSet) {
        ISmartPtr<Graphics::IBitmapDataEx> b = decode(dib, nullptr, false, false, false);
        m_maskMono = isMono(b.Get());
        draw(b.Get(), nullptr, m_maskMono);
      } else {
        // Under AND a 1 bit keeps the destination and a 0 bit clears it for the picture, so the
        // mask is decoded inverted to mark where the picture shows.
        ISmartPtr<Graphics::IBitmapDataEx> k = decode(dib, nullptr, true, true, mirror);
        m_maskMono = isMono(k.Get());
        draw(m_maskBitmap.Get(), k.Get(), false);
      }
      return;
    case kSrcCopy:
    case kMaskedStencil:
      break;
    case kSrcPaint:
      report();
      // Black ORed with the destination leaves it unchanged, so black is the colour to drop.
      if (!transparent) transparent = &kBlack;
      break;
    default:
      report();
      break;
  }
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = decode(dib, transparent, false, false, false);
  if (!bitmap) return;
  ISmartPtr<Graphics::IBitmapDataEx> maskBitmap;
  // A set bit in this mask selects the source, so unlike the AND mask it is not inverted.
  if (mask && mask->info.data) maskBitmap = decode(*mask, nullptr, false, true, mirror);
  const bool stencil = rop == kMaskedStencil && isMono(bitmap.Get());
  draw(bitmap.Get(), maskBitmap.Get(), stencil);
}

// This record has no source extent of its own, so source and destination share one size and the
// source transform supplies any scaling.
void CGDIImporter::BitBlt(const GDI::EmfBlt& b) {
  const tq_matrix destination(b.cxDest, 0, 0, b.cyDest, b.xDest, b.yDest);
  const tq_matrix source =
      tq_matrix(b.cxDest, 0, 0, b.cyDest, b.xSrc, b.ySrc).Multiplied(MatrixFromXForm(b.srcTransform));
  DrawBitmap(destination, source, b.source, b.rop, nullptr, nullptr, 1.0, false);
}

void CGDIImporter::AlphaBlend(const GDI::EmfBlt& b) {
  const tq_matrix destination(b.cxDest, 0, 0, b.cyDest, b.xDest, b.yDest);
  const tq_matrix source =
      tq_matrix(b.cxSrc, 0, 0, b.cySrc, b.xSrc, b.ySrc).Multiplied(MatrixFromXForm(b.srcTransform));
  // The rop field carries the blend function here: 0x01800000 means a constant alpha of 128, about
  // 0.5, together with per-pixel alpha.
  const uint8_t constantAlpha = uint8_t(b.rop >> 16), alphaFormat = uint8_t(b.rop >> 24);
  DrawBitmap(destination, source, b.source, kSrcCopy, nullptr, nullptr, constantAlpha / 255.0,
             alphaFormat == 1);
}

void CGDIImporter::StretchBlt(const GDI::EmfBlt& b) {
  const tq_matrix destination(b.cxDest, 0, 0, b.cyDest, b.xDest, b.yDest);
  const tq_matrix source =
      tq_matrix(b.cxSrc, 0, 0, b.cySrc, b.xSrc, b.ySrc).Multiplied(MatrixFromXForm(b.srcTransform));
  DrawBitmap(destination, source, b.source, b.rop, nullptr, nullptr, 1.0, false);
}

void CGDIImporter::StretchDIBits(const GDI::EmfBlt& b) {
  const tq_matrix destination(b.cxDest, 0, 0, b.cyDest, b.xDest, b.yDest);
  const tq_matrix source(b.cxSrc, 0, 0, b.cySrc, b.xSrc, b.ySrc);
  DrawBitmap(destination, source, b.source, b.rop, nullptr, nullptr, 1.0, false);
}

// The picture keeps its pixel size in page space whatever the scale. With a scale of 2, 100 pixels
// at x = 10 start at 20 in page space and end at 120; taken back this is 10 to 60, which the
// transform doubles to 100 again.
void CGDIImporter::SetDIBitsToDevice(const GDI::EmfBlt& b) {
  const tq_matrix worldPage = GetWorldPage();
  tq_point corner(b.xDest, b.yDest);
  worldPage.TransformPoint(corner);
  tq_matrix back = worldPage;
  if (!back.Invert()) return;
  const tq_matrix destination = tq_matrix(b.cxSrc, 0, 0, b.cySrc, corner.x, corner.y).Multiplied(back);
  const tq_matrix source(b.cxSrc, 0, 0, b.cySrc, b.xSrc, b.ySrc);
  DrawBitmap(destination, source, b.source, kSrcCopy, nullptr, nullptr, 1.0, false);
}

void CGDIImporter::MaskBlt(const GDI::EmfBlt& b) {
  const tq_matrix destination(b.cxDest, 0, 0, b.cyDest, b.xDest, b.yDest);
  const tq_matrix source =
      tq_matrix(b.cxDest, 0, 0, b.cyDest, b.xSrc, b.ySrc).Multiplied(MatrixFromXForm(b.srcTransform));
  DrawBitmap(destination, source, b.source, kSrcCopy, &b.mask, nullptr, 1.0, false);
}

void CGDIImporter::PlgBlt(const GDI::EmfBlt& b) {
  const GDI::EmfPoint* p = b.plg;
  // The three points are the images of the top-left, top-right and bottom-left corners, so the
  // differences are the two edges. They are formed in double because 32-bit subtraction could
  // overflow.
  const tq_matrix destination(double(p[1].x) - p[0].x, double(p[1].y) - p[0].y, double(p[2].x) - p[0].x,
                              double(p[2].y) - p[0].y, p[0].x, p[0].y);
  const tq_matrix source =
      tq_matrix(b.cxSrc, 0, 0, b.cySrc, b.xSrc, b.ySrc).Multiplied(MatrixFromXForm(b.srcTransform));
  DrawBitmap(destination, source, b.source, kSrcCopy, &b.mask, nullptr, 1.0, false);
}

void CGDIImporter::TransparentBlt(const GDI::EmfBlt& b) {
  const tq_matrix destination(b.cxDest, 0, 0, b.cyDest, b.xDest, b.yDest);
  const tq_matrix source =
      tq_matrix(b.cxSrc, 0, 0, b.cySrc, b.xSrc, b.ySrc).Multiplied(MatrixFromXForm(b.srcTransform));
  // The rop field holds the key colour with red in the low byte: 0x0000FF00 is pure green.
  const GDI::EmfColor transparent{uint8_t(b.rop), uint8_t(b.rop >> 8), uint8_t(b.rop >> 16), 0};
  DrawBitmap(destination, source, b.source, kSrcCopy, nullptr, &transparent, 1.0, false);
}

}  // namespace PDF
}  // namespace TQ
