/*
 * Implements the members particular to lines, elbows, curves and arcs, and to the arrow heads that
 * lines and elbows can carry. Shape members cast the engine shape to its kind's interface on every
 * call and pass values through, converting only points. Heads are the delicate part: they are
 * wrapped under the shape's anchor, and SetArrowHeads may free them, so it bumps the content
 * whenever one goes away. The samples at the end ask for shapes by type code.
 */
#include "engine/winrt/content/shape_lines_impl.h"

#include <memory>

#include "engine/content/shapes/arrow_head.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "tq/uwp/content/arrow_head.h"
#include "tq/uwp/content/shape_arc.h"
#include "tq/uwp/content/shape_curve.h"
#include "tq/uwp/content/shape_elbow.h"
#include "tq/uwp/content/shape_line.h"

namespace TQ::UWP::Content::Impl {

using namespace ::TQ::Content;

namespace {

// A null head means that end of the line has none, and the caller gets null rather than an empty
// wrapper.
Platform::CRuntimePtr<ArrowHead> WrapHead(const CAnchor& anchor, CArrowHead* head) {
  if (!head) return nullptr;
  return ArrowHead::FromImpl(std::make_unique<CArrowHeadObject>(anchor, head));
}

// Whether the call frees a head (whose wrappers must then go stale).
template <class T>
bool RemovesHead(T* shape, bool start, bool end) {
  // Only dropping an existing head counts. With a start head alone, (false, true) gives true,
  // while (true, false) gives false because there is no end head to lose.
  return (!start && shape->GetStartArrow()) || (!end && shape->GetEndArrow());
}

}  // namespace

double CShapeLineObject::GetLength() { return As<IShapeLine>()->GetLength(); }
void CShapeLineObject::PutLength(double value) { As<IShapeLine>()->SetLength(value); }
Platform::CRuntimePtr<ArrowHead> CShapeLineObject::GetStartHead() {
  return WrapHead(GetAnchor(), As<IShapeLine>()->GetStartArrow());
}
Platform::CRuntimePtr<ArrowHead> CShapeLineObject::GetEndHead() {
  return WrapHead(GetAnchor(), As<IShapeLine>()->GetEndArrow());
}
void CShapeLineObject::SetArrowHeads(bool start, bool end) {
  IShapeLine* line = As<IShapeLine>();
  // Has to be asked before the change, since afterwards the engine no longer reports the heads
  // that were dropped.
  const bool removes = RemovesHead(line, start, end);
  line->SetArrowHeads(start, end);
  // Wrappers handed out earlier still point at the freed head, and the bump is what makes them
  // stale. It is skipped when nothing was freed, so that adding a head leaves other wrappers
  // usable.
  if (removes) BumpContent();
}

// The public variant flag is the engine's curved flag: true for a curved elbow, false for one that
// is not.
bool CShapeElbowObject::GetVariant() { return As<IShapeElbow>()->GetCurved(); }
void CShapeElbowObject::PutVariant(bool value) { As<IShapeElbow>()->SetCurved(value); }
bool CShapeElbowObject::GetSnapToAxis() { return As<IShapeElbow>()->GetAxisAligned(); }
void CShapeElbowObject::PutSnapToAxis(bool value) { As<IShapeElbow>()->SetAxisAligned(value); }
double CShapeElbowObject::GetBendPosition() { return As<IShapeElbow>()->GetBend(); }
void CShapeElbowObject::PutBendPosition(double value) { As<IShapeElbow>()->SetBend(value); }
Platform::CRuntimePtr<ArrowHead> CShapeElbowObject::GetStartHead() {
  return WrapHead(GetAnchor(), As<IShapeElbow>()->GetStartArrow());
}
Platform::CRuntimePtr<ArrowHead> CShapeElbowObject::GetEndHead() {
  return WrapHead(GetAnchor(), As<IShapeElbow>()->GetEndArrow());
}
void CShapeElbowObject::SetArrowHeads(bool start, bool end) {
  IShapeElbow* elbow = As<IShapeElbow>();
  // Elbows keep their heads behind their own interface, which is why RemovesHead is a template;
  // the ask, change, bump order is the same as for lines.
  const bool removes = RemovesHead(elbow, start, end);
  elbow->SetArrowHeads(start, end);
  if (removes) BumpContent();
}

// The unnumbered public point is the engine's first control point; only the second carries a
// number on both sides.
Graphics::tq_point CShapeCurveObject::GetControlPoint() {
  return Graphics::FromEngine(As<IShapeCurve>()->GetControlPoint1());
}
void CShapeCurveObject::PutControlPoint(const Graphics::tq_point& value) {
  As<IShapeCurve>()->SetControlPoint1(Graphics::ToEngine(value));
}
Graphics::tq_point CShapeCurveObject::GetControlPoint2() {
  return Graphics::FromEngine(As<IShapeCurve>()->GetControlPoint2());
}
void CShapeCurveObject::PutControlPoint2(const Graphics::tq_point& value) {
  As<IShapeCurve>()->SetControlPoint2(Graphics::ToEngine(value));
}

double CShapeArcObject::GetStartAngle() { return As<IShapeArc>()->GetStartAngle(); }
// Start and sweep are set separately and unchanged, with no wrapping or range check on this side.
void CShapeArcObject::PutStartAngle(double value) { As<IShapeArc>()->SetStartAngle(value); }
double CShapeArcObject::GetSweepAngle() { return As<IShapeArc>()->GetSweepAngle(); }
void CShapeArcObject::PutSweepAngle(double value) { As<IShapeArc>()->SetSweepAngle(value); }

// The style is the engine's kind number as it stands, without a mapping in either direction.
int32_t CArrowHeadObject::GetStyle() { return m_head->GetKind(); }
void CArrowHeadObject::PutStyle(int32_t value) { m_head->SetKind(value); }
double CArrowHeadObject::GetWidth() { return m_head->GetWidth(); }
void CArrowHeadObject::PutWidth(double value) { m_head->SetWidth(value); }
double CArrowHeadObject::GetLength() { return m_head->GetLength(); }
void CArrowHeadObject::PutLength(double value) { m_head->SetLength(value); }

// The codes here and below must agree with the cases in WrapShapeObject.
Platform::CRuntimePtr<ShapeLine> SampleShapeLine() { return SampleAs<ShapeLine>(1); }
Platform::CRuntimePtr<ShapeElbow> SampleShapeElbow() { return SampleAs<ShapeElbow>(4); }
Platform::CRuntimePtr<ShapeCurve> SampleShapeCurve() { return SampleAs<ShapeCurve>(3); }
Platform::CRuntimePtr<ShapeArc> SampleShapeArc() { return SampleAs<ShapeArc>(2); }

Platform::CRuntimePtr<ArrowHead> SampleArrowHead() {
  Platform::CRuntimePtr<ShapeLine> line = SampleShapeLine();
  // The start head must be requested first, or GetStartHead could return null. Asking for no end
  // head bumps the page only if the new line already had one.
  line->SetArrowHeads(true, false);
  // The head outlives the local line wrapper, because the engine line stays on the sample page.
  return line->GetStartHead();
}

}  // namespace TQ::UWP::Content::Impl
