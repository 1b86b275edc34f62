/*
 * Declares the abstract shape interfaces through which callers measure, hit-test, compare and
 * convert outlines. Points enter a path geometry through the sink that Open hands out, between
 * BeginFigure and EndFigure, and Close ends the filling. Operations that produce a new outline
 * write it to a sink given by the caller, so the result of one geometry can fill another path
 * geometry. Short overloads in the base geometry forward to the pure virtual calls with a default
 * tolerance.
 */
#pragma once
// Geometries of the drawing stand-in: stroke styles, geometry sinks and the geometry kinds (path,
// rectangle, rounded rectangle, ellipse, transformed, group). Geometries are immutable once made
// (a path geometry once its sink is closed) and are compared, combined and widened in device space
// after flattening.

#include <cstdint>

#include "platform/d2d/d2d_resources.h"

struct ID2D1StrokeStyle : ID2D1Resource {
  using Base = ID2D1Resource;
  // Each interface here passes its own number to StandInGuid, 0x121 up to 0x12a. A new interface
  // needs an unused one, because an IID is what tells interfaces apart in QueryInterface.
  static constexpr IID kIID = StandInGuid(0x121);
  virtual D2D1_CAP_STYLE GetStartCap() = 0;
  virtual D2D1_CAP_STYLE GetEndCap() = 0;
  virtual D2D1_CAP_STYLE GetDashCap() = 0;
  virtual float GetMiterLimit() = 0;
  virtual D2D1_LINE_JOIN GetLineJoin() = 0;
  virtual float GetDashOffset() = 0;
  virtual D2D1_DASH_STYLE GetDashStyle() = 0;
  virtual uint32_t GetDashesCount() = 0;
  // The caller supplies the array, so ask GetDashesCount first to size it; this call returns
  // nothing that would report a mismatch.
  virtual void GetDashes(float* dashes, uint32_t count) = 0;

 protected:
  // Protected and not virtual, so deleting through an interface pointer does not compile. Holders
  // give up their reference with Release, and the implementing class has to destroy itself as its
  // own type.
  ~ID2D1StrokeStyle() = default;
};

// Receives figures. Misuse (a segment outside a figure, a figure begun twice, calls after Close)
// is remembered and reported by Close.
struct ID2D1SimplifiedGeometrySink : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x122);
  virtual void SetFillMode(D2D1_FILL_MODE fillMode) = 0;
  virtual void SetSegmentFlags(D2D1_PATH_SEGMENT vertexFlags) = 0;
  virtual void BeginFigure(D2D1_POINT_2F startPoint, D2D1_FIGURE_BEGIN figureBegin) = 0;
  // Every line starts where the previous segment ended, so the array holds end points only. A
  // triangle from (0,0) takes BeginFigure at (0,0), two points such as (10,0) and (0,10), then
  // EndFigure with the closed option, which adds the third side.
  virtual void AddLines(const D2D1_POINT_2F* points, uint32_t count) = 0;
  virtual void AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, uint32_t count) = 0;
  virtual void EndFigure(D2D1_FIGURE_END figureEnd) = 0;
  // The other calls this interface adds return void, so a caller that ignores this result never
  // learns that the figures were refused.
  virtual HRESULT Close() = 0;

 protected:
  ~ID2D1SimplifiedGeometrySink() = default;
};

// Deriving from the simplified sink lets the sink of a path geometry be passed straight to
// Simplify, CombineWithGeometry, Outline or Widen. Those take the base type and so can emit only
// lines and cubic curves, not the quadratic curves and arcs added here.
struct ID2D1GeometrySink : ID2D1SimplifiedGeometrySink {
  using Base = ID2D1SimplifiedGeometrySink;
  static constexpr IID kIID = StandInGuid(0x123);
  virtual void AddLine(D2D1_POINT_2F point) = 0;
  virtual void AddBezier(const D2D1_BEZIER_SEGMENT& bezier) = 0;
  virtual void AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT& bezier) = 0;
  virtual void AddQuadraticBeziers(const D2D1_QUADRATIC_BEZIER_SEGMENT* beziers, uint32_t count) = 0;
  virtual void AddArc(const D2D1_ARC_SEGMENT& arc) = 0;

 protected:
  ~ID2D1GeometrySink() = default;
};

