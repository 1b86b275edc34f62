/*
 * Turns engine shapes into the public shape objects and carries out the members those objects
 * share. WrapShapeObject picks the public class and its implementation from the shape's type code,
 * and the implementation keeps the engine shape as a plain pointer beside an anchor on the
 * content. That pointer owns nothing, so GetAnchor is the gate: it wants a current anchor and a
 * group that ShapeInContent can trace up to the root collection. BumpContent renews the anchor
 * after a call that freed parts of the content. The samples at the end use the same wrapping over
 * one shared page.
 */
#include "engine/winrt/content/shape_impl.h"

#include <memory>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/winrt/content/shape_figures_impl.h"
#include "engine/winrt/content/shape_lines_impl.h"
#include "engine/winrt/content/table_impl.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "tq/uwp/content/balloon_callout.h"
#include "tq/uwp/content/balloon_legend.h"
#include "tq/uwp/content/closed_shape.h"
#include "tq/uwp/content/cloud_balloon.h"
#include "tq/uwp/content/folded_corner.h"
#include "tq/uwp/content/rect_balloon.h"
#include "tq/uwp/content/ribbon.h"
#include "tq/uwp/content/scroll.h"
#include "tq/uwp/content/shape_arc.h"
#include "tq/uwp/content/shape_bent_arrow.h"
#include "tq/uwp/content/shape_bevel.h"
#include "tq/uwp/content/shape_block_arc.h"
#include "tq/uwp/content/shape_block_arrow.h"
#include "tq/uwp/content/shape_callout_arrow.h"
#include "tq/uwp/content/shape_callout_lr_arrow.h"
#include "tq/uwp/content/shape_callout_quad_arrow.h"
#include "tq/uwp/content/shape_chevron_arrow.h"
#include "tq/uwp/content/shape_cross.h"
#include "tq/uwp/content/shape_cube.h"
#include "tq/uwp/content/shape_curve.h"
#include "tq/uwp/content/shape_curved_arrow.h"
#include "tq/uwp/content/shape_cylinder.h"
#include "tq/uwp/content/shape_elbow.h"
#include "tq/uwp/content/shape_half_frame.h"
#include "tq/uwp/content/shape_hexagon.h"
#include "tq/uwp/content/shape_hollow_circle.h"
#include "tq/uwp/content/shape_hollow_rect.h"
#include "tq/uwp/content/shape_l_figure.h"
#include "tq/uwp/content/shape_line.h"
#include "tq/uwp/content/shape_lru_arrow.h"
#include "tq/uwp/content/shape_moon.h"
#include "tq/uwp/content/shape_notched_arrow.h"
#include "tq/uwp/content/shape_object.h"
#include "tq/uwp/content/shape_octagon.h"
#include "tq/uwp/content/shape_parallelogram.h"
#include "tq/uwp/content/shape_partial_circle.h"
#include "tq/uwp/content/shape_pentagon_arrow.h"
#include "tq/uwp/content/shape_plaque.h"
#include "tq/uwp/content/shape_quad_arrow.h"
#include "tq/uwp/content/shape_rect.h"
#include "tq/uwp/content/shape_striped_arrow.h"
#include "tq/uwp/content/shape_table.h"
#include "tq/uwp/content/shape_tear_drop.h"
#include "tq/uwp/content/shape_trapezoid.h"
#include "tq/uwp/content/shape_triangle.h"
#include "tq/uwp/content/shape_u_turn_arrow.h"
#include "tq/uwp/content/text_block.h"
#include "tq/uwp/content/wave.h"

