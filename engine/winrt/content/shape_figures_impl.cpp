/*
 * Carries the parameters of closed figures, block arrows, callouts and balloons between the
 * wrapper objects and the engine, and hands out one sample per figure. A getter or setter asks
 * As<>() for the engine interface it needs, makes one call on it and keeps neither pointer nor
 * value, so the wrappers hold no second copy that could fall out of step. Points pass through
 * Graphics::ToEngine on the way in and Graphics::FromEngine on the way out. Integer input is
 * treated in three ways: a corner style out of range is ignored, a negative point index throws,
 * and a count is cast and passed on.
 */
#include "engine/winrt/content/shape_figures_impl.h"

#include <cstdint>

#include "engine/content/shapes/arrow_callout_shapes.h"
#include "engine/content/shapes/arrow_shapes.h"
#include "engine/content/shapes/bent_arrow.h"
#include "engine/content/shapes/block_arrows.h"
#include "engine/content/shapes/curved_arrow_shape.h"
#include "engine/content/shapes/frame_shapes.h"
#include "engine/content/shapes/hollow_shapes.h"
#include "engine/content/shapes/moon_bevel_shapes.h"
#include "engine/content/shapes/round_shapes.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/content/shapes/solid_shapes.h"
#include "engine/content/shapes/uturn_arrow_shape.h"
#include "engine/foundation/errors.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "tq/uwp/content/balloon_callout.h"
#include "tq/uwp/content/balloon_legend.h"
#include "tq/uwp/content/cloud_balloon.h"
#include "tq/uwp/content/folded_corner.h"
#include "tq/uwp/content/rect_balloon.h"
#include "tq/uwp/content/ribbon.h"
#include "tq/uwp/content/scroll.h"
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
#include "tq/uwp/content/shape_curved_arrow.h"
#include "tq/uwp/content/shape_cylinder.h"
#include "tq/uwp/content/shape_half_frame.h"
#include "tq/uwp/content/shape_hexagon.h"
#include "tq/uwp/content/shape_hollow_circle.h"
#include "tq/uwp/content/shape_hollow_rect.h"
#include "tq/uwp/content/shape_l_figure.h"
#include "tq/uwp/content/shape_lru_arrow.h"
#include "tq/uwp/content/shape_moon.h"
#include "tq/uwp/content/shape_notched_arrow.h"
#include "tq/uwp/content/shape_octagon.h"
#include "tq/uwp/content/shape_parallelogram.h"
#include "tq/uwp/content/shape_partial_circle.h"
#include "tq/uwp/content/shape_pentagon_arrow.h"
#include "tq/uwp/content/shape_plaque.h"
#include "tq/uwp/content/shape_quad_arrow.h"
#include "tq/uwp/content/shape_rect.h"
#include "tq/uwp/content/shape_striped_arrow.h"
#include "tq/uwp/content/shape_tear_drop.h"
#include "tq/uwp/content/shape_trapezoid.h"
#include "tq/uwp/content/shape_triangle.h"
#include "tq/uwp/content/shape_u_turn_arrow.h"
#include "tq/uwp/content/wave.h"

