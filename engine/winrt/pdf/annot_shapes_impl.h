#pragma once
// The drawing kinds: free text with its callout, lines, squares and circles, polygons and
// polylines, ink with its strokes and eraser, redactions and watermarks. Each derives from the
// object that holds the engine annotation and reaches its engine kind through it; strokes and
// erasers hold their own engine object and the document they came from.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_array.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/values.h"

namespace TQ::PDF {
class IInkEraser;
class IInkLineSegment;
}  // namespace TQ::PDF

namespace TQ::Graphics {
class IPointsArray;
}

namespace TQ::UWP::Graphics {
class Region;
}

namespace TQ::UWP::PDF {

class CompositeImage;
class Font;
class IMeasure;
class InkEraser;
class InkLineSegment;

namespace Impl {

class CFreeTextObject : public CMarkupAnnotObject {
 public:
  using CMarkupAnnotObject::CMarkupAnnotObject;

  // (0, 0) for a point the callout line lacks.
  Graphics::tq_point GetCalloutEnd();
  void PutCalloutEnd(const Graphics::tq_point& value);
  void RemoveCallout();
  Graphics::tq_point GetCalloutKnee();
  void PutCalloutKnee(const Graphics::tq_point& value);
  void RemoveCalloutKnee();
  Graphics::tq_point GetCalloutStart();
  void PutCalloutStart(const Graphics::tq_point& value);
  int32_t GetCalloutEnding();
  void PutCalloutEnding(int32_t value);
  double GetBorderWidth();
  void PutBorderWidth(double value);
  int32_t GetBorderStyle();
  void PutBorderStyle(int32_t value);
  int32_t GetBorderEffect();
  void PutBorderEffect(int32_t value);
  // Without the cloudy effect ErrorInvalidUse.
  double GetBorderIntensity();
  void PutBorderIntensity(double value);
  Platform::CRuntimePtr<Font> GetFont();
  void PutFont(Font* value);
  double GetFontSize();
  // Below 2 raises ErrorInvalidParam.
  void PutFontSize(double value);
  // Black grey when the appearance string names no colour.
  Platform::CRuntimePtr<tq_color> GetTextColor();
  // Null or no colour raises ErrorInvalidParam.
  void PutTextColor(tq_color* value);
  int32_t GetJustification();
  void PutJustification(int32_t value);
  Platform::HString GetIntent();
  // Null or empty raises ErrorInvalidParam.
  void PutIntent(const Platform::HString& value);
  Graphics::tq_rect GetTextRect();
  void PutTextRect(const Graphics::tq_rect& value);
  void SetCallout(const Graphics::tq_rect& bounds, const Graphics::tq_rect& textBox,
                  const Graphics::tq_point& end, const Graphics::tq_point& knee,
                  const Graphics::tq_point& start);
  void UpdateAppearance();
  int32_t GetRotation();
  void PutRotation(int32_t value);
};

class CLineObject : public CMarkupAnnotObject {
 public:
  using CMarkupAnnotObject::CMarkupAnnotObject;

  // (0, 0) when "L" lacks the point.
  Graphics::tq_point GetLineStart();
  void PutLineStart(const Graphics::tq_point& value);
  int32_t GetStartEnding();
  void PutStartEnding(int32_t value);
  Graphics::tq_point GetLineEnd();
  void PutLineEnd(const Graphics::tq_point& value);
  int32_t GetEndEnding();
  void PutEndEnding(int32_t value);
  double GetBorderWidth();
  void PutBorderWidth(double value);
  int32_t GetBorderStyle();
  void PutBorderStyle(int32_t value);
  Platform::CRuntimePtr<tq_color> GetInteriorColor();
  // Null removes "IC"; RGBA is written as its RGB.
  void PutInteriorColor(tq_color* value);
  double GetLeaderLength();
  void PutLeaderLength(double value);
  double GetLeaderExtension();
  void PutLeaderExtension(double value);
  double GetLeaderOffset();
  void PutLeaderOffset(double value);
  int32_t GetCaption();
  void PutCaption(int32_t value);
  Graphics::tq_point GetCaptionOffset();
  void PutCaptionOffset(const Graphics::tq_point& value);
  Platform::HString GetIntent();
  void PutIntent(const Platform::HString& value);
  void UpdateAppearance();
  // Null without "Measure" unless asked to create one (kind 1 rectilinear, 2 geospatial; kind 0
  // raises ErrorInvalidParam).
  Platform::CRuntimePtr<IMeasure> GetMeasure(bool create, int32_t kind);
};

// Squares and circles answer the same members.
class CSquareObject : public CMarkupAnnotObject {
 public:
  using CMarkupAnnotObject::CMarkupAnnotObject;

  double GetBorderWidth();
  void PutBorderWidth(double value);
  int32_t GetBorderStyle();
  void PutBorderStyle(int32_t value);
  int32_t GetBorderEffect();
  void PutBorderEffect(int32_t value);
  double GetBorderIntensity();
  void PutBorderIntensity(double value);
  Platform::CRuntimePtr<tq_color> GetInteriorColor();
  void PutInteriorColor(tq_color* value);
  // Left, bottom, right, top.
  Platform::ReceiveArray<double> GetRectDifferences();
  // Four values, none negative, that leave room inside the rectangle; else ErrorInvalidParam.
  void PutRectDifferences(Platform::PassArray<double> value);
  void UpdateAppearance();
};

// What polygons and polylines share: their vertices as a point list, border, interior colour,
// intent and appearance.
class CPolyShapeObject : public CMarkupAnnotObject {
 public:
  using CMarkupAnnotObject::CMarkupAnnotObject;

