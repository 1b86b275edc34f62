#pragma once
// The receiver of decoded EMF+ records: one operation per drawing or state record, and the create
// operations that the object parser ends in. Geometry arrives in doubles; matrices, rectangles
// and colours are copied out of the record (records are not assumed to be aligned).

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ::PDF {
class CGDIPlusObject;
class CGDIPlusBrush;
class CGDIPlusPen;
class CGDIPlusPath;
class CGDIPlusRegion;
class CGDIPlusImage;
class CGDIPlusCustomLineCap;
}  // namespace TQ::PDF

namespace TQ::GDIPlus {

// The id that nested objects are created under: never filed in the object table.
constexpr uint32_t kNoObjectId = 0xFFFFFFFF;

// Brush operands: an object id, or an ARGB value (flag 0x8000 of the record).
enum : uint32_t { kBrushObject = 1, kBrushArgb = 2 };

// A pen as its object record describes it; arrays point into the record being parsed and stay
// valid only during CreatePen.
struct SEMFPlusPenData {
  uint32_t unit = 0;
  bool hasMatrix = false;
  tq_matrix matrix;
  float width = 0;
  float miterLimit = 10.0f;
  float dashOffset = 0;
  uint32_t startCap = 0;
  uint32_t endCap = 0;
  uint32_t join = 0;
  uint32_t lineStyle = 0;
  uint32_t dashedLineCap = 0;
  const uint8_t* dashes = nullptr;  // count floats, little-endian
  uint32_t dashCount = 0;
  uint32_t alignment = 0;
  const uint8_t* compound = nullptr;
  uint32_t compoundCount = 0;
  PDF::CGDIPlusCustomLineCap* customStartCap = nullptr;
  PDF::CGDIPlusCustomLineCap* customEndCap = nullptr;
  PDF::CGDIPlusBrush* brush = nullptr;
};

struct SEMFPlusStringFormatData {
  uint32_t flags = 0;
  uint32_t language = 0;
  uint32_t alignment = 0;
  uint32_t lineAlign = 0;
  uint32_t digitSubstitution = 0;
  uint32_t digitLanguage = 0;
  float firstTabOffset = 0;
  uint32_t hotkeyPrefix = 0;
  float leadingMargin = 0;
  float trailingMargin = 0;
  float tracking = 0;
  uint32_t trimming = 0;
  const uint8_t* tabStops = nullptr;  // tabStopCount floats
  uint32_t tabStopCount = 0;
  const uint8_t* ranges = nullptr;  // rangeCount pairs of 32-bit first and length
  uint32_t rangeCount = 0;
};

// Blend data shared by the gradient brushes: `count` positions with either preset colours or
// blend factors (both null when the record has neither).
struct SEMFPlusBlend {
  const uint8_t* colors = nullptr;   // count ARGB values
  const uint8_t* factors = nullptr;  // count floats
  const uint8_t* positions = nullptr;
  uint32_t count = 0;
};

struct SEMFPlusLinearGradientData {
  uint32_t flags = 0;
  uint32_t wrapMode = 0;
  tq_rect rect{};
  uint32_t startColor = 0;
  uint32_t endColor = 0;
  bool hasMatrix = false;
  tq_matrix matrix;
  SEMFPlusBlend blend;          // preset colours or horizontal factors
  SEMFPlusBlend verticalBlend;  // vertical factors
};

struct SEMFPlusPathGradientData {
  uint32_t flags = 0;
  uint32_t wrapMode = 0;
  uint32_t centerColor = 0;
  tq_point center{};
  const uint8_t* surroundingColors = nullptr;
  uint32_t surroundingCount = 0;
  PDF::CGDIPlusPath* boundaryPath = nullptr;
  const uint8_t* boundaryPoints = nullptr;  // pairs of floats
  uint32_t boundaryCount = 0;
  bool hasMatrix = false;
  tq_matrix matrix;
  SEMFPlusBlend blend;
  float focusX = 1.0f;
  float focusY = 1.0f;
};

struct SEMFPlusLineCapData {
  uint32_t baseCap = 0;
  float baseInset = 0;
  uint32_t startCap = 0;
  uint32_t endCap = 0;
  uint32_t join = 0;
  float miterLimit = 0;
  float widthScale = 0;
  tq_point fillHotSpot{};
  tq_point lineHotSpot{};
  PDF::CGDIPlusPath* fillPath = nullptr;
  PDF::CGDIPlusPath* linePath = nullptr;
};

struct SEMFPlusArrowCapData {
  bool filled = false;
  float width = 0;
  float height = 0;
  float middleInset = 0;
  uint32_t startCap = 0;
  uint32_t endCap = 0;
  uint32_t join = 0;
  float miterLimit = 0;
  float widthScale = 0;
  tq_point fillHotSpot{};
  tq_point lineHotSpot{};
};

// The operations have empty bodies so that a receiver implements the records it draws; the
// importer implements them all.
class IEMFPlusCallback {
 public:
  virtual void Header(uint32_t flags, uint32_t dpiX, uint32_t dpiY) {}
  virtual void GetDC() {}
  virtual void SetPageUnit(uint32_t unit) {}
  virtual void SetPageScale(float scale) {}
  virtual void ResetWorldTransform() {}
  virtual void SetWorldTransform(const tq_matrix& m) {}
  virtual void MultiplyWorldTransform(const tq_matrix& m, bool append) {}
  virtual void TranslateWorldTransform(bool append, float dx, float dy) {}
  virtual void ScaleWorldTransform(bool append, float sx, float sy) {}
  virtual void RotateWorldTransform(bool append, float angle) {}
  virtual void Save(uint32_t index) {}
  virtual void Restore(uint32_t index) {}
  virtual void BeginContainer(uint32_t index, const tq_rect& dest, const tq_rect& src, uint32_t unit) {}
  virtual void BeginContainerNoParams(uint32_t index) {}
  virtual void EndContainer(uint32_t index) {}
  virtual void Clear(uint32_t argb) {}
  virtual void DrawLines(uint32_t penId, const tq_point* points, uint32_t count) {}
  virtual void DrawPolygon(uint32_t penId, const tq_point* points, uint32_t count) {}
  virtual void DrawBeziers(uint32_t penId, const tq_point* points, uint32_t count) {}
  virtual void DrawClosedCurve(uint32_t penId, const tq_point* points, uint32_t count, float tension) {}
  virtual void DrawCurve(uint32_t penId, const tq_point* points, uint32_t count, float tension,
                         uint32_t offset, uint32_t segments) {}
  virtual void DrawArc(uint32_t penId, float start, float sweep, const tq_rect& rect) {}
  virtual void DrawEllipse(uint32_t penId, const tq_rect& rect) {}
  virtual void DrawPie(uint32_t penId, float start, float sweep, const tq_rect& rect) {}
  virtual void DrawRects(uint32_t penId, const tq_rect* rects, uint32_t count) {}
  virtual void DrawPath(uint32_t penId, uint32_t pathId) {}
  virtual void FillPolygon(uint32_t brush, const tq_point* points, uint32_t count, uint32_t brushKind) {}
  virtual void FillClosedCurve(uint32_t brush, const tq_point* points, uint32_t count, float tension,
                               bool winding, uint32_t brushKind) {}
  virtual void FillEllipse(uint32_t brush, const tq_rect& rect, uint32_t brushKind) {}
  virtual void FillPie(uint32_t brush, const tq_rect& rect, uint32_t brushKind, float start, float sweep) {}
  virtual void FillRects(uint32_t brush, const tq_rect* rects, uint32_t count, uint32_t brushKind) {}
  virtual void FillRegion(uint32_t brush, uint32_t regionId, uint32_t brushKind) {}
  virtual void FillPath(uint32_t brush, uint32_t pathId, uint32_t brushKind) {}
  virtual void DrawImagePoints(uint32_t imageId, const tq_point* points, uint32_t count, const tq_rect& src,
                               uint32_t srcUnit, uint32_t attributesId) {}
  virtual void DrawImage(uint32_t imageId, const tq_rect& dest, const tq_rect& src, uint32_t srcUnit,
                         uint32_t attributesId) {}
  // `text` is UTF-16 in the record (length units); copy before keeping it.
  virtual void DrawString(const uint8_t* text, uint32_t length, uint32_t fontId, uint32_t brush,
                          uint32_t brushKind, const tq_rect& layout, uint32_t formatId) {}
  // `glyphs` holds count 16-bit indices, `positions` count points (one with option 4).
  virtual void DrawDriverString(const uint8_t* glyphs, uint32_t count, uint32_t fontId, uint32_t brush,
                                uint32_t brushKind, const tq_point* positions, uint32_t options,
                                const tq_matrix* matrix) {}
  virtual void OffsetClip(float dx, float dy) {}
  virtual void ResetClip() {}
  virtual void SetClipPath(uint32_t pathId, uint32_t mode) {}
  virtual void SetClipRect(const tq_rect& rect, uint32_t mode) {}
  virtual void SetClipRegion(uint32_t regionId, uint32_t mode) {}