namespace TQ::UWP::Content::Impl {

using namespace ::TQ::Content;

// The interface is written with its full ::TQ::Content:: path, unlike those further down. Names
// from the using directive behave as if declared in namespace TQ, so an IBalloonCallout declared
// in TQ::UWP or deeper would hide the engine's one if the path were dropped.
bool CBalloonCalloutBase::GetStraightTail() {
  return As<::TQ::Content::IBalloonCallout>()->GetStraightTail();
}
void CBalloonCalloutBase::PutStraightTail(bool value) {
  As<::TQ::Content::IBalloonCallout>()->SetStraightTail(value);
}
// Elliptic and rectangular callouts both arrive here, so the engine object behind either one has
// to answer As<>() for IBalloonCallout.
double CBalloonCalloutBase::GetTailWidth() { return As<::TQ::Content::IBalloonCallout>()->GetTailWidth(); }
void CBalloonCalloutBase::PutTailWidth(double value) {
  As<::TQ::Content::IBalloonCallout>()->SetTailWidth(value);
}
// The caller gets a converted point by value; to move the tail it has to hand a point back through
// PutTailPoint.
Graphics::tq_point CBalloonCalloutBase::GetTailPoint() {
  return Graphics::FromEngine(As<::TQ::Content::IBalloonCallout>()->GetTailPoint());
}
// The whole point goes over in one call, so this method never sets one coordinate without the
// other.
void CBalloonCalloutBase::PutTailPoint(const Graphics::tq_point& value) {
  As<::TQ::Content::IBalloonCallout>()->SetTailPoint(Graphics::ToEngine(value));
}

// The engine's style is cast and returned without a range test; the limits apply only when a value
// is written.
int32_t CShapeRectObject::GetCornerType() { return static_cast<int32_t>(As<IShapeRect>()->GetCornerStyle()); }
void CShapeRectObject::PutCornerType(int32_t value) {
  // Both ends are included: 0 and 10 go through, while -1 and 11 return with the old style kept.
  // The sign is tested before the cast, since -1 as uint32_t is 4294967295 and a test for values
  // below 0 could no longer catch it.
  if (value < 0 || value > 10) return;
  As<IShapeRect>()->SetCornerStyle(static_cast<uint32_t>(value));
}
// What is called a radius here is a corner size in the engine, and the number passes without
// conversion. The second pair does the same with CornerSize2, so the two sizes are set by separate
// calls.
double CShapeRectObject::GetCornerRadius() { return As<IShapeRect>()->GetCornerSize(); }
void CShapeRectObject::PutCornerRadius(double value) { As<IShapeRect>()->SetCornerSize(value); }
double CShapeRectObject::GetCornerRadius2() { return As<IShapeRect>()->GetCornerSize2(); }
void CShapeRectObject::PutCornerRadius2(double value) { As<IShapeRect>()->SetCornerSize2(value); }

// ApexOffset is the engine's Apex. Its unit and origin are the engine's too, because nothing is
// scaled or shifted on the way.
double CShapeTriangleObject::GetApexOffset() { return As<IShapeTriangle>()->GetApex(); }
void CShapeTriangleObject::PutApexOffset(double value) { As<IShapeTriangle>()->SetApex(value); }

// The flag is forwarded alone; no inset is read or rewritten here when it changes. Any tie between
// the two ratios of a symmetric trapezoid is therefore up to the engine.
bool CShapeTrapezoidObject::GetSymmetric() { return As<IShapeTrapezoid>()->GetSymmetric(); }
void CShapeTrapezoidObject::PutSymmetric(bool value) { As<IShapeTrapezoid>()->SetSymmetric(value); }
// The first inset is the engine's top right ratio and the second its top left ratio, so the pair
// runs from right to left. Swapping them while tidying would exchange the two upper corners of an
// unsymmetric trapezoid.
double CShapeTrapezoidObject::GetInset() { return As<IShapeTrapezoid>()->GetTopRightRatio(); }
void CShapeTrapezoidObject::PutInset(double value) { As<IShapeTrapezoid>()->SetTopRightRatio(value); }
double CShapeTrapezoidObject::GetInset2() { return As<IShapeTrapezoid>()->GetTopLeftRatio(); }
void CShapeTrapezoidObject::PutInset2(double value) { As<IShapeTrapezoid>()->SetTopLeftRatio(value); }

// Variant stands for a different engine flag from figure to figure. Here it is Flip, as it is for
// the scroll, the ribbon and the bent, U-turn and curved arrows, while the tear drop and the
// legend use it otherwise.
bool CShapeParallelogramObject::GetVariant() { return As<IShapeParallelogram>()->GetFlip(); }
void CShapeParallelogramObject::PutVariant(bool value) { As<IShapeParallelogram>()->SetFlip(value); }
double CShapeParallelogramObject::GetSlant() { return As<IShapeParallelogram>()->GetSlant(); }
void CShapeParallelogramObject::PutSlant(double value) { As<IShapeParallelogram>()->SetSlant(value); }

// For the hexagon, octagon, cross and plaque the inset is the engine's top edge ratio. Although
// the bodies look alike, each asks for its own interface, so a copied method needs its As<>()
// argument changed along with its class name.
double CShapeHexagonObject::GetInset() { return As<IShapeHexagon>()->GetTopEdgeRatio(); }
void CShapeHexagonObject::PutInset(double value) { As<IShapeHexagon>()->SetTopEdgeRatio(value); }

double CShapeOctagonObject::GetInset() { return As<IShapeOctagon>()->GetTopEdgeRatio(); }
void CShapeOctagonObject::PutInset(double value) { As<IShapeOctagon>()->SetTopEdgeRatio(value); }

double CShapeCrossObject::GetInset() { return As<IShapeCross>()->GetTopEdgeRatio(); }
void CShapeCrossObject::PutInset(double value) { As<IShapeCross>()->SetTopEdgeRatio(value); }

double CShapePlaqueObject::GetInset() { return As<IShapePlaque>()->GetTopEdgeRatio(); }
void CShapePlaqueObject::PutInset(double value) { As<IShapePlaque>()->SetTopEdgeRatio(value); }

// Adjust carries InnerX and Adjust2 carries InnerY. Each is written by its own call, so a move in
// both directions sends the new X while the engine still has the old Y.
double CShapeLFigureObject::GetAdjust() { return As<IShapeLFigure>()->GetInnerX(); }
void CShapeLFigureObject::PutAdjust(double value) { As<IShapeLFigure>()->SetInnerX(value); }
double CShapeLFigureObject::GetAdjust2() { return As<IShapeLFigure>()->GetInnerY(); }
void CShapeLFigureObject::PutAdjust2(double value) { As<IShapeLFigure>()->SetInnerY(value); }

// The pairing is the same as for the L figure, but it goes through IShapeHalfFrame; the two
// interfaces are separate even though their member names agree.
double CShapeHalfFrameObject::GetAdjust() { return As<IShapeHalfFrame>()->GetInnerX(); }
void CShapeHalfFrameObject::PutAdjust(double value) { As<IShapeHalfFrame>()->SetInnerX(value); }
double CShapeHalfFrameObject::GetAdjust2() { return As<IShapeHalfFrame>()->GetInnerY(); }
void CShapeHalfFrameObject::PutAdjust2(double value) { As<IShapeHalfFrame>()->SetInnerY(value); }

// Angles pass through as they are, with no conversion between degrees and radians and no wrap into
// one turn. A caller must use the engine's unit, and a value such as 370 arrives as 370.
double CShapePartialCircleObject::GetStartAngle() { return As<IShapePartialCircle>()->GetStartAngle(); }
void CShapePartialCircleObject::PutStartAngle(double value) {
  As<IShapePartialCircle>()->SetStartAngle(value);
}
double CShapePartialCircleObject::GetSweepAngle() { return As<IShapePartialCircle>()->GetSweepAngle(); }
// The sweep is not combined with the start on this side. With start 30 and sweep 90, writing 60
// through PutStartAngle sends 60 alone; the sweep is not sent again, and no end angle is worked
// out.
void CShapePartialCircleObject::PutSweepAngle(double value) {
  As<IShapePartialCircle>()->SetSweepAngle(value);
}
bool CShapePartialCircleObject::GetChord() { return As<IShapePartialCircle>()->GetChord(); }
void CShapePartialCircleObject::PutChord(bool value) { As<IShapePartialCircle>()->SetChord(value); }

// Here Variant is the engine's StraightTip flag, not a flip.
bool CShapeTearDropObject::GetVariant() { return As<IShapeTearDrop>()->GetStraightTip(); }
void CShapeTearDropObject::PutVariant(bool value) { As<IShapeTearDrop>()->SetStraightTip(value); }
// The ratio is what the engine calls TipDistance. It is not multiplied or divided by any width or
// height here, so the caller supplies it in the engine's form.
double CShapeTearDropObject::GetTipRatio() { return As<IShapeTearDrop>()->GetTipDistance(); }
void CShapeTearDropObject::PutTipRatio(double value) { As<IShapeTearDrop>()->SetTipDistance(value); }

// The value under Thickness is the engine's HoleSize, read and written as it is. No step turns a
// hole size into a wall thickness, so treat the number as the engine's measure of the hole.
double CShapeHollowRectObject::GetThickness() { return As<IShapeHollowRect>()->GetHoleSize(); }
void CShapeHollowRectObject::PutThickness(double value) { As<IShapeHollowRect>()->SetHoleSize(value); }
// The rounding flag and the corner radius are separate calls: writing a radius does not send the
// flag, and clearing the flag does not send a radius.
bool CShapeHollowRectObject::GetRoundedCorners() { return As<IShapeHollowRect>()->GetRounded(); }
void CShapeHollowRectObject::PutRoundedCorners(bool value) { As<IShapeHollowRect>()->SetRounded(value); }
double CShapeHollowRectObject::GetCornerRadius() { return As<IShapeHollowRect>()->GetCornerRadius(); }
void CShapeHollowRectObject::PutCornerRadius(double value) { As<IShapeHollowRect>()->SetCornerRadius(value); }

double CShapeHollowCircleObject::GetThickness() { return As<IShapeHollowCircle>()->GetHoleSize(); }
void CShapeHollowCircleObject::PutThickness(double value) { As<IShapeHollowCircle>()->SetHoleSize(value); }

// An arc built from new values takes three writes, and each is made against whatever the engine
// holds at that moment for the other two.
double CShapeBlockArcObject::GetStartAngle() { return As<IShapeBlockArc>()->GetStartAngle(); }
void CShapeBlockArcObject::PutStartAngle(double value) { As<IShapeBlockArc>()->SetStartAngle(value); }
double CShapeBlockArcObject::GetSweepAngle() { return As<IShapeBlockArc>()->GetSweepAngle(); }
void CShapeBlockArcObject::PutSweepAngle(double value) { As<IShapeBlockArc>()->SetSweepAngle(value); }
double CShapeBlockArcObject::GetThickness() { return As<IShapeBlockArc>()->GetHoleSize(); }
void CShapeBlockArcObject::PutThickness(double value) { As<IShapeBlockArc>()->SetHoleSize(value); }

double CShapeCubeObject::GetDepth() { return As<IShapeCube>()->GetDepth(); }
void CShapeCubeObject::PutDepth(double value) { As<IShapeCube>()->SetDepth(value); }

double CShapeCylinderObject::GetDepth() { return As<IShapeCylinder>()->GetDepth(); }
void CShapeCylinderObject::PutDepth(double value) { As<IShapeCylinder>()->SetDepth(value); }

// Of the figures with a Thickness, the moon alone reaches an engine member of that name; the block
// arc and the two hollow figures reach HoleSize.
double CShapeMoonObject::GetThickness() { return As<IShapeMoon>()->GetThickness(); }
void CShapeMoonObject::PutThickness(double value) { As<IShapeMoon>()->SetThickness(value); }

// Inset changes its meaning here: for the bevel it is the engine's BevelWidth and for the folded
// corner below its FoldRatio, neither of them the top edge ratio of the hexagon group.
double CShapeBevelObject::GetInset() { return As<IShapeBevel>()->GetBevelWidth(); }
void CShapeBevelObject::PutInset(double value) { As<IShapeBevel>()->SetBevelWidth(value); }

double CFoldedCornerObject::GetInset() { return As<IFoldedCorner>()->GetFoldRatio(); }
void CFoldedCornerObject::PutInset(double value) { As<IFoldedCorner>()->SetFoldRatio(value); }

// The engine's count is cast to int32_t, which leaves a value up to 2147483647 unchanged.
int32_t CWaveObject::GetWaveCount() { return static_cast<int32_t>(As<IWave>()->GetWaveCount()); }
// No test stands before the cast: 2 arrives as 2 and 0 as 0, while -1 wraps modulo 2 to the power
// 32 and arrives as 4294967295.
void CWaveObject::PutWaveCount(int32_t value) { As<IWave>()->SetWaveCount(static_cast<uint32_t>(value)); }
// Amplitude is the engine's WaveHeight, passed on without halving or doubling, so no conversion
// between a half height and a full height takes place.
double CWaveObject::GetAmplitude() { return As<IWave>()->GetWaveHeight(); }
void CWaveObject::PutAmplitude(double value) { As<IWave>()->SetWaveHeight(value); }

bool CScrollObject::GetVariant() { return As<IScroll>()->GetFlip(); }
void CScrollObject::PutVariant(bool value) { As<IScroll>()->SetFlip(value); }
// RollSize is the engine's ScrollRatio, a ratio that is not converted to a length.
double CScrollObject::GetRollSize() { return As<IScroll>()->GetScrollRatio(); }
void CScrollObject::PutRollSize(double value) { As<IScroll>()->SetScrollRatio(value); }

bool CRibbonObject::GetVariant() { return As<IRibbon>()->GetFlip(); }
void CRibbonObject::PutVariant(bool value) { As<IRibbon>()->SetFlip(value); }
bool CRibbonObject::GetVariant2() { return As<IRibbon>()->GetCurved(); }
void CRibbonObject::PutVariant2(bool value) { As<IRibbon>()->SetCurved(value); }
// Adjust is the engine's CenterWidth and Adjust2 its FoldHeight. Unlike those of the L figure, the
// two are not coordinates of one point, so general code cannot treat every Adjust pair as X and Y.
double CRibbonObject::GetAdjust() { return As<IRibbon>()->GetCenterWidth(); }
void CRibbonObject::PutAdjust(double value) { As<IRibbon>()->SetCenterWidth(value); }
double CRibbonObject::GetAdjust2() { return As<IRibbon>()->GetFoldHeight(); }
void CRibbonObject::PutAdjust2(double value) { As<IRibbon>()->SetFoldHeight(value); }

bool CShapeBlockArrowObject::GetDoubleHeaded() { return As<IShapeBlockArrow>()->GetDoubleHeaded(); }
void CShapeBlockArrowObject::PutDoubleHeaded(bool value) { As<IShapeBlockArrow>()->SetDoubleHeaded(value); }
// No head width is offered here, nor for the striped, notched, pentagon and chevron arrows; the
// bent, LRU, quad, U-turn, curved and callout arrows have one.
double CShapeBlockArrowObject::GetHeadLength() { return As<IShapeBlockArrow>()->GetHeadLength(); }
void CShapeBlockArrowObject::PutHeadLength(double value) { As<IShapeBlockArrow>()->SetHeadLength(value); }
double CShapeBlockArrowObject::GetShaftWidth() { return As<IShapeBlockArrow>()->GetShaftWidth(); }
void CShapeBlockArrowObject::PutShaftWidth(double value) { As<IShapeBlockArrow>()->SetShaftWidth(value); }

bool CShapeBentArrowObject::GetVariant() { return As<IShapeBentArrow>()->GetFlip(); }
void CShapeBentArrowObject::PutVariant(bool value) { As<IShapeBentArrow>()->SetFlip(value); }
double CShapeBentArrowObject::GetHeadWidth() { return As<IShapeBentArrow>()->GetHeadWidth(); }
void CShapeBentArrowObject::PutHeadWidth(double value) { As<IShapeBentArrow>()->SetHeadWidth(value); }
double CShapeBentArrowObject::GetHeadLength() { return As<IShapeBentArrow>()->GetHeadLength(); }
void CShapeBentArrowObject::PutHeadLength(double value) { As<IShapeBentArrow>()->SetHeadLength(value); }
double CShapeBentArrowObject::GetShaftWidth() { return As<IShapeBentArrow>()->GetShaftWidth(); }
void CShapeBentArrowObject::PutShaftWidth(double value) { As<IShapeBentArrow>()->SetShaftWidth(value); }
// Variant2 is DoubleHeaded here, Curved for the ribbon and RoundedCorners for the rectangular
// balloon, so its meaning has to be looked up by class.
bool CShapeBentArrowObject::GetVariant2() { return As<IShapeBentArrow>()->GetDoubleHeaded(); }
void CShapeBentArrowObject::PutVariant2(bool value) { As<IShapeBentArrow>()->SetDoubleHeaded(value); }
bool CShapeBentArrowObject::GetRoundedCorners() { return As<IShapeBentArrow>()->GetRounded(); }
void CShapeBentArrowObject::PutRoundedCorners(bool value) { As<IShapeBentArrow>()->SetRounded(value); }
// The radius is sent whether or not the arrow is rounded at present; the flag is not consulted.
double CShapeBentArrowObject::GetCornerRadius() { return As<IShapeBentArrow>()->GetCornerRadius(); }
void CShapeBentArrowObject::PutCornerRadius(double value) { As<IShapeBentArrow>()->SetCornerRadius(value); }

// Head width, head length and shaft width go over singly, and none is compared with the others
// here. With a head width of 0.4, writing a shaft width of 0.6 still sends 0.6; whether the two
// fit together is settled by the engine.
double CShapeLRUArrowObject::GetHeadWidth() { return As<IShapeLRUArrow>()->GetHeadWidth(); }
void CShapeLRUArrowObject::PutHeadWidth(double value) { As<IShapeLRUArrow>()->SetHeadWidth(value); }
double CShapeLRUArrowObject::GetHeadLength() { return As<IShapeLRUArrow>()->GetHeadLength(); }
void CShapeLRUArrowObject::PutHeadLength(double value) { As<IShapeLRUArrow>()->SetHeadLength(value); }
double CShapeLRUArrowObject::GetShaftWidth() { return As<IShapeLRUArrow>()->GetShaftWidth(); }
void CShapeLRUArrowObject::PutShaftWidth(double value) { As<IShapeLRUArrow>()->SetShaftWidth(value); }

double CShapeQuadArrowObject::GetHeadWidth() { return As<IShapeQuadArrow>()->GetHeadWidth(); }
void CShapeQuadArrowObject::PutHeadWidth(double value) { As<IShapeQuadArrow>()->SetHeadWidth(value); }
double CShapeQuadArrowObject::GetHeadLength() { return As<IShapeQuadArrow>()->GetHeadLength(); }
void CShapeQuadArrowObject::PutHeadLength(double value) { As<IShapeQuadArrow>()->SetHeadLength(value); }
double CShapeQuadArrowObject::GetShaftWidth() { return As<IShapeQuadArrow>()->GetShaftWidth(); }
void CShapeQuadArrowObject::PutShaftWidth(double value) { As<IShapeQuadArrow>()->SetShaftWidth(value); }

double CShapeUTurnArrowObject::GetHeadWidth() { return As<IShapeUTurnArrow>()->GetHeadWidth(); }
void CShapeUTurnArrowObject::PutHeadWidth(double value) { As<IShapeUTurnArrow>()->SetHeadWidth(value); }
double CShapeUTurnArrowObject::GetHeadLength() { return As<IShapeUTurnArrow>()->GetHeadLength(); }
void CShapeUTurnArrowObject::PutHeadLength(double value) { As<IShapeUTurnArrow>()->SetHeadLength(value); }
// Adjust is the engine's TipOffset here. The pentagon and chevron arrows use the same name for
// TipBase, so a value read from one figure should not be carried to another on the strength of the
// name.
double CShapeUTurnArrowObject::GetAdjust() { return As<IShapeUTurnArrow>()->GetTipOffset(); }
void CShapeUTurnArrowObject::PutAdjust(double value) { As<IShapeUTurnArrow>()->SetTipOffset(value); }
bool CShapeUTurnArrowObject::GetVariant() { return As<IShapeUTurnArrow>()->GetFlip(); }
void CShapeUTurnArrowObject::PutVariant(bool value) { As<IShapeUTurnArrow>()->SetFlip(value); }
double CShapeUTurnArrowObject::GetShaftWidth() { return As<IShapeUTurnArrow>()->GetShaftWidth(); }
void CShapeUTurnArrowObject::PutShaftWidth(double value) { As<IShapeUTurnArrow>()->SetShaftWidth(value); }
bool CShapeUTurnArrowObject::GetRoundedCorners() { return As<IShapeUTurnArrow>()->GetRounded(); }
void CShapeUTurnArrowObject::PutRoundedCorners(bool value) { As<IShapeUTurnArrow>()->SetRounded(value); }
double CShapeUTurnArrowObject::GetCornerRadius() { return As<IShapeUTurnArrow>()->GetCornerRadius(); }
void CShapeUTurnArrowObject::PutCornerRadius(double value) { As<IShapeUTurnArrow>()->SetCornerRadius(value); }

// Striped and notched arrows expose the same two measures, each by its own interface, and neither
// has a parameter for its stripes or its notch.
double CShapeStripedArrowObject::GetHeadLength() { return As<IShapeStripedArrow>()->GetHeadLength(); }
void CShapeStripedArrowObject::PutHeadLength(double value) { As<IShapeStripedArrow>()->SetHeadLength(value); }
double CShapeStripedArrowObject::GetShaftWidth() { return As<IShapeStripedArrow>()->GetShaftWidth(); }
void CShapeStripedArrowObject::PutShaftWidth(double value) { As<IShapeStripedArrow>()->SetShaftWidth(value); }

double CShapeNotchedArrowObject::GetHeadLength() { return As<IShapeNotchedArrow>()->GetHeadLength(); }
void CShapeNotchedArrowObject::PutHeadLength(double value) { As<IShapeNotchedArrow>()->SetHeadLength(value); }
double CShapeNotchedArrowObject::GetShaftWidth() { return As<IShapeNotchedArrow>()->GetShaftWidth(); }
void CShapeNotchedArrowObject::PutShaftWidth(double value) { As<IShapeNotchedArrow>()->SetShaftWidth(value); }

double CShapePentagonArrowObject::GetAdjust() { return As<IShapePentagonArrow>()->GetTipBase(); }
void CShapePentagonArrowObject::PutAdjust(double value) { As<IShapePentagonArrow>()->SetTipBase(value); }

double CShapeChevronArrowObject::GetAdjust() { return As<IShapeChevronArrow>()->GetTipBase(); }
void CShapeChevronArrowObject::PutAdjust(double value) { As<IShapeChevronArrow>()->SetTipBase(value); }

double CShapeCalloutArrowObject::GetHeadWidth() { return As<IShapeCalloutArrow>()->GetHeadWidth(); }
void CShapeCalloutArrowObject::PutHeadWidth(double value) { As<IShapeCalloutArrow>()->SetHeadWidth(value); }
double CShapeCalloutArrowObject::GetHeadLength() { return As<IShapeCalloutArrow>()->GetHeadLength(); }
void CShapeCalloutArrowObject::PutHeadLength(double value) { As<IShapeCalloutArrow>()->SetHeadLength(value); }
double CShapeCalloutArrowObject::GetShaftWidth() { return As<IShapeCalloutArrow>()->GetShaftWidth(); }
void CShapeCalloutArrowObject::PutShaftWidth(double value) { As<IShapeCalloutArrow>()->SetShaftWidth(value); }
// BoxSize is the engine's BoxWidth in all three callout arrows. This one number is all that is
// sent about the box; there is no second dimension.
double CShapeCalloutArrowObject::GetBoxSize() { return As<IShapeCalloutArrow>()->GetBoxWidth(); }
void CShapeCalloutArrowObject::PutBoxSize(double value) { As<IShapeCalloutArrow>()->SetBoxWidth(value); }

// These are the measures of the plain callout arrow, but requested from IShapeCalloutLRArrow.
// Merging the two classes would also have to settle which interface As<>() asks for.
double CShapeCalloutLRArrowObject::GetHeadWidth() { return As<IShapeCalloutLRArrow>()->GetHeadWidth(); }
void CShapeCalloutLRArrowObject::PutHeadWidth(double value) {
  As<IShapeCalloutLRArrow>()->SetHeadWidth(value);
}
double CShapeCalloutLRArrowObject::GetHeadLength() { return As<IShapeCalloutLRArrow>()->GetHeadLength(); }
void CShapeCalloutLRArrowObject::PutHeadLength(double value) {
  As<IShapeCalloutLRArrow>()->SetHeadLength(value);
}
double CShapeCalloutLRArrowObject::GetShaftWidth() { return As<IShapeCalloutLRArrow>()->GetShaftWidth(); }
void CShapeCalloutLRArrowObject::PutShaftWidth(double value) {
  As<IShapeCalloutLRArrow>()->SetShaftWidth(value);
}
double CShapeCalloutLRArrowObject::GetBoxSize() { return As<IShapeCalloutLRArrow>()->GetBoxWidth(); }
void CShapeCalloutLRArrowObject::PutBoxSize(double value) { As<IShapeCalloutLRArrow>()->SetBoxWidth(value); }

double CShapeCalloutQuadArrowObject::GetHeadWidth() { return As<IShapeCalloutQuadArrow>()->GetHeadWidth(); }
void CShapeCalloutQuadArrowObject::PutHeadWidth(double value) {
  As<IShapeCalloutQuadArrow>()->SetHeadWidth(value);
}
double CShapeCalloutQuadArrowObject::GetHeadLength() { return As<IShapeCalloutQuadArrow>()->GetHeadLength(); }
void CShapeCalloutQuadArrowObject::PutHeadLength(double value) {
  As<IShapeCalloutQuadArrow>()->SetHeadLength(value);
}
double CShapeCalloutQuadArrowObject::GetShaftWidth() { return As<IShapeCalloutQuadArrow>()->GetShaftWidth(); }
void CShapeCalloutQuadArrowObject::PutShaftWidth(double value) {
  As<IShapeCalloutQuadArrow>()->SetShaftWidth(value);
}
double CShapeCalloutQuadArrowObject::GetBoxSize() { return As<IShapeCalloutQuadArrow>()->GetBoxWidth(); }
void CShapeCalloutQuadArrowObject::PutBoxSize(double value) {
  As<IShapeCalloutQuadArrow>()->SetBoxWidth(value);
}

bool CShapeCurvedArrowObject::GetVariant() { return As<IShapeCurvedArrow>()->GetFlip(); }
void CShapeCurvedArrowObject::PutVariant(bool value) { As<IShapeCurvedArrow>()->SetFlip(value); }
double CShapeCurvedArrowObject::GetHeadWidth() { return As<IShapeCurvedArrow>()->GetHeadWidth(); }
void CShapeCurvedArrowObject::PutHeadWidth(double value) { As<IShapeCurvedArrow>()->SetHeadWidth(value); }
double CShapeCurvedArrowObject::GetHeadLength() { return As<IShapeCurvedArrow>()->GetHeadLength(); }
void CShapeCurvedArrowObject::PutHeadLength(double value) { As<IShapeCurvedArrow>()->SetHeadLength(value); }
// ShaftWidth reaches BandWidth in this figure, where the other arrows with a shaft use an engine
// member called ShaftWidth.
double CShapeCurvedArrowObject::GetShaftWidth() { return As<IShapeCurvedArrow>()->GetBandWidth(); }
void CShapeCurvedArrowObject::PutShaftWidth(double value) { As<IShapeCurvedArrow>()->SetBandWidth(value); }

// The rounding flag and the corner ratio go through IRectBalloon, while a tail call on the same
// object still uses IBalloonCallout by way of the inherited members. The engine object therefore
// has to supply both interfaces.
bool CRectBalloonObject::GetVariant2() { return As<IRectBalloon>()->GetRoundedCorners(); }
void CRectBalloonObject::PutVariant2(bool value) { As<IRectBalloon>()->SetRoundedCorners(value); }
double CRectBalloonObject::GetCornerRatio() { return As<IRectBalloon>()->GetCornerRatio(); }
void CRectBalloonObject::PutCornerRatio(double value) { As<IRectBalloon>()->SetCornerRatio(value); }

// The cloud has a tail point but does not derive from CBalloonCalloutBase, so it repeats the point
// conversion with ICloudBalloon. It has neither a tail width nor a straight tail setting.
Graphics::tq_point CCloudBalloonObject::GetTailPoint() {
  return Graphics::FromEngine(As<ICloudBalloon>()->GetTailPoint());
}
void CCloudBalloonObject::PutTailPoint(const Graphics::tq_point& value) {
  As<ICloudBalloon>()->SetTailPoint(Graphics::ToEngine(value));
}

int32_t CBalloonLegendObject::GetPointCount() {
  return static_cast<int32_t>(As<IBalloonLegend>()->GetPointCount());
}
// The count is cast as for the wave, so -3 arrives as 4294967293. No point is written here; the
// positions come from SetPoint.
void CBalloonLegendObject::PutPointCount(int32_t value) {
  As<IBalloonLegend>()->SetPointCount(static_cast<uint32_t>(value));
}
Graphics::tq_point CBalloonLegendObject::GetPoint(int32_t index) {
  // The sign has to be tested before the cast, or -1 would go over as 4294967295. Index 0 passes,
  // and so does any larger index, so the upper limit rests with the engine.
  if (index < 0) ThrowEngineError(ErrorOutOfRange);
  return Graphics::FromEngine(As<IBalloonLegend>()->GetLeaderPoint(static_cast<uint32_t>(index)));
}
void CBalloonLegendObject::SetPoint(int32_t index, const Graphics::tq_point& point) {
  // The test comes first, so with a negative index the point is not converted and the engine is
  // not called.
  if (index < 0) ThrowEngineError(ErrorOutOfRange);
  As<IBalloonLegend>()->SetLeaderPoint(static_cast<uint32_t>(index), Graphics::ToEngine(point));
}
// Adjust and Adjust2 are the X and Y of the legend's anchor and are sent singly, whereas a leader
// point goes over whole. Moving the anchor in both directions takes two writes.
double CBalloonLegendObject::GetAdjust() { return As<IBalloonLegend>()->GetAnchorX(); }
void CBalloonLegendObject::PutAdjust(double value) { As<IBalloonLegend>()->SetAnchorX(value); }
double CBalloonLegendObject::GetAdjust2() { return As<IBalloonLegend>()->GetAnchorY(); }
void CBalloonLegendObject::PutAdjust2(double value) { As<IBalloonLegend>()->SetAnchorY(value); }
// Variant is the rounding flag here, though the rectangular balloon offers the engine member of
// the same name under Variant2.
bool CBalloonLegendObject::GetVariant() { return As<IBalloonLegend>()->GetRoundedCorners(); }
void CBalloonLegendObject::PutVariant(bool value) { As<IBalloonLegend>()->SetRoundedCorners(value); }
double CBalloonLegendObject::GetCornerRatio() { return As<IBalloonLegend>()->GetCornerRatio(); }
void CBalloonLegendObject::PutCornerRatio(double value) { As<IBalloonLegend>()->SetCornerRatio(value); }

// Each sample function ties one figure class to one number and hands both to SampleAs. The numbers
// used from here on are all different, and the template argument has to agree with the return
// type, so a function copied from another needs its return type, template argument and number
// changed as well as its name.
Platform::CRuntimePtr<ShapeRect> SampleShapeRect() { return SampleAs<ShapeRect>(52); }
Platform::CRuntimePtr<ShapeTriangle> SampleShapeTriangle() { return SampleAs<ShapeTriangle>(53); }
Platform::CRuntimePtr<ShapeTrapezoid> SampleShapeTrapezoid() { return SampleAs<ShapeTrapezoid>(55); }
Platform::CRuntimePtr<ShapeParallelogram> SampleShapeParallelogram() {
  return SampleAs<ShapeParallelogram>(56);
}
Platform::CRuntimePtr<ShapeHexagon> SampleShapeHexagon() { return SampleAs<ShapeHexagon>(58); }
Platform::CRuntimePtr<ShapeOctagon> SampleShapeOctagon() { return SampleAs<ShapeOctagon>(59); }
// The numbers do not follow the order of the functions: cross and plaque take 67 and 68, and the L
// figure after them goes back to 60. Do not renumber by position.
Platform::CRuntimePtr<ShapeCross> SampleShapeCross() { return SampleAs<ShapeCross>(67); }
Platform::CRuntimePtr<ShapePlaque> SampleShapePlaque() { return SampleAs<ShapePlaque>(68); }
Platform::CRuntimePtr<ShapeLFigure> SampleShapeLFigure() { return SampleAs<ShapeLFigure>(60); }
Platform::CRuntimePtr<ShapeHalfFrame> SampleShapeHalfFrame() { return SampleAs<ShapeHalfFrame>(61); }
Platform::CRuntimePtr<ShapePartialCircle> SampleShapePartialCircle() {
  return SampleAs<ShapePartialCircle>(62);
}
Platform::CRuntimePtr<ShapeTearDrop> SampleShapeTearDrop() { return SampleAs<ShapeTearDrop>(63); }
Platform::CRuntimePtr<ShapeHollowRect> SampleShapeHollowRect() { return SampleAs<ShapeHollowRect>(64); }
Platform::CRuntimePtr<ShapeHollowCircle> SampleShapeHollowCircle() { return SampleAs<ShapeHollowCircle>(65); }
Platform::CRuntimePtr<ShapeBlockArc> SampleShapeBlockArc() { return SampleAs<ShapeBlockArc>(66); }
Platform::CRuntimePtr<ShapeCube> SampleShapeCube() { return SampleAs<ShapeCube>(69); }
Platform::CRuntimePtr<ShapeCylinder> SampleShapeCylinder() { return SampleAs<ShapeCylinder>(70); }
Platform::CRuntimePtr<ShapeMoon> SampleShapeMoon() { return SampleAs<ShapeMoon>(71); }
Platform::CRuntimePtr<ShapeBevel> SampleShapeBevel() { return SampleAs<ShapeBevel>(72); }
// After 72 for the bevel this group takes 108 to 111, and the block arrows that follow start again
// at 91.
Platform::CRuntimePtr<FoldedCorner> SampleFoldedCorner() { return SampleAs<FoldedCorner>(108); }
Platform::CRuntimePtr<Wave> SampleWave() { return SampleAs<Wave>(109); }
Platform::CRuntimePtr<Scroll> SampleScroll() { return SampleAs<Scroll>(110); }
Platform::CRuntimePtr<Ribbon> SampleRibbon() { return SampleAs<Ribbon>(111); }
Platform::CRuntimePtr<ShapeBlockArrow> SampleShapeBlockArrow() { return SampleAs<ShapeBlockArrow>(91); }
Platform::CRuntimePtr<ShapeBentArrow> SampleShapeBentArrow() { return SampleAs<ShapeBentArrow>(92); }
Platform::CRuntimePtr<ShapeLRUArrow> SampleShapeLRUArrow() { return SampleAs<ShapeLRUArrow>(93); }
Platform::CRuntimePtr<ShapeQuadArrow> SampleShapeQuadArrow() { return SampleAs<ShapeQuadArrow>(94); }
Platform::CRuntimePtr<ShapeUTurnArrow> SampleShapeUTurnArrow() { return SampleAs<ShapeUTurnArrow>(95); }
Platform::CRuntimePtr<ShapeStripedArrow> SampleShapeStripedArrow() { return SampleAs<ShapeStripedArrow>(96); }
Platform::CRuntimePtr<ShapeNotchedArrow> SampleShapeNotchedArrow() { return SampleAs<ShapeNotchedArrow>(97); }
Platform::CRuntimePtr<ShapePentagonArrow> SampleShapePentagonArrow() {
  return SampleAs<ShapePentagonArrow>(98);
}
Platform::CRuntimePtr<ShapeChevronArrow> SampleShapeChevronArrow() { return SampleAs<ShapeChevronArrow>(99); }
Platform::CRuntimePtr<ShapeCalloutArrow> SampleShapeCalloutArrow() {
  return SampleAs<ShapeCalloutArrow>(100);
}
Platform::CRuntimePtr<ShapeCalloutLRArrow> SampleShapeCalloutLRArrow() {
  return SampleAs<ShapeCalloutLRArrow>(101);
}
Platform::CRuntimePtr<ShapeCalloutQuadArrow> SampleShapeCalloutQuadArrow() {
  return SampleAs<ShapeCalloutQuadArrow>(102);
}
Platform::CRuntimePtr<ShapeCurvedArrow> SampleShapeCurvedArrow() { return SampleAs<ShapeCurvedArrow>(103); }
// The last four are out of order too: 105 for the elliptic callout, 104 for the rectangular one,
// 107 for the cloud and 106 for the legend. Sorting the numbers without their functions would
// change which number each figure passes.
Platform::CRuntimePtr<BalloonCallout> SampleBalloonCallout() { return SampleAs<BalloonCallout>(105); }
Platform::CRuntimePtr<RectBalloon> SampleRectBalloon() { return SampleAs<RectBalloon>(104); }
Platform::CRuntimePtr<CloudBalloon> SampleCloudBalloon() { return SampleAs<CloudBalloon>(107); }
Platform::CRuntimePtr<BalloonLegend> SampleBalloonLegend() { return SampleAs<BalloonLegend>(106); }

}  // namespace TQ::UWP::Content::Impl
