#pragma once
// D2DPath: a path geometry under construction. Path operators feed it one segment at a time; it
// notices on the way whether the path is still a single axis-aligned rectangle or a single
// axis-aligned segment, so that fills, clips and strokes of those can take the cheaper and
// pixel-snapped ways.

#include <cstdint>

#include "platform/d2d/d2d1.h"

namespace TQ::Graphics {

struct D2DPath {
  enum Shape : int32_t {
    ShapeEmpty = 0,
    ShapeRectangle = 1,
    ShapeSegment = 2,
    ShapeOther = 3,
  };

  TComPtr<ID2D1Geometry> geometry;
  TComPtr<ID2D1GeometrySink> sink;
  bool figureOpen = false;
  // A move has set the start point but no figure has been begun for it yet.
  bool figurePending = false;
  D2D1_POINT_2F current = {0, 0};
  D2D1_POINT_2F subpathStart = {0, 0};
  int32_t shape = ShapeEmpty;
  // Points added since the path began; a rectangle has at most five.
  uint32_t pointCount = 0;
  // When set, a close makes the next drawing operation begin a new figure at the subpath start.
  bool restartAfterClose = false;
  bool filledFigure = true;
  // The sink has been closed for painting or clipping.
  bool pathEnded = true;
  // Extents of the first horizontal and vertical edges (0 while there is none).
  float firstHorizontal = 0;
  float firstVertical = 0;

  // Everything cleared, no geometry.
  void Init(bool restartAfterClose);
  // A new, empty path geometry with its sink open; ErrorLibrary when the factory makes none.
  void NewGeometry(ID2D1Factory* factory);

  void MoveTo(float x, float y, bool filled);
  void LineTo(float x, float y);
  // `count` points, as x, y pairs of doubles.
  void LineToPoints(const double* points, uint32_t count);
  void CurveTo(float x1, float y1, float x2, float y2, float x3, float y3);
  void QuadTo(float x1, float y1, float x2, float y2);
  // `count` points as x, y pairs: three per cubic segment, two per quadratic one.
  void Curves(const double* points, uint32_t count);
  void Quads(const double* points, uint32_t count);
  void ArcTo(D2D1_POINT_2F end, D2D1_SIZE_F radii, float rotationDegrees, bool clockwise, bool largeArc);
  // A closed figure of its own; the current point does not move.
  void Rectangle(float x, float y, float width, float height);
  void RectangleFromRecord(const D2D1_RECT_F& xywh);
  void Close(bool closed);
  // Closes the sink for painting: alternate (even-odd) or winding fill. With `beginPending`, a
  // figure that a move left pending is begun first, so a lone m still paints its caps.
  void End(bool evenOdd, bool beginPending);
  // Replaces the geometry by itself under `matrix`.
  void Transform(ID2D1Factory* factory, const D2D1_MATRIX_3X2_F& matrix);

  bool IsRectangle() const { return shape == ShapeRectangle; }
  bool IsSegment() const { return shape == ShapeSegment; }

 private:
  void BeginPendingFigure();
  void EndOpenFigure();
};

}  // namespace TQ::Graphics