  // Create operations: each returns the object it made (null when it made none).
  virtual ISmartPtr<PDF::CGDIPlusPen> CreatePen(uint32_t id, const SEMFPlusPenData& pen);
  virtual ISmartPtr<PDF::CGDIPlusImage> CreateCompressedImage(uint32_t id, const uint8_t* data,
                                                              uint32_t length);
  // `palette` is null or (flags, count, count ARGB values) with `count` checked against the record.
  virtual ISmartPtr<PDF::CGDIPlusImage> CreateBitmapImage(uint32_t id, int32_t width, int32_t height,
                                                          int32_t stride, uint32_t pixelFormat,
                                                          const uint8_t* pixels, const uint8_t* palette);
  virtual ISmartPtr<PDF::CGDIPlusImage> CreateMetafileImage(uint32_t id, uint32_t type, const uint8_t* data,
                                                            uint32_t size);
  // `family` is UTF-16 (length units).
  virtual ISmartPtr<PDF::CGDIPlusObject> CreateFont(uint32_t id, const uint8_t* family, uint32_t length,
                                                    uint32_t styleFlags, float emSize, uint32_t sizeUnit);
  virtual ISmartPtr<PDF::CGDIPlusObject> CreateStringFormat(uint32_t id, const SEMFPlusStringFormatData& f);
  virtual ISmartPtr<PDF::CGDIPlusObject> CreateImageAttributes(uint32_t id, uint32_t wrapMode,
                                                               uint32_t clampColor, uint32_t objectClamp);
  virtual ISmartPtr<PDF::CGDIPlusCustomLineCap> CreateDefaultLineCap(uint32_t id,
                                                                     const SEMFPlusLineCapData& c);
  virtual ISmartPtr<PDF::CGDIPlusCustomLineCap> CreateArrowLineCap(uint32_t id,
                                                                   const SEMFPlusArrowCapData& c);
  // Files a path of `count` points; the reader fills its arrays (sized to count) afterwards.
  virtual ISmartPtr<PDF::CGDIPlusPath> CreatePath(uint32_t id, uint32_t count, bool winding);
  virtual ISmartPtr<PDF::CGDIPlusRegion> CreateEmptyRegion(uint32_t id);
  virtual ISmartPtr<PDF::CGDIPlusRegion> CreateInfiniteRegion(uint32_t id);
  virtual ISmartPtr<PDF::CGDIPlusRegion> CreateRectRegion(uint32_t id, const tq_rect& rect);
  virtual ISmartPtr<PDF::CGDIPlusRegion> CreatePathRegion(uint32_t id, PDF::CGDIPlusPath* path);
  virtual ISmartPtr<PDF::CGDIPlusRegion> CreateCombineRegion(uint32_t id, uint32_t mode,
                                                             PDF::CGDIPlusRegion* left,
                                                             PDF::CGDIPlusRegion* right);
  virtual ISmartPtr<PDF::CGDIPlusBrush> CreateSolidBrush(uint32_t id, uint32_t argb);
  virtual ISmartPtr<PDF::CGDIPlusBrush> CreateHatchBrush(uint32_t id, uint32_t style, uint32_t fore,
                                                         uint32_t back);
  virtual ISmartPtr<PDF::CGDIPlusBrush> CreateTextureBrush(uint32_t id, uint32_t flags,
                                                           PDF::CGDIPlusImage* image, uint32_t wrapMode,
                                                           const tq_matrix* matrix);
  virtual ISmartPtr<PDF::CGDIPlusBrush> CreatePathGradientBrush(uint32_t id,
                                                                const SEMFPlusPathGradientData& g);
  virtual ISmartPtr<PDF::CGDIPlusBrush> CreateLinearGradientBrush(uint32_t id,
                                                                  const SEMFPlusLinearGradientData& g);

 protected:
  ~IEMFPlusCallback() = default;
};

}  // namespace TQ::GDIPlus
