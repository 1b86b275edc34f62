#pragma once
// Inside the drawing stand-in: how the targets reach the geometries. The factory makes geometries
// and stroke styles through these functions, and the targets turn a geometry into Cairo drawing
// with the bridge below. Only stand-in sources include this header (it brings in Cairo).

#include <cairo.h>

#include <cstdint>

#include "platform/d2d/d2d_geometry.h"
#include "platform/d2d/d2d_types.h"

namespace TQ::Platform::D2D {

// Device coordinates are kept within ±2^20 pixels: Cairo's fixed-point numbers overflow past
// about ±2^23, and nothing beyond the guard band can reach a target.
constexpr double kDeviceGuardBand = 1048576.0;

// Creation. Each new object holds a reference to `factory` (its GetFactory) and starts with one
// reference of its own, handed out through the last argument. Bad values (non-finite numbers,
// negative radii, a singular transform, bad dashes) give E_INVALIDARG and no object.
HRESULT CreateRectangleGeometry(ID2D1Factory* factory, const D2D1_RECT_F& rectangle,
                                ID2D1RectangleGeometry** geometry);
HRESULT CreateRoundedRectangleGeometry(ID2D1Factory* factory, const D2D1_ROUNDED_RECT& roundedRectangle,
                                       ID2D1RoundedRectangleGeometry** geometry);
HRESULT CreateEllipseGeometry(ID2D1Factory* factory, const D2D1_ELLIPSE& ellipse,
                              ID2D1EllipseGeometry** geometry);
// Every source must come from the stand-in (E_INVALIDARG otherwise).
HRESULT CreateGeometryGroup(ID2D1Factory* factory, D2D1_FILL_MODE fillMode, ID2D1Geometry* const* geometries,
                            uint32_t count, ID2D1GeometryGroup** group);
HRESULT CreateTransformedGeometry(ID2D1Factory* factory, ID2D1Geometry* source,
                                  const D2D1_MATRIX_3X2_F& transform, ID2D1TransformedGeometry** geometry);
HRESULT CreatePathGeometry(ID2D1Factory* factory, ID2D1PathGeometry** geometry);
HRESULT CreateStrokeStyle(ID2D1Factory* factory, const D2D1_STROKE_STYLE_PROPERTIES& properties,
                          const float* dashes, uint32_t dashCount, ID2D1StrokeStyle** strokeStyle);

// Whether the object is a geometry made by the functions above (foreign objects are not drawn).
bool IsStandInGeometry(ID2D1Geometry* geometry);

// The bridge. In both calls `cr` has the identity matrix on entry and on return, and `toDevice`
// maps the geometry's coordinates to device pixels (it has been checked: finite, invertible).

// Replaces the path of `cr` by the geometry's filled area in device pixels, clipped to the guard
// band, and gives the fill rule it asks for (winding → CAIRO_FILL_RULE_WINDING, alternate →
// CAIRO_FILL_RULE_EVEN_ODD). Hollow figures add nothing. False (and an empty path) when there is
// nothing to fill or the geometry is not the stand-in's.
bool AppendGeometryPath(cairo_t* cr, ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice,
                        cairo_fill_rule_t* fillRule);

// Strokes the geometry onto `cr` with its current source, operator, antialiasing and clip:
// `strokeWidth` in geometry units under `toDevice` (0: one device pixel), `strokeStyle` null for
// solid, flat caps, miter joins at limit 10. Uses cairo_stroke where Cairo can draw the style
// (equal caps that it has, its joins), else fills our own outline non-zero. False when nothing was
// drawn (bad width, foreign geometry or style), with `tooLarge` set when the stroke needed more
// outline points than the stroker takes. The path of `cr` is left empty.
bool StrokeGeometry(cairo_t* cr, ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice,
                    float strokeWidth, ID2D1StrokeStyle* strokeStyle, bool* tooLarge = nullptr);

// Whether a fill of `geometry` through `toDevice` over the device rows [top, bottom) sweeps few
// enough edge crossings to be drawn at all (either route takes time with them).
bool FillWithinWork(ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice, double top, double bottom);

struct PolygonSet;
// The outline StrokeGeometry fills where Cairo cannot stroke, in device pixels (non-zero),
// appended to `outline`. False when nothing is to be drawn, with `tooLarge` set when the outline
// would pass the stroker's limit even flattened coarsely.
bool StrokeOutline(ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice, float strokeWidth,
                   ID2D1StrokeStyle* strokeStyle, PolygonSet& outline, bool* tooLarge = nullptr);

}  // namespace TQ::Platform::D2D
