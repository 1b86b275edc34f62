#pragma once
// The open shapes: the straight line, the elbow connector, the curve and the arc, and the arrow
// heads at the ends of lines and connectors. A head belongs to its line: removing it through
// SetArrowHeads makes every wrapper anchored on the content stale.

#include <cstdint>

#include "engine/winrt/content/shape_impl.h"

namespace TQ::Content {
class IArrowHead;
}

namespace TQ::UWP::Content {
class ArrowHead;
class ShapeArc;
class ShapeCurve;
class ShapeElbow;
class ShapeLine;
}  // namespace TQ::UWP::Content

namespace TQ::UWP::Content::Impl {

class CShapeLineObject final : public CShapeBase {
 public:
  using CShapeBase::CShapeBase;

  double GetLength();
  void PutLength(double value);
  // Null while the end has no head.
  Platform::CRuntimePtr<ArrowHead> GetStartHead();
  Platform::CRuntimePtr<ArrowHead> GetEndHead();
  void SetArrowHeads(bool start, bool end);
};

class CShapeElbowObject final : public CShapeBase {
 public:
  using CShapeBase::CShapeBase;

  bool GetVariant();
  void PutVariant(bool value);
  bool GetSnapToAxis();
  void PutSnapToAxis(bool value);
  double GetBendPosition();
  void PutBendPosition(double value);
  Platform::CRuntimePtr<ArrowHead> GetStartHead();
  Platform::CRuntimePtr<ArrowHead> GetEndHead();
  void SetArrowHeads(bool start, bool end);
};

class CShapeCurveObject final : public CShapeBase {
 public:
  using CShapeBase::CShapeBase;

  Graphics::tq_point GetControlPoint();
  void PutControlPoint(const Graphics::tq_point& value);
  Graphics::tq_point GetControlPoint2();
  void PutControlPoint2(const Graphics::tq_point& value);
};

class CShapeArcObject final : public CShapeBase {
 public:
  using CShapeBase::CShapeBase;

  double GetStartAngle();
  void PutStartAngle(double value);
  double GetSweepAngle();
  void PutSweepAngle(double value);
};

class CArrowHeadObject {
 public:
  CArrowHeadObject(const CAnchor& anchor, ::TQ::Content::IArrowHead* head) : m_anchor(anchor), m_head(head) {}
  CArrowHeadObject(const CArrowHeadObject&) = delete;
  CArrowHeadObject& operator=(const CArrowHeadObject&) = delete;

  const CAnchor& GetAnchor() const { return m_anchor; }

  // 1 to 7; other values change nothing.
  int32_t GetStyle();
  void PutStyle(int32_t value);
  double GetWidth();
  void PutWidth(double value);
  double GetLength();
  void PutLength(double value);

 private:
  CAnchor m_anchor;
  ::TQ::Content::IArrowHead* m_head;
};

Platform::CRuntimePtr<ShapeLine> SampleShapeLine();
Platform::CRuntimePtr<ShapeElbow> SampleShapeElbow();
Platform::CRuntimePtr<ShapeCurve> SampleShapeCurve();
Platform::CRuntimePtr<ShapeArc> SampleShapeArc();
Platform::CRuntimePtr<ArrowHead> SampleArrowHead();

}  // namespace TQ::UWP::Content::Impl