namespace TQ::UWP::Content::Impl {

namespace {

// Class is the public type and Impl the implementation behind it. Impl has to suit the shape's
// type code, because its members cast the shape with As and throw when the interface is not there.
template <class Class, class Impl>
ObjectPtr Make(const CAnchor& anchor, ::TQ::Content::IShapeObject* shape) {
  // The temporary that FromImpl returns lives until the end of this statement, so the object still
  // exists while ObjectPtr is built from the raw pointer.
  return ObjectPtr(Class::FromImpl(std::make_unique<Impl>(anchor, shape)).Get());
}

}  // namespace

// Builds a new object on each call, so wrapping one shape twice gives two wrappers with their own
// anchors over the same engine shape.
ObjectPtr WrapShapeObject(const CAnchor& anchor, ::TQ::Content::IShapeObject* shape) {
  if (!shape) return nullptr;
  // Codes 50 (text block shape), 54 (rhombus), 57 (regular pentagon) and every code the table
  // does not list are handed out as the plain shape class.
  switch (shape->GetType()) {
    // The pairs for 1 to 4 are also relied on by the line samples, which ask for these codes and
    // expect exactly these classes.
    case 1:
      return Make<ShapeLine, CShapeLineObject>(anchor, shape);
    case 2:
      return Make<ShapeArc, CShapeArcObject>(anchor, shape);
    case 3:
      return Make<ShapeCurve, CShapeCurveObject>(anchor, shape);
    case 4:
      return Make<ShapeElbow, CShapeElbowObject>(anchor, shape);
    // Two codes share one class; GetShapeType still tells them apart, since it asks the engine
    // shape.
    case 51:
    case 73:
      return Make<ClosedShape, CClosedShapeObject>(anchor, shape);
    case 52:
      return Make<ShapeRect, CShapeRectObject>(anchor, shape);
    case 53:
      return Make<ShapeTriangle, CShapeTriangleObject>(anchor, shape);
    case 55:
      return Make<ShapeTrapezoid, CShapeTrapezoidObject>(anchor, shape);
    case 56:
      return Make<ShapeParallelogram, CShapeParallelogramObject>(anchor, shape);
    case 58:
      return Make<ShapeHexagon, CShapeHexagonObject>(anchor, shape);
    case 59:
      return Make<ShapeOctagon, CShapeOctagonObject>(anchor, shape);
    case 60:
      return Make<ShapeLFigure, CShapeLFigureObject>(anchor, shape);
    case 61:
      return Make<ShapeHalfFrame, CShapeHalfFrameObject>(anchor, shape);
    case 62:
      return Make<ShapePartialCircle, CShapePartialCircleObject>(anchor, shape);
    case 63:
      return Make<ShapeTearDrop, CShapeTearDropObject>(anchor, shape);
    case 64:
      return Make<ShapeHollowRect, CShapeHollowRectObject>(anchor, shape);
    case 65:
      return Make<ShapeHollowCircle, CShapeHollowCircleObject>(anchor, shape);
    case 66:
      return Make<ShapeBlockArc, CShapeBlockArcObject>(anchor, shape);
    case 67:
      return Make<ShapeCross, CShapeCrossObject>(anchor, shape);
    case 68:
      return Make<ShapePlaque, CShapePlaqueObject>(anchor, shape);
    case 69:
      return Make<ShapeCube, CShapeCubeObject>(anchor, shape);
    case 70:
      return Make<ShapeCylinder, CShapeCylinderObject>(anchor, shape);
    case 71:
      return Make<ShapeMoon, CShapeMoonObject>(anchor, shape);
    case 72:
      return Make<ShapeBevel, CShapeBevelObject>(anchor, shape);
    case 91:
      return Make<ShapeBlockArrow, CShapeBlockArrowObject>(anchor, shape);
    case 92:
      return Make<ShapeBentArrow, CShapeBentArrowObject>(anchor, shape);
    case 93:
      return Make<ShapeLRUArrow, CShapeLRUArrowObject>(anchor, shape);
    case 94:
      return Make<ShapeQuadArrow, CShapeQuadArrowObject>(anchor, shape);
    case 95:
      return Make<ShapeUTurnArrow, CShapeUTurnArrowObject>(anchor, shape);
    case 96:
      return Make<ShapeStripedArrow, CShapeStripedArrowObject>(anchor, shape);
    case 97:
      return Make<ShapeNotchedArrow, CShapeNotchedArrowObject>(anchor, shape);
    case 98:
      return Make<ShapePentagonArrow, CShapePentagonArrowObject>(anchor, shape);
    case 99:
      return Make<ShapeChevronArrow, CShapeChevronArrowObject>(anchor, shape);
    case 100:
      return Make<ShapeCalloutArrow, CShapeCalloutArrowObject>(anchor, shape);
    case 101:
      return Make<ShapeCalloutLRArrow, CShapeCalloutLRArrowObject>(anchor, shape);
    case 102:
      return Make<ShapeCalloutQuadArrow, CShapeCalloutQuadArrowObject>(anchor, shape);
    case 103:
      return Make<ShapeCurvedArrow, CShapeCurvedArrowObject>(anchor, shape);
    case 104:
      return Make<RectBalloon, CRectBalloonObject>(anchor, shape);
    case 105:
      return Make<BalloonCallout, CBalloonCalloutObject>(anchor, shape);
    case 106:
      return Make<BalloonLegend, CBalloonLegendObject>(anchor, shape);
    case 107:
      return Make<CloudBalloon, CCloudBalloonObject>(anchor, shape);
    case 108:
      return Make<FoldedCorner, CFoldedCornerObject>(anchor, shape);
    case 109:
      return Make<Wave, CWaveObject>(anchor, shape);
    case 110:
      return Make<Scroll, CScrollObject>(anchor, shape);
    case 111:
      return Make<Ribbon, CRibbonObject>(anchor, shape);
    case 200:
      return Make<ShapeTable, CShapeTableObject>(anchor, shape);
    // Also takes the gaps between the listed runs, such as 74 to 90 and 112 to 199.
    // CShapeObjectObject adds nothing to CShapeBase, so it needs no cast to a kind interface and
    // works for whatever code arrives.
    default:
      return Make<ShapeObject, CShapeObjectObject>(anchor, shape);
  }
}

::TQ::Content::IRichContentEx* ShapeContent(::TQ::Content::IShapeObject* shape) {
  ::TQ::Content::IRichGroupEx* group = shape ? shape->GetGroup() : nullptr;
  // A null shape or a null group needs no branch of its own, as dynamic_cast of a null pointer
  // gives null.
  auto* object = dynamic_cast<::TQ::Content::IRichObjectEx*>(group);
  return object ? object->GetContent() : nullptr;
}

// Climbs by turns from object to collection to parent object. For a shape nested one level down,
// the first round finds the group in an inner collection, the second finds that collection's
// parent in the root collection, and the answer is true.
bool ShapeInContent(::TQ::Content::IShapeObject* shape) {
  ::TQ::Content::IRichObject* object = shape ? shape->GetGroup() : nullptr;
  while (object) {
    ::TQ::Content::IRichCollectionEx* collection = object->GetCollection();
    // The object may still name a collection that no longer lists it, so the link up is believed
    // only when the collection finds the object too. This has to come before the root test, or a
    // group taken out of the root collection would pass.
    if (!collection || collection->IndexOf(object) == ::TQ::Content::kRichNotFound) return false;
    ::TQ::Content::IRichContentEx* content = collection->GetContent();
    if (content && content->GetRootCollection() == collection) return true;
    // A collection without a parent that is not the content's root ends the loop, and the answer
    // is false.
    object = collection->GetParent();
  }
  return false;
}

// Hands out a reference to the member itself, so a later BumpContent changes what the caller sees
// through it; wrappers that must keep their generation need a copy.
const CAnchor& CShapeBase::GetAnchor() const {
  m_anchor.Check();
  // A current anchor is not enough, because undo can take the group out without a bump.
  if (!ShapeInContent(m_shape)) ThrowEngineError(ErrorInvalidUse);
  return m_anchor;
}

// Defined here so that the As template in the header can throw without the header including the
// engine's error codes.
void CShapeBase::ThrowKindMismatch() { ThrowEngineError(ErrorInvalidUse); }

// Order matters: the owner is read first, the bump makes existing anchors stale, and only an
// anchor made after it carries the new generation. Anchoring before the bump would leave this
// wrapper stale with the rest.
void CShapeBase::BumpContent() {
  IRefObject* owner = m_anchor.GetOwner();
  CAnchor::Bump(owner);
  m_anchor = CAnchor(owner);
}

int32_t CShapeBase::GetShapeType() { return m_shape->GetType(); }

ObjectPtr CShapeBase::GetGroup() {
  ::TQ::Content::IRichGroupEx* group = m_shape->GetGroup();
  // The group's wrapper starts from this wrapper's anchor, so it belongs to the same content
  // generation.
  return group ? WrapRichObject(m_anchor, group) : nullptr;
}

Graphics::tq_point CShapeBase::GetOrigin() { return Graphics::FromEngine(m_shape->GetPosition()); }

void CShapeBase::PutOrigin(const Graphics::tq_point& value) {
  m_shape->SetPosition(Graphics::ToEngine(value));
}

Graphics::tq_size CShapeBase::GetSize() {
  const ::TQ::tq_size size = m_shape->GetSize();
  // The engine and public sizes are different types, so the fields are copied one by one; the
  // braces refuse a narrowing conversion at compile time.
  return {size.width, size.height};
}

void CShapeBase::PutSize(const Graphics::tq_size& value) {
  ::TQ::tq_size size;
  size.width = value.width;
  size.height = value.height;
  m_shape->SetSize(size);
}

double CShapeBase::GetAngle() { return m_shape->GetAngle(); }

void CShapeBase::PutAngle(double value) { m_shape->SetAngle(value); }

Platform::HString CShapeBase::GetDescription() {
  // Holds the engine's string while its view is read; a null result becomes an empty HString.
  ISmartPtr<IStr> text = m_shape->GetDescription();
  return text ? Platform::HString(text->GetView()) : Platform::HString();
}

void CShapeBase::PutDescription(const Platform::HString& value) {
  // An empty value goes on as null, so the engine sees a single form for "no text".
  m_shape->SetDescription(value.Length() ? value.Data() : nullptr);
}

bool CShapeBase::Update() { return m_shape->UpdateGroup(); }

Platform::CRuntimePtr<TextBlock> CClosedShapeBase::GetTextBlock() {
  // GetAnchor throws for a stale or removed shape, so no block wrapper comes out of one. Table and
  // cell stay at their null defaults, which marks the block as the shape's own.
  return WrapTextBlock(GetAnchor(), As<::TQ::Content::IClosedShape>()->GetTextBlock(), GetShape());
}

namespace {

// The page the sweep's shapes live on, kept for the process.
struct CSamplePage {
  ::TQ::Content::CRCHolder holder;
  // Must stay below holder: members are initialised in declaration order, and this one calls into
  // holder.
  ISmartPtr<::TQ::Content::IRichContentEx> page = holder.AddPage(612, 792, 0);
};

}  // namespace

ObjectPtr SampleShape(int32_t code) {
  // Created on the first call and never deleted, so shapes that samples point at outlive their
  // wrappers and no destructor runs at process exit.
  static CSamplePage* const sample = new CSamplePage;
  ::TQ::Content::IRichCollectionEx* root = sample->page->GetRootCollection();
  // Inserting at GetCount appends: with three items on the page the new one gets index 3. Each
  // call adds another shape, and since all samples are anchored on this one page, a bump through
  // one makes the earlier ones stale.
  auto* group = static_cast<::TQ::Content::IRichGroupEx*>(root->InsertShape(root->GetCount(), code));
  return WrapShapeObject(CAnchor(sample->page.Get()), group->GetShapeObject());
}

// 54 has no case in WrapShapeObject, so it comes back as the plain class; giving it a case of its
// own would break this sample.
Platform::CRuntimePtr<ShapeObject> SampleShapeObject() { return SampleAs<ShapeObject>(54); }

Platform::CRuntimePtr<ClosedShape> SampleClosedShape() { return SampleAs<ClosedShape>(51); }

}  // namespace TQ::UWP::Content::Impl
