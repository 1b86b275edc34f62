/*
 * Gives each closed figure a final wrapper class and a function that returns a sample of the
 * matching public class. The wrappers derive from CClosedShapeBase and add no data members, so the
 * figure's own parameters are not stored in them. Two callout classes go through
 * CBalloonCalloutBase, which supplies their common tail members. Properties come as Get and Put
 * pairs, and general names such as Variant, Adjust and Inset mean something different from figure
 * to figure, so the class has to be known before a value can be understood.
 */
#pragma once
// The closed figures, block arrows, callouts and balloons: each class adds its figure's own
// parameters to the closed-shape members. The engine clamps, couples and records every value; a
// member forwards it unchanged to the figure's engine interface.

#include <cstdint>

#include "engine/winrt/content/shape_impl.h"

namespace TQ::UWP::Content {
// Only the names are needed here: a function declaration may return CRuntimePtr of an incomplete
// class, so the figure headers are left to the .cpp. These lines must stay in TQ::UWP::Content;
// inside Impl they would declare different classes that merely share the names.
class BalloonCallout;
class BalloonLegend;
class CloudBalloon;
class FoldedCorner;
class RectBalloon;
class Ribbon;
class Scroll;
class ShapeBentArrow;
class ShapeBevel;
class ShapeBlockArc;
class ShapeBlockArrow;
class ShapeCalloutArrow;
class ShapeCalloutLRArrow;
class ShapeCalloutQuadArrow;
class ShapeChevronArrow;
class ShapeCross;
class ShapeCube;
class ShapeCurvedArrow;
class ShapeCylinder;
class ShapeHalfFrame;
class ShapeHexagon;
class ShapeHollowCircle;
class ShapeHollowRect;
class ShapeLFigure;
class ShapeLRUArrow;
class ShapeMoon;
class ShapeNotchedArrow;
class ShapeOctagon;
class ShapeParallelogram;
class ShapePartialCircle;
class ShapePentagonArrow;
class ShapePlaque;
class ShapeQuadArrow;
class ShapeRect;
class ShapeStripedArrow;
class ShapeTearDrop;
class ShapeTrapezoid;
class ShapeTriangle;
class ShapeUTurnArrow;
class Wave;
}  // namespace TQ::UWP::Content

namespace TQ::UWP::Content::Impl {

// The tail members that the elliptic and the rectangular balloon callout share.
class CBalloonCalloutBase : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  // A change to these members reaches both derived callouts at once. The cloud balloon stands
  // outside this base and has a tail point of its own.
  bool GetStraightTail();
  void PutStraightTail(bool value);
  double GetTailWidth();
  void PutTailWidth(double value);
  Graphics::tq_point GetTailPoint();
  void PutTailPoint(const Graphics::tq_point& value);
};

// The using line brings in the base constructors, which is enough because the class has no data of
// its own to set up. A data member added here would get only its default initialisation from them.
// The same holds for the classes below.
class CShapeRectObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  // 0 square corners, 1 to 10 the corner styles; other values change nothing.
  int32_t GetCornerType();
  // A refused value gives neither an error nor a result; reading GetCornerType back is the way to
  // see whether it took. Writing 12 over a style of 4 sends nothing and leaves the 4.
  void PutCornerType(int32_t value);
  double GetCornerRadius();
  void PutCornerRadius(double value);
  double GetCornerRadius2();
  void PutCornerRadius2(double value);
};

class CShapeTriangleObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetApexOffset();
  void PutApexOffset(double value);
};

class CShapeTrapezoidObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  bool GetSymmetric();
  void PutSymmetric(bool value);
  double GetInset();
  void PutInset(double value);
  double GetInset2();
  void PutInset2(double value);
};

class CShapeParallelogramObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  bool GetVariant();
  void PutVariant(bool value);
  double GetSlant();
  void PutSlant(double value);
};

// The hexagon, octagon, cross and plaque classes declare the same two members, but none inherits
// them from another, so a change to the inset of one does not reach the other three.
class CShapeHexagonObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetInset();
  void PutInset(double value);
};

class CShapeOctagonObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetInset();
  void PutInset(double value);
};

class CShapeCrossObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetInset();
  void PutInset(double value);
};

class CShapePlaqueObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetInset();
  void PutInset(double value);
};

class CShapeLFigureObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetAdjust();
  void PutAdjust(double value);
  double GetAdjust2();
  void PutAdjust2(double value);
};

class CShapeHalfFrameObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  // The two values are inner coordinates, as in the L figure, not widths of the arms.
  double GetAdjust();
  void PutAdjust(double value);
  double GetAdjust2();
  void PutAdjust2(double value);
};

class CShapePartialCircleObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  // Start and sweep give a beginning and an extent, not a beginning and an end: a span from 30 up
  // to 120 is start 30 and sweep 90.
  double GetStartAngle();
  void PutStartAngle(double value);
  double GetSweepAngle();
  void PutSweepAngle(double value);
  bool GetChord();
  void PutChord(bool value);
};

class CShapeTearDropObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  // Variant chooses a straight tip here, and TipRatio sets how far out the tip lies.
  bool GetVariant();
  void PutVariant(bool value);
  double GetTipRatio();
  void PutTipRatio(double value);
};

class CShapeHollowRectObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetThickness();
  void PutThickness(double value);
  bool GetRoundedCorners();
  void PutRoundedCorners(bool value);
  double GetCornerRadius();
  void PutCornerRadius(double value);
};

class CShapeHollowCircleObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetThickness();
  void PutThickness(double value);
};

class CShapeBlockArcObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  // This is the same start and sweep pair as in the partial circle, with a hole size added and no
  // chord flag.
  double GetStartAngle();
  void PutStartAngle(double value);
  double GetSweepAngle();
  void PutSweepAngle(double value);
  double GetThickness();
  void PutThickness(double value);
};

class CShapeCubeObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetDepth();
  void PutDepth(double value);
};

class CShapeCylinderObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetDepth();
  void PutDepth(double value);
};

class CShapeMoonObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetThickness();
  void PutThickness(double value);
};

class CShapeBevelObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetInset();
  void PutInset(double value);
};

class CFoldedCornerObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetInset();
  void PutInset(double value);
};

class CWaveObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  // The engine reads the count as unsigned: a negative count is a large one, clamped to 3.
  int32_t GetWaveCount();
  // A negative count is not refused, in contrast to a corner style out of range: the call goes
  // ahead, and the stored count can change.
  void PutWaveCount(int32_t value);
  double GetAmplitude();
  void PutAmplitude(double value);
};

class CScrollObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  bool GetVariant();
  void PutVariant(bool value);
  double GetRollSize();
  void PutRollSize(double value);
};

class CRibbonObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  bool GetVariant();
  void PutVariant(bool value);
  // This is the Curved flag. It is separate from Variant, so a ribbon can be asked for flipped or
  // not, and curved or not, in any combination.
  bool GetVariant2();
  void PutVariant2(bool value);
  double GetAdjust();
  void PutAdjust(double value);
  double GetAdjust2();
  void PutAdjust2(double value);
};

class CShapeBlockArrowObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  // The bent arrow has a setting of this kind too, but there it is named Variant2.
  bool GetDoubleHeaded();
  void PutDoubleHeaded(bool value);
  double GetHeadLength();
  void PutHeadLength(double value);
  double GetShaftWidth();
  void PutShaftWidth(double value);
};

// Seven properties, each with its own engine call: describing a bent arrow in full takes seven
// writes, and the engine receives them one after another, not as a set.
class CShapeBentArrowObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  bool GetVariant();
  void PutVariant(bool value);
  double GetHeadWidth();
  void PutHeadWidth(double value);
  double GetHeadLength();
  void PutHeadLength(double value);
  double GetShaftWidth();
  void PutShaftWidth(double value);
  bool GetVariant2();
  void PutVariant2(bool value);
  bool GetRoundedCorners();
  void PutRoundedCorners(bool value);
  double GetCornerRadius();
  void PutCornerRadius(double value);
};

class CShapeLRUArrowObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetHeadWidth();
  void PutHeadWidth(double value);
  double GetHeadLength();
  void PutHeadLength(double value);
  double GetShaftWidth();
  void PutShaftWidth(double value);
};

