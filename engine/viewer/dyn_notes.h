#pragma once
// The live notes of the viewer overlay: annotations being created or edited, drawn over the page
// until they become annotations.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
struct tq_matrix;
struct tq_point;
struct tq_rect;

namespace Graphics {
class IBitmapData;
class IInkImageEx;
class IRegion;
}  // namespace Graphics

namespace Viewer {

// The flag the annotation tool sets on the dictionary of the annotation it edits; the page
// renderers leave such annotations out.
constexpr uint32_t AnnotEditingMark = 0x80;

// Kinds of IDynNote::GetKind.
enum DynNoteKind : uint32_t {
  DynNoteSticky = 1,
  DynNoteHighlight = 2,
  DynNoteUnderline = 4,
  DynNoteStrikeOut = 8,
  DynNoteLine = 0x10,
  DynNoteRectangle = 0x20,
  DynNoteCircle = 0x40,
  DynNotePolyline = 0x80,
  DynNoteInk = 0x100,
  DynNoteStamp = 0x200,
};

class IDynNote : public IRefObject {
 public:
  virtual uint32_t GetKind() = 0;

 protected:
  ~IDynNote() = default;
};

// The geometry notes share their pen and colours.
class IDynGeometry : public IDynNote {
 public:
  virtual double GetLineWidth() = 0;
  // 1 solid.
  virtual int32_t GetDashCode() = 0;
  // 8-bit RGBA.
  virtual void GetStrokeColor(ColorRecord& colour) = 0;
  virtual void GetFillColor(ColorRecord& colour) = 0;

 protected:
  ~IDynGeometry() = default;
};

class IDynLine : public IDynGeometry {
 public:
  virtual void GetStartPoint(tq_point& point) = 0;
  virtual void GetEndPoint(tq_point& point) = 0;

 protected:
  ~IDynLine() = default;
};

class IDynSquare : public IDynGeometry {
 public:
  virtual void GetRect(tq_rect& rect) = 0;

 protected:
  ~IDynSquare() = default;
};

class IDynCircle : public IDynGeometry {
 public:
  virtual void GetRect(tq_rect& rect) = 0;

 protected:
  ~IDynCircle() = default;
};

class IDynPolyline : public IDynGeometry {
 public:
  virtual bool IsClosed() = 0;
  virtual uint32_t GetPointCount() = 0;
  virtual tq_point GetPoint(uint32_t index) = 0;

 protected:
  ~IDynPolyline() = default;
};

class IDynInkEx : public IDynNote {
 public:
  // May be null; not counted for the caller.
  virtual Graphics::IInkImageEx* GetInk() = 0;

 protected:
  ~IDynInkEx() = default;
};

class IDynStampEx : public IDynNote {
 public:
  virtual void GetImageMatrix(tq_matrix& matrix) = 0;
  // May be null; not counted for the caller.
  virtual Graphics::IBitmapData* GetImage() = 0;

 protected:
  ~IDynStampEx() = default;
};

class IDynStickyNoteEx : public IDynNote {
 public:
  virtual void GetIconRect(tq_rect& rect) = 0;
  // The matrix that places the icon image into `iconRect`.
  virtual void GetImageMatrix(tq_matrix& matrix, const tq_rect& iconRect) = 0;
  // May be null; not counted for the caller.
  virtual Graphics::IBitmapData* GetIconImage() = 0;

 protected:
  ~IDynStickyNoteEx() = default;
};

class IDynTextMarkup : public IDynNote {
 public:
  // May be null; not counted for the caller.
  virtual Graphics::IRegion* GetQuads() = 0;
  // 8-bit RGB.
  virtual void GetColor(ColorRecord& colour) = 0;

 protected:
  ~IDynTextMarkup() = default;
};

}  // namespace Viewer
}  // namespace TQ
