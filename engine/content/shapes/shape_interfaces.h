/*
 * Declares the parameter interfaces of the single shape families as pure virtual getters and
 * setters, without data of their own. Line-like shapes derive straight from IShapeObject, while
 * figures with an inside go through IClosedShape and so also offer a text block. IShapeHitTest
 * stands outside that tree: CShapeParams implements it beside the family interface and answers by
 * carrying the point or quadrilateral into the figure's local frame. A caller therefore picks the
 * interface that fits the shape's type and reads box, angle and description through the shared
 * base.
 */
#pragma once
// The family interfaces of the line-like shapes and the basic figures: what the viewer's shape
// tool and callers reach past the common box, angle and description of every shape.

#include <cstdint>

#include "engine/content/shapes/shape_factory.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_quad.h"

namespace TQ {
namespace Content {

// The interfaces below hand these out as pointers, so forward declarations are enough here; code
// that calls into an arrow head or text block needs its full definition.
class CArrowHead;
class CTextBlock;
class CUndoShape;

// Hit tests of a figure in its group's coordinates.
class IShapeHitTest {
 public:
  // `tolerance` widens open outlines (with the pen's width); closed figures test their inside.
  virtual bool HitTestPoint(const tq_point& point, double tolerance) = 0;
  // Takes no tolerance. CShapeParams moves all four corners through the inverse outline matrix and
  // answers false when that matrix has no inverse, as with a box collapsed to nothing.
  virtual bool HitTestQuadrilateral(const tq_quad& quad) = 0;

 protected:
  // Protected and non-virtual, here and in the interfaces below: deleting a shape through an
  // interface pointer does not compile, so its lifetime has to be managed elsewhere.
  ~IShapeHitTest() = default;
};

// A figure with an inside.
class IClosedShape : public IShapeObject {
 public:
  // The shape's text block, or null when the shape has none.
  virtual CTextBlock* GetTextBlock() = 0;

 protected:
  ~IClosedShape() = default;
};

// Not an IClosedShape, so code that looks for a text block has to leave lines out.
class IShapeLine : public IShapeObject {
 public:
  virtual double GetLength() = 0;
  virtual void SetLength(double length) = 0;
  // The arrow heads belong to the shape, so a caller must not delete them or keep the pointers
  // longer than the shape.
  virtual CArrowHead* GetStartArrow() = 0;
  virtual CArrowHead* GetEndArrow() = 0;
  // Both ends are given in one call: to change just one, pass the other end's present state along
  // with it.
  virtual void SetArrowHeads(bool hasStart, bool hasEnd) = 0;

 protected:
  ~IShapeLine() = default;
};

// Repeats the arrow methods of IShapeLine without a common base for them, so code that handles
// arrows on both kinds needs a branch for each interface.
class IShapeElbow : public IShapeObject {
 public:
  virtual bool GetCurved() = 0;
  virtual void SetCurved(bool curved) = 0;
  virtual bool GetAxisAligned() = 0;
  virtual void SetAxisAligned(bool aligned) = 0;
  virtual double GetBend() = 0;
  virtual void SetBend(double bend) = 0;
  virtual CArrowHead* GetStartArrow() = 0;
  virtual CArrowHead* GetEndArrow() = 0;
  virtual void SetArrowHeads(bool hasStart, bool hasEnd) = 0;

 protected:
  ~IShapeElbow() = default;
};

// These angles come on top of the rotation of the whole box, which stays in GetAngle and SetAngle
// of the base.
class IShapeArc : public IShapeObject {
 public:
  virtual double GetStartAngle() = 0;
  // The unit is degrees: a quarter turn is passed as 90, not as 1.57.
  virtual void SetStartAngle(double degrees) = 0;
  virtual double GetSweepAngle() = 0;
  virtual void SetSweepAngle(double degrees) = 0;

 protected:
  ~IShapeArc() = default;
};

// The getters return points by value. Editing the returned copy leaves the curve as it was, so a
// moved control point has to go back through its setter.
class IShapeCurve : public IShapeObject {
 public:
  virtual tq_point GetControlPoint1() = 0;
  virtual void SetControlPoint1(const tq_point& point) = 0;
  virtual tq_point GetControlPoint2() = 0;
  virtual void SetControlPoint2(const tq_point& point) = 0;

 protected:
  ~IShapeCurve() = default;
};

// The style and the two sizes have separate setters, so replacing the whole corner description
// takes three calls.
class IShapeRect : public IClosedShape {
 public:
  virtual uint32_t GetCornerStyle() = 0;
  virtual void SetCornerStyle(uint32_t style) = 0;
  virtual double GetCornerSize() = 0;
  virtual void SetCornerSize(double size) = 0;
  virtual double GetCornerSize2() = 0;
  virtual void SetCornerSize2(double size) = 0;

 protected:
  ~IShapeRect() = default;
};

class IShapeTriangle : public IClosedShape {
 public:
  virtual double GetApex() = 0;
  virtual void SetApex(double position) = 0;

 protected:
  ~IShapeTriangle() = default;
};

// GetFlip and SetFlip appear again in IScroll and IRibbon with no shared base, so a cast between
// these interfaces is not valid even though the signatures match.
class IShapeParallelogram : public IClosedShape {
 public:
  virtual bool GetFlip() = 0;
  virtual void SetFlip(bool flip) = 0;
  virtual double GetSlant() = 0;
  virtual void SetSlant(double slant) = 0;