// The members match those of the LRU arrow class, but no shared declaration joins them. A property
// added to one has to be added to the other separately.
class CShapeQuadArrowObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetHeadWidth();
  void PutHeadWidth(double value);
  double GetHeadLength();
  void PutHeadLength(double value);
  double GetShaftWidth();
  void PutShaftWidth(double value);
};

// Differs from the bent arrow in one property: a tip offset under Adjust takes the place of the
// double head.
class CShapeUTurnArrowObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetHeadWidth();
  void PutHeadWidth(double value);
  double GetHeadLength();
  void PutHeadLength(double value);
  double GetAdjust();
  void PutAdjust(double value);
  bool GetVariant();
  void PutVariant(bool value);
  double GetShaftWidth();
  void PutShaftWidth(double value);
  bool GetRoundedCorners();
  void PutRoundedCorners(bool value);
  double GetCornerRadius();
  void PutCornerRadius(double value);
};

class CShapeStripedArrowObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetHeadLength();
  void PutHeadLength(double value);
  double GetShaftWidth();
  void PutShaftWidth(double value);
};

class CShapeNotchedArrowObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetHeadLength();
  void PutHeadLength(double value);
  double GetShaftWidth();
  void PutShaftWidth(double value);
};

// One number describes this arrow, as it does the chevron. Neither class offers a shaft width or a
// separate head length.
class CShapePentagonArrowObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetAdjust();
  void PutAdjust(double value);
};

class CShapeChevronArrowObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetAdjust();
  void PutAdjust(double value);
};

// Takes the head and shaft measures of an arrow and adds BoxSize for the box that belongs to it.
class CShapeCalloutArrowObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetHeadWidth();
  void PutHeadWidth(double value);
  double GetHeadLength();
  void PutHeadLength(double value);
  double GetShaftWidth();
  void PutShaftWidth(double value);
  double GetBoxSize();
  void PutBoxSize(double value);
};

// The three callout arrow classes declare the same eight methods with the same signatures, so a
// template that uses only these compiles for each of them.
class CShapeCalloutLRArrowObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetHeadWidth();
  void PutHeadWidth(double value);
  double GetHeadLength();
  void PutHeadLength(double value);
  double GetShaftWidth();
  void PutShaftWidth(double value);
  double GetBoxSize();
  void PutBoxSize(double value);
};

class CShapeCalloutQuadArrowObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  double GetHeadWidth();
  void PutHeadWidth(double value);
  double GetHeadLength();
  void PutHeadLength(double value);
  double GetShaftWidth();
  void PutShaftWidth(double value);
  double GetBoxSize();
  void PutBoxSize(double value);
};

// Has the flip and the head and shaft measures of the bent arrow, but no double head, rounding
// flag or corner radius.
class CShapeCurvedArrowObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  bool GetVariant();
  void PutVariant(bool value);
  double GetHeadWidth();
  void PutHeadWidth(double value);
  double GetHeadLength();
  void PutHeadLength(double value);
  double GetShaftWidth();
  void PutShaftWidth(double value);
};

// The elliptic callout is complete with the inherited tail members. It is still a type of its own,
// and a CRectBalloonObject does not convert to it, since the two are siblings under one base.
class CBalloonCalloutObject final : public CBalloonCalloutBase {
 public:
  using CBalloonCalloutBase::CBalloonCalloutBase;
};

class CRectBalloonObject final : public CBalloonCalloutBase {
 public:
  using CBalloonCalloutBase::CBalloonCalloutBase;

  bool GetVariant2();
  void PutVariant2(bool value);
  // The corner is given as a ratio, where the hollow rectangle and the bent and U-turn arrows give
  // a radius, so the numbers cannot be exchanged.
  double GetCornerRatio();
  void PutCornerRatio(double value);
};

class CCloudBalloonObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  Graphics::tq_point GetTailPoint();
  void PutTailPoint(const Graphics::tq_point& value);
};

class CBalloonLegendObject final : public CClosedShapeBase {
 public:
  using CClosedShapeBase::CClosedShapeBase;

