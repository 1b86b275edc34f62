#pragma once
// The receiver of the records an EMF reader walks: one operation per kind of record. Inline
// fields arrive decoded (records may sit at any byte offset, so nothing here points at a
// multi-byte field); bitmaps and region data arrive as byte ranges that lie inside the record.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"

namespace TQ {
namespace GDI {

struct EmfPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct EmfRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// A COLORREF: red, green, blue and a fourth byte.
struct EmfColor {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t reserved = 0;
};

// M11, M12, M21, M22, Dx, Dy.
struct EmfXForm {
  float m[6] = {1, 0, 0, 1, 0, 0};
};

// A bytes range inside the current record; null data with size 0 when absent.
struct EmfBytes {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

// A device-independent bitmap of a record: its info header and its bits.
struct EmfDib {
  EmfBytes info;
  EmfBytes bits;
  uint32_t usage = 0;
};

// The common fields of the bit-block records; fields a record does not carry stay zero.
struct EmfBlt {
  EmfRect bounds;
  int32_t xDest = 0, yDest = 0, cxDest = 0, cyDest = 0;
  uint32_t rop = 0;  // raster operation, or the blend function / transparent colour bytes
  int32_t xSrc = 0, ySrc = 0, cxSrc = 0, cySrc = 0;
  EmfXForm srcTransform;
  EmfColor srcBackground;
  EmfDib source;
  // MaskBlt and PlgBlt.
  int32_t xMask = 0, yMask = 0;
  EmfDib mask;
  // PlgBlt: three destination points.
  EmfPoint plg[3];
  // SetDIBitsToDevice.
  uint32_t startScan = 0, scanCount = 0;
};

// One text record of EMR_EXTTEXTOUT*, EMR_POLYTEXTOUT* or EMR_SMALLTEXTOUT.
struct EmfText {
  uint32_t graphicsMode = 0;
  float xScale = 0, yScale = 0;
  EmfPoint reference;
  uint32_t options = 0;
  EmfRect rect;
  uint32_t count = 0;
  // 8-bit characters (TextOutA) or 16-bit little-endian units (TextOutW), count of them.
  const uint8_t* chars = nullptr;
  // count advances (twice count with option 0x2000), 32-bit each; null when absent.
  const uint8_t* advances = nullptr;
  bool small = false;
};

// One vertex of EMR_GRADIENTFILL: position and 16-bit colour channels.
struct EmfVertex {
  int32_t x = 0, y = 0;
  uint16_t red = 0, green = 0, blue = 0, alpha = 0;
};

class IEMFCallback {
 public:
  virtual bool AcceptsEmfPlus(const uint8_t* comment) = 0;
  // Returns the new skip flag: true when the plain records that follow are a fallback drawing.
  virtual bool PlayEmfPlus(const uint8_t* records, uint32_t length) = 0;
  virtual int32_t AddSpoolFont(const uint8_t* data, uint32_t length, bool type1, uint32_t id1, uint32_t id2,
                               bool delta) = 0;
  virtual void DeleteObject(uint32_t index) = 0;
  virtual void SelectObject(uint32_t index) = 0;
  virtual void SetLayout(uint32_t layout) = 0;
  virtual void SaveDC() = 0;
  virtual void RestoreDC(int32_t index) = 0;
  virtual void SetBkColor(const EmfColor& color) = 0;
  virtual void SetBkMode(uint32_t mode) = 0;
  virtual void SetTextColor(const EmfColor& color) = 0;
  virtual void SetTextAlign(uint32_t flags) = 0;
  virtual void SetTextJustification(int32_t breakExtra, int32_t breakCount) = 0;
  virtual void SetMapperFlags(uint32_t flags) = 0;
  virtual void SetROP2(uint32_t mode) = 0;
  // entries: count four-byte PALETTEENTRY values.
  virtual void CreatePalette(uint32_t index, uint32_t version, uint32_t count, const uint8_t* entries) = 0;
  virtual void CreateBrushIndirect(uint32_t index, uint32_t style, const EmfColor& color, uint32_t hatch) = 0;
  virtual void CreateDIBPatternBrush(uint32_t index, const EmfDib& dib) = 0;
  virtual void CreateMonoBrush(uint32_t index, const EmfDib& dib) = 0;
  virtual void SetBrushOrg(const EmfPoint& point) = 0;
  virtual void CreatePen(uint32_t index, uint32_t style, const EmfPoint& width, const EmfColor& color) = 0;
  // style entries: count 32-bit values.
  virtual void ExtCreatePen(uint32_t index, const EmfDib& dib, uint32_t style, uint32_t width,
                            uint32_t brushStyle, const EmfColor& color, uint32_t hatch, uint32_t entryCount,
                            const uint8_t* entries) = 0;
  // The LOGFONTW (and what follows it in the record), size bytes.
  virtual void ExtCreateFontIndirect(uint32_t index, const uint8_t* font, uint32_t size) = 0;
  virtual void SetMapMode(uint32_t mode) = 0;
  virtual void SetWindowOrg(const EmfPoint& point) = 0;
  virtual void SetViewportOrg(const EmfPoint& point) = 0;
  virtual void SetWindowExt(const EmfPoint& size) = 0;
  virtual void SetViewportExt(const EmfPoint& size) = 0;
  virtual void ScaleWindowExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom) = 0;
  virtual void ScaleViewportExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom) = 0;
  virtual void SetWorldTransform(const EmfXForm& xform) = 0;
  virtual void ModifyWorldTransform(const EmfXForm& xform, uint32_t mode) = 0;
  virtual void SetArcDirection(uint32_t direction) = 0;
  virtual void MoveTo(const EmfPoint& point) = 0;
  virtual void LineTo(const EmfPoint& point) = 0;
  virtual void PolylineTo(const tq_point* points, uint32_t count) = 0;
  virtual void Polyline(const tq_point* points, uint32_t count) = 0;
  // counts: polygons 32-bit point counts (already checked to sum to at most count).
  virtual void PolyPolyline(const tq_point* points, const uint32_t* counts, uint32_t count,
                            uint32_t polygons) = 0;
  virtual void PolyBezierTo(const tq_point* points, uint32_t count) = 0;
  virtual void PolyBezier(const tq_point* points, uint32_t count) = 0;
  virtual void PolyDraw(const tq_point* points, const uint8_t* types, uint32_t count) = 0;
  virtual void ArcTo(const EmfRect& box, const EmfPoint& start, const EmfPoint& end) = 0;
  virtual void Arc(const EmfRect& box, const EmfPoint& start, const EmfPoint& end) = 0;
  virtual void AngleArc(const EmfPoint& centre, uint32_t radius, float start, float sweep) = 0;
  virtual void SetPolyFillMode(uint32_t mode) = 0;
  virtual void Rectangle(const EmfRect& box) = 0;
  virtual void Ellipse(const EmfRect& box) = 0;
  virtual void RoundRect(const EmfRect& box, const EmfPoint& corner) = 0;
  virtual void Chord(const EmfRect& box, const EmfPoint& start, const EmfPoint& end) = 0;
  virtual void Pie(const EmfRect& box, const EmfPoint& start, const EmfPoint& end) = 0;
  virtual void Polygon(const tq_point* points, uint32_t count) = 0;
  virtual void PolyPolygon(const tq_point* points, const uint32_t* counts, uint32_t count,
                           uint32_t polygons) = 0;
  virtual void SetMiterLimit(float limit) = 0;
  virtual void BeginPath() = 0;
  virtual void EndPath() = 0;
  virtual void AbortPath() = 0;
  virtual void CloseFigure() = 0;
  virtual void FlattenPath() = 0;
  virtual void WidenPath() = 0;
  virtual void FillPath() = 0;
  virtual void StrokePath() = 0;
  virtual void StrokeAndFillPath() = 0;
  // region: an RGNDATA block (32-byte header and its rectangles), checked to fit the record.
  virtual void FillRgn(uint32_t brush, const EmfBytes& region) = 0;
  virtual void FrameRgn(uint32_t brush, int32_t width, int32_t height, const EmfBytes& region) = 0;
  virtual void InvertRgn(const EmfBytes& region) = 0;
  virtual void PaintRgn(const EmfBytes& region) = 0;
  virtual void ExcludeClipRect(const EmfRect& rect) = 0;
  // region.data is null when the record carries none.
  virtual void ExtSelectClipRgn(uint32_t mode, const EmfBytes& region) = 0;
  virtual void IntersectClipRect(const EmfRect& rect) = 0;
  virtual void OffsetClipRgn(const EmfPoint& offset) = 0;
  virtual void SelectClipPath(uint32_t mode) = 0;
  virtual void SetMetaRgn() = 0;
  virtual void SetStretchBltMode(uint32_t mode) = 0;
  virtual void AlphaBlend(const EmfBlt& blt) = 0;
  virtual void BitBlt(const EmfBlt& blt) = 0;
  virtual void StretchBlt(const EmfBlt& blt) = 0;
  virtual void TransparentBlt(const EmfBlt& blt) = 0;
  virtual void MaskBlt(const EmfBlt& blt) = 0;
  virtual void PlgBlt(const EmfBlt& blt) = 0;
  virtual void SetDIBitsToDevice(const EmfBlt& blt) = 0;
  virtual void StretchDIBits(const EmfBlt& blt) = 0;
  virtual void SetPixel(const EmfPoint& point, const EmfColor& color) = 0;
  virtual void ExtFloodFill(const EmfPoint& point, const EmfColor& color, uint32_t mode) = 0;
  // rectangles (mode 0 horizontal, 1 vertical): pairs of vertex indices; triangles: triples.
  virtual void GradientFillRect(const EmfVertex* vertices, uint32_t vertexCount, const uint32_t* indices,
                                uint32_t rectCount, uint32_t mode) = 0;
  virtual void GradientFillTriangle(const EmfVertex* vertices, uint32_t vertexCount, const uint32_t* indices,
                                    uint32_t triangleCount) = 0;
  virtual void TextOutA(const EmfText& text) = 0;
  virtual void TextOutW(const EmfText& text) = 0;

 protected:
  ~IEMFCallback() = default;
};

}  // namespace GDI
}  // namespace TQ