// Transforms may be null (identity). Tolerances are in device units after the transform.
struct ID2D1Geometry : ID2D1Resource {
  using Base = ID2D1Resource;
  static constexpr IID kIID = StandInGuid(0x124);
  virtual HRESULT GetBounds(const D2D1_MATRIX_3X2_F* worldTransform, D2D1_RECT_F* bounds) = 0;
  virtual HRESULT GetWidenedBounds(float strokeWidth, ID2D1StrokeStyle* strokeStyle,
                                   const D2D1_MATRIX_3X2_F* worldTransform, float flatteningTolerance,
                                   D2D1_RECT_F* bounds) = 0;
  // The HRESULT tells whether the test could be made and `contains` tells its answer: a miss is a
  // success with false, so both must be checked.
  virtual HRESULT StrokeContainsPoint(D2D1_POINT_2F point, float strokeWidth, ID2D1StrokeStyle* strokeStyle,
                                      const D2D1_MATRIX_3X2_F* worldTransform, float flatteningTolerance,
                                      bool* contains) = 0;
  virtual HRESULT FillContainsPoint(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* worldTransform,
                                    float flatteningTolerance, bool* contains) = 0;
  // The matrix applies to the input geometry alone. This geometry has no transform argument here;
  // to move it as well, call through an ID2D1TransformedGeometry made from it.
  virtual HRESULT CompareWithGeometry(ID2D1Geometry* inputGeometry,
                                      const D2D1_MATRIX_3X2_F* inputGeometryTransform,
                                      float flatteningTolerance, D2D1_GEOMETRY_RELATION* relation) = 0;
  virtual HRESULT Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION option,
                           const D2D1_MATRIX_3X2_F* worldTransform, float flatteningTolerance,
                           ID2D1SimplifiedGeometrySink* sink) = 0;
  virtual HRESULT CombineWithGeometry(ID2D1Geometry* inputGeometry, D2D1_COMBINE_MODE combineMode,
                                      const D2D1_MATRIX_3X2_F* inputGeometryTransform,
                                      float flatteningTolerance, ID2D1SimplifiedGeometrySink* sink) = 0;
  virtual HRESULT Outline(const D2D1_MATRIX_3X2_F* worldTransform, float flatteningTolerance,
                          ID2D1SimplifiedGeometrySink* sink) = 0;
  // The area is that of the transformed shape: a 10 by 10 rectangle gives 100 under the identity
  // and 400 under a scale of 2 on both axes.
  virtual HRESULT ComputeArea(const D2D1_MATRIX_3X2_F* worldTransform, float flatteningTolerance,
                              float* area) = 0;
  virtual HRESULT ComputeLength(const D2D1_MATRIX_3X2_F* worldTransform, float flatteningTolerance,
                                float* length) = 0;
  virtual HRESULT Widen(float strokeWidth, ID2D1StrokeStyle* strokeStyle,
                        const D2D1_MATRIX_3X2_F* worldTransform, float flatteningTolerance,
                        ID2D1SimplifiedGeometrySink* sink) = 0;

  // The same calls at the default tolerance.
  HRESULT GetWidenedBounds(float strokeWidth, ID2D1StrokeStyle* strokeStyle,
                           const D2D1_MATRIX_3X2_F* worldTransform, D2D1_RECT_F* bounds) {
    // Four arguments select this overload and five the virtual one, so the call does not recurse.
    // StrokeContainsPoint, Simplify, Outline and ComputeLength have no such short form.
    return GetWidenedBounds(strokeWidth, strokeStyle, worldTransform, D2D1_DEFAULT_FLATTENING_TOLERANCE,
                            bounds);
  }
  // A derived class that overrides the long form hides this short one by name; it stays reachable
  // through an ID2D1Geometry pointer or a using declaration.
  HRESULT FillContainsPoint(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* worldTransform, bool* contains) {
    return FillContainsPoint(point, worldTransform, D2D1_DEFAULT_FLATTENING_TOLERANCE, contains);
  }
  HRESULT CompareWithGeometry(ID2D1Geometry* inputGeometry, const D2D1_MATRIX_3X2_F* inputGeometryTransform,
                              D2D1_GEOMETRY_RELATION* relation) {
    return CompareWithGeometry(inputGeometry, inputGeometryTransform, D2D1_DEFAULT_FLATTENING_TOLERANCE,
                               relation);
  }
  HRESULT CombineWithGeometry(ID2D1Geometry* inputGeometry, D2D1_COMBINE_MODE combineMode,
                              const D2D1_MATRIX_3X2_F* inputGeometryTransform,
                              ID2D1SimplifiedGeometrySink* sink) {
    return CombineWithGeometry(inputGeometry, combineMode, inputGeometryTransform,
                               D2D1_DEFAULT_FLATTENING_TOLERANCE, sink);
  }
  HRESULT ComputeArea(const D2D1_MATRIX_3X2_F* worldTransform, float* area) {
    return ComputeArea(worldTransform, D2D1_DEFAULT_FLATTENING_TOLERANCE, area);
  }
  HRESULT Widen(float strokeWidth, ID2D1StrokeStyle* strokeStyle, const D2D1_MATRIX_3X2_F* worldTransform,
                ID2D1SimplifiedGeometrySink* sink) {
    return Widen(strokeWidth, strokeStyle, worldTransform, D2D1_DEFAULT_FLATTENING_TOLERANCE, sink);
  }

 protected:
  ~ID2D1Geometry() = default;
};