  // As for the wave count, a negative count is a large one, clamped to 3.
  int32_t GetPointCount();
  void PutPointCount(int32_t value);
  // ErrorOutOfRange for an index outside the pointer lines.
  Graphics::tq_point GetPoint(int32_t index);
  // SetPoint sends no count, so raise the count with PutPointCount before writing a point that
  // only the larger count includes.
  void SetPoint(int32_t index, const Graphics::tq_point& point);
  double GetAdjust();
  void PutAdjust(double value);
  double GetAdjust2();
  void PutAdjust2(double value);
  bool GetVariant();
  void PutVariant(bool value);
  double GetCornerRatio();
  void PutCornerRatio(double value);
};

// Sweep samples.
Platform::CRuntimePtr<ShapeRect> SampleShapeRect();
// The functions return the public classes named at the top, not the wrapper classes above. A
// caller that uses the returned object needs the header of that class as well, since only its name
// is declared here.
Platform::CRuntimePtr<ShapeTriangle> SampleShapeTriangle();
Platform::CRuntimePtr<ShapeTrapezoid> SampleShapeTrapezoid();
Platform::CRuntimePtr<ShapeParallelogram> SampleShapeParallelogram();
Platform::CRuntimePtr<ShapeHexagon> SampleShapeHexagon();
Platform::CRuntimePtr<ShapeOctagon> SampleShapeOctagon();
Platform::CRuntimePtr<ShapeCross> SampleShapeCross();
Platform::CRuntimePtr<ShapePlaque> SampleShapePlaque();
Platform::CRuntimePtr<ShapeLFigure> SampleShapeLFigure();
Platform::CRuntimePtr<ShapeHalfFrame> SampleShapeHalfFrame();
Platform::CRuntimePtr<ShapePartialCircle> SampleShapePartialCircle();
Platform::CRuntimePtr<ShapeTearDrop> SampleShapeTearDrop();
Platform::CRuntimePtr<ShapeHollowRect> SampleShapeHollowRect();
Platform::CRuntimePtr<ShapeHollowCircle> SampleShapeHollowCircle();
Platform::CRuntimePtr<ShapeBlockArc> SampleShapeBlockArc();
Platform::CRuntimePtr<ShapeCube> SampleShapeCube();
Platform::CRuntimePtr<ShapeCylinder> SampleShapeCylinder();
Platform::CRuntimePtr<ShapeMoon> SampleShapeMoon();
Platform::CRuntimePtr<ShapeBevel> SampleShapeBevel();
Platform::CRuntimePtr<FoldedCorner> SampleFoldedCorner();
Platform::CRuntimePtr<Wave> SampleWave();
Platform::CRuntimePtr<Scroll> SampleScroll();
Platform::CRuntimePtr<Ribbon> SampleRibbon();
Platform::CRuntimePtr<ShapeBlockArrow> SampleShapeBlockArrow();
Platform::CRuntimePtr<ShapeBentArrow> SampleShapeBentArrow();
Platform::CRuntimePtr<ShapeLRUArrow> SampleShapeLRUArrow();
Platform::CRuntimePtr<ShapeQuadArrow> SampleShapeQuadArrow();
Platform::CRuntimePtr<ShapeUTurnArrow> SampleShapeUTurnArrow();
Platform::CRuntimePtr<ShapeStripedArrow> SampleShapeStripedArrow();
Platform::CRuntimePtr<ShapeNotchedArrow> SampleShapeNotchedArrow();
Platform::CRuntimePtr<ShapePentagonArrow> SampleShapePentagonArrow();
Platform::CRuntimePtr<ShapeChevronArrow> SampleShapeChevronArrow();
Platform::CRuntimePtr<ShapeCalloutArrow> SampleShapeCalloutArrow();
Platform::CRuntimePtr<ShapeCalloutLRArrow> SampleShapeCalloutLRArrow();
Platform::CRuntimePtr<ShapeCalloutQuadArrow> SampleShapeCalloutQuadArrow();
Platform::CRuntimePtr<ShapeCurvedArrow> SampleShapeCurvedArrow();
Platform::CRuntimePtr<BalloonCallout> SampleBalloonCallout();
Platform::CRuntimePtr<RectBalloon> SampleRectBalloon();
Platform::CRuntimePtr<CloudBalloon> SampleCloudBalloon();
Platform::CRuntimePtr<BalloonLegend> SampleBalloonLegend();

}  // namespace TQ::UWP::Content::Impl