 protected:
  ~IShapeParallelogram() = default;
};

class IShapeTrapezoid : public IClosedShape {
 public:
  virtual bool GetSymmetric() = 0;
  virtual void SetSymmetric(bool symmetric) = 0;
  virtual double GetTopRightRatio() = 0;
  virtual void SetTopRightRatio(double ratio) = 0;
  virtual double GetTopLeftRatio() = 0;
  virtual void SetTopLeftRatio(double ratio) = 0;

 protected:
  ~IShapeTrapezoid() = default;
};

class IShapeHexagon : public IClosedShape {
 public:
  virtual double GetTopEdgeRatio() = 0;
  virtual void SetTopEdgeRatio(double ratio) = 0;

 protected:
  ~IShapeHexagon() = default;
};

// Has the same two methods as IShapeHexagon but is an unrelated type; tell them apart by the
// shape's type before casting.
class IShapeOctagon : public IClosedShape {
 public:
  virtual double GetTopEdgeRatio() = 0;
  virtual void SetTopEdgeRatio(double ratio) = 0;

 protected:
  ~IShapeOctagon() = default;
};

// A speech balloon: a body with a tail that runs out to a free point.
class IBalloonCallout : public IClosedShape {
 public:
  virtual bool GetStraightTail() = 0;
  virtual void SetStraightTail(bool straight) = 0;
  virtual double GetTailWidth() = 0;
  virtual void SetTailWidth(double width) = 0;
  virtual tq_point GetTailPoint() = 0;
  virtual void SetTailPoint(const tq_point& point) = 0;

 protected:
  ~IBalloonCallout() = default;
};

// Code that only moves or widens the tail can work on IBalloonCallout and need not know about the
// corners added here.
class IRectBalloon : public IBalloonCallout {
 public:
  virtual bool GetRoundedCorners() = 0;
  virtual void SetRoundedCorners(bool rounded) = 0;
  virtual double GetCornerRatio() = 0;
  virtual void SetCornerRatio(double ratio) = 0;

 protected:
  ~IRectBalloon() = default;
};

// A labelled box with a leader line from its border through one to three points.
class IBalloonLegend : public IClosedShape {
 public:
  virtual uint32_t GetPointCount() = 0;
  // The count bounds the indices of the leader points: with a count of 2, indices 0 and 1 are
  // accepted and 2 raises. To add a point, raise the count first and set the point afterwards.
  virtual void SetPointCount(uint32_t count) = 0;
  virtual double GetAnchorX() = 0;
  virtual void SetAnchorX(double x) = 0;
  virtual double GetAnchorY() = 0;
  virtual void SetAnchorY(double y) = 0;
  // Both raise ErrorOutOfRange for an index at or above the point count.
  virtual tq_point GetLeaderPoint(uint32_t index) = 0;
  virtual void SetLeaderPoint(uint32_t index, const tq_point& point) = 0;
  // Declared anew because a legend derives from IClosedShape directly; a pointer to it is no
  // IRectBalloon.
  virtual bool GetRoundedCorners() = 0;
  virtual void SetRoundedCorners(bool rounded) = 0;
  virtual double GetCornerRatio() = 0;
  virtual void SetCornerRatio(double ratio) = 0;

 protected:
  ~IBalloonLegend() = default;
};

// Has a tail point yet is no IBalloonCallout, so code that drags tails must handle it separately.
class ICloudBalloon : public IClosedShape {
 public:
  virtual tq_point GetTailPoint() = 0;
  virtual void SetTailPoint(const tq_point& point) = 0;

 protected:
  ~ICloudBalloon() = default;
};

class IFoldedCorner : public IClosedShape {
 public:
  virtual double GetFoldRatio() = 0;
  virtual void SetFoldRatio(double ratio) = 0;

 protected:
  ~IFoldedCorner() = default;
};

class IScroll : public IClosedShape {
 public:
  virtual bool GetFlip() = 0;
  virtual void SetFlip(bool flip) = 0;
  virtual double GetScrollRatio() = 0;
  virtual void SetScrollRatio(double ratio) = 0;

 protected:
  ~IScroll() = default;
};

class IWave : public IClosedShape {
 public:
  virtual uint32_t GetWaveCount() = 0;
  // The parameter is unsigned: a caller's -1 would arrive as 4294967295, so check signed values
  // before the call.
  virtual void SetWaveCount(uint32_t count) = 0;
  virtual double GetWaveHeight() = 0;
  virtual void SetWaveHeight(double height) = 0;

 protected:
  ~IWave() = default;
};

class IRibbon : public IClosedShape {
 public:
  virtual bool GetFlip() = 0;
  virtual void SetFlip(bool flip) = 0;
  virtual bool GetCurved() = 0;
  virtual void SetCurved(bool curved) = 0;
  virtual double GetCenterWidth() = 0;
  virtual void SetCenterWidth(double width) = 0;
  virtual double GetFoldHeight() = 0;
  virtual void SetFoldHeight(double height) = 0;

 protected:
  ~IRibbon() = default;
};

}  // namespace Content
}  // namespace TQ