struct ID2D1RectangleGeometry : ID2D1Geometry {
  using Base = ID2D1Geometry;
  // Hides the kIID inherited from ID2D1Geometry. Without this line, code reading the constant from
  // this type would silently get the base interface's IID.
  static constexpr IID kIID = StandInGuid(0x125);
  virtual void GetRect(D2D1_RECT_F* rect) = 0;

 protected:
  ~ID2D1RectangleGeometry() = default;
};

struct ID2D1RoundedRectangleGeometry : ID2D1Geometry {
  using Base = ID2D1Geometry;
  static constexpr IID kIID = StandInGuid(0x126);
  virtual void GetRoundedRect(D2D1_ROUNDED_RECT* roundedRect) = 0;

 protected:
  ~ID2D1RoundedRectangleGeometry() = default;
};

struct ID2D1EllipseGeometry : ID2D1Geometry {
  using Base = ID2D1Geometry;
  static constexpr IID kIID = StandInGuid(0x127);
  virtual void GetEllipse(D2D1_ELLIPSE* ellipse) = 0;

 protected:
  ~ID2D1EllipseGeometry() = default;
};

struct ID2D1GeometryGroup : ID2D1Geometry {
  using Base = ID2D1Geometry;
  static constexpr IID kIID = StandInGuid(0x128);
  // Decides how overlapping sources combine: with two nested rectangles wound the same way,
  // alternate leaves the inner one as a hole, while winding fills it.
  virtual D2D1_FILL_MODE GetFillMode() = 0;
  // Sizes the pointer array for GetSourceGeometries; the caller must then release every geometry
  // received.
  virtual uint32_t GetSourceGeometryCount() = 0;
  // Hands out up to `count` sources, each with a new reference.
  virtual void GetSourceGeometries(ID2D1Geometry** geometries, uint32_t count) = 0;

 protected:
  ~ID2D1GeometryGroup() = default;
};

struct ID2D1TransformedGeometry : ID2D1Geometry {
  using Base = ID2D1Geometry;
  static constexpr IID kIID = StandInGuid(0x129);
  // By the COM rule for out pointers, the caller releases the source it receives.
  virtual void GetSourceGeometry(ID2D1Geometry** source) = 0;
  virtual void GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;

 protected:
  ~ID2D1TransformedGeometry() = default;
};

// Filled once through the sink of Open (a second Open: D2DERR_WRONG_STATE).
struct ID2D1PathGeometry : ID2D1Geometry {
  using Base = ID2D1Geometry;
  static constexpr IID kIID = StandInGuid(0x12a);
  virtual HRESULT Open(ID2D1GeometrySink** sink) = 0;
  // Takes the full sink type, so arcs and quadratic curves have calls to pass through, which the
  // sink of Simplify lacks.
  virtual HRESULT Stream(ID2D1GeometrySink* sink) = 0;
  virtual HRESULT GetSegmentCount(uint32_t* count) = 0;
  virtual HRESULT GetFigureCount(uint32_t* count) = 0;

 protected:
  ~ID2D1PathGeometry() = default;
};