  uint32_t GetCount();
  // Indexes at or past the count raise ErrorOutOfRange (past it for an insert).
  Graphics::tq_point GetPoint(uint32_t index);
  void SetPoint(uint32_t index, const Graphics::tq_point& p);
  void InsertPoint(uint32_t index, const Graphics::tq_point& p);
  void RemovePoint(uint32_t index);

  double GetBorderWidth();
  void PutBorderWidth(double value);
  int32_t GetBorderStyle();
  void PutBorderStyle(int32_t value);
  Platform::CRuntimePtr<tq_color> GetInteriorColor();
  void PutInteriorColor(tq_color* value);
  Platform::HString GetIntent();
  void PutIntent(const Platform::HString& value);
  void UpdateAppearance();
  Platform::CRuntimePtr<IMeasure> GetMeasure(bool create, int32_t kind);

 private:
  ::TQ::Graphics::IPointsArray* Points() const;
};

class CPolygonObject : public CPolyShapeObject {
 public:
  using CPolyShapeObject::CPolyShapeObject;

  int32_t GetBorderEffect();
  void PutBorderEffect(int32_t value);
  double GetBorderIntensity();
  void PutBorderIntensity(double value);
};

class CPolylineObject : public CPolyShapeObject {
 public:
  using CPolyShapeObject::CPolyShapeObject;

  int32_t GetStartEnding();
  void PutStartEnding(int32_t value);
  int32_t GetEndEnding();
  void PutEndEnding(int32_t value);
};

class CInkObject : public CMarkupAnnotObject {
 public:
  using CMarkupAnnotObject::CMarkupAnnotObject;

  int32_t GetSegmentCount();
  // A negative index counts as a huge one: ErrorOutOfRange.
  Platform::CRuntimePtr<InkLineSegment> GetSegment(int32_t index);
  Platform::CRuntimePtr<InkLineSegment> InsertSegment(int32_t index);
  void RemoveSegment(int32_t index);
  Platform::CRuntimePtr<InkEraser> CreateEraser();
  double GetBorderWidth();
  void PutBorderWidth(double value);
  int32_t GetBorderStyle();
  void PutBorderStyle(int32_t value);
  void UpdateAppearance();
};

// One path of "InkList": its points are the path's numbers in pairs; an odd trailing number is
// left where it is and never read.
class CInkSegment {
 public:
  CInkSegment(ISmartPtr<::TQ::PDF::IInkLineSegment> stroke, ::TQ::PDF::CDoc* doc);
  ~CInkSegment();

  const CAnchor& GetAnchor() const { return m_anchor; }

  uint32_t GetCount();
  Graphics::tq_point GetPoint(uint32_t index);
  void SetPoint(uint32_t index, const Graphics::tq_point& p);
  void InsertPoint(uint32_t index, const Graphics::tq_point& p);
  void RemovePoint(uint32_t index);

 private:
  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::IInkLineSegment> m_stroke;
};

// An eraser path kept in memory, swept over the strokes of its ink annotation.
class CInkEraserObject {
 public:
  CInkEraserObject(ISmartPtr<::TQ::PDF::IInkEraser> eraser, ::TQ::PDF::CDoc* doc);
  ~CInkEraserObject();

  const CAnchor& GetAnchor() const { return m_anchor; }

  void ClearPath();
  bool Erase(double width);
  uint32_t GetCount();
  Graphics::tq_point GetPoint(uint32_t index);
  void SetPoint(uint32_t index, const Graphics::tq_point& p);
  void InsertPoint(uint32_t index, const Graphics::tq_point& p);
  void RemovePoint(uint32_t index);

 private:
  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::IInkEraser> m_eraser;
};

class CRedactObject : public CMarkupAnnotObject {
 public:
  using CMarkupAnnotObject::CMarkupAnnotObject;

  Platform::CRuntimePtr<Graphics::Region> GetQuadPoints();
  // Null or an empty region removes "QuadPoints" and the appearance.
  void PutQuadPoints(Graphics::Region* value);
  Platform::CRuntimePtr<tq_color> GetAfterColor();
  void PutAfterColor(tq_color* value);
  Platform::CRuntimePtr<tq_color> GetOutlineColor();
  void PutOutlineColor(tq_color* value);
  Platform::CRuntimePtr<tq_color> GetInteriorColor();
  void PutInteriorColor(tq_color* value);
  Platform::CRuntimePtr<CompositeImage> GetOverlay();
  void PutOverlay(CompositeImage* value);
  Platform::HString GetOverlayText();
  void PutOverlayText(const Platform::HString& value);
  bool GetRepeat();
  void PutRepeat(bool value);
  Platform::CRuntimePtr<Font> GetFont();
  void PutFont(Font* value);
  double GetFontSize();
  void PutFontSize(double value);
  int32_t GetJustification();
  void PutJustification(int32_t value);
  Platform::CRuntimePtr<tq_color> GetTextColor();
  void PutTextColor(tq_color* value);
  void UpdateAppearance();
};

class CWatermarkObject : public CAnnotObject {
 public:
  using CAnnotObject::CAnnotObject;

  bool GetFixedPrint();
  void PutFixedPrint(bool value);
  double GetHorizontalOffset();
  void PutHorizontalOffset(double value);
  double GetVerticalOffset();
  void PutVerticalOffset(double value);
  Graphics::tq_matrix GetMatrix();
  void PutMatrix(const Graphics::tq_matrix& value);
};

// Strokes and erasers over an ink annotation of a new document of their own, for the boundary
// sweep.
Platform::CRuntimePtr<InkLineSegment> SampleInkLineSegment();
Platform::CRuntimePtr<InkEraser> SampleInkEraser();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
