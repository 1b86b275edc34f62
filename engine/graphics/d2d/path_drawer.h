#pragma once
// Graphics::IPathDrawer: path drawing calls (move, line, curves, rectangles, quadrilaterals,
// close, end) as path geometry builders and the PDF content writer receive them; IPathSource:
// what draws itself through those calls.

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"

namespace TQ::Graphics {

class IRegion;

class IPathDrawer {
 public:
  virtual void MoveTo(const tq_point& point, bool filled) = 0;
  virtual void LineTo(const tq_point& point) = 0;
  // An elliptical quarter arc from the current point, radii |Δx| and |Δy|, clockwise.
  virtual void QuarterArcTo(const tq_point& point) = 0;
  virtual void Rectangle(const tq_rect& rect, bool filled) = 0;
  virtual void ClosePath(bool close) = 0;
  virtual void CurveTo(const tq_point& control1, const tq_point& control2, const tq_point& end) = 0;
  // CurveTo(control1, end, end).
  virtual void CurveToEnd(const tq_point& control1, const tq_point& end) = 0;
  // CurveTo(current point, control2, end).
  virtual void CurveToStart(const tq_point& control2, const tq_point& end) = 0;
  // AddQuad for every quadrilateral of the region, in order.
  virtual void AddQuads(IRegion* region) = 0;
  // A closed figure along the quadrilateral's outline: corners 1, 2, 4, 3.
  virtual void AddQuad(const tq_quad& quad) = 0;
  virtual void EndPath(bool evenOdd) = 0;

 protected:
  ~IPathDrawer() = default;
};

// An outline that can be drawn again and again (a shape of the viewer, a note's border): it
// makes its path calls on whatever drawer it is given.
class IPathSource {
 public:
  virtual void SendPath(IPathDrawer* drawer) = 0;

 protected:
  ~IPathSource() = default;
};

}  // namespace TQ::Graphics
