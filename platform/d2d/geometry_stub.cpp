// Stand-in geometries until the geometry classes land: rectangles only, so that targets, layers and
// clips can be built and tested. The file goes when the geometry classes and our stroker arrive.

#include <cmath>

#include "platform/d2d/d2d_render_target.h"
#include "platform/d2d/geometry_cairo.h"

namespace TQ::Platform::D2D {
namespace {

bool Finite(float v) { return std::isfinite(v); }

// Holds the rectangle in its own coordinates, untransformed. GetFactory, GetRect and GetBounds do
// real work; the other queries report E_NOTIMPL and leave their outputs unwritten. The drawing
// functions below find this class by dynamic_cast and read it through GetRect.
class CStubRectangle final : public TComObject<ID2D1RectangleGeometry> {
 public:
  CStubRectangle(ID2D1Factory* factory, const D2D1_RECT_F& rect) : m_factory(factory), m_rect(rect) {}

  void GetFactory(ID2D1Factory** factory) override { m_factory.CopyTo(factory); }
  void GetRect(D2D1_RECT_F* rect) override { *rect = m_rect; }
  // All four corners are mapped, since under a rotation any of them can be the outermost. A square
  // from 0 to 2 turned by 45° about the origin spans about -1.41 to 1.41 in x and 0 to 2.83 in y.
  // A null `world` means the identity.
  HRESULT GetBounds(const D2D1_MATRIX_3X2_F* world, D2D1_RECT_F* bounds) override {
    D2D1_MATRIX_3X2_F m = world ? *world : D2D1::IdentityMatrix();
    D2D1_POINT_2F c[4] = {{m_rect.left, m_rect.top}, {m_rect.right, m_rect.top}, {m_rect.right, m_rect.bottom},
                          {m_rect.left, m_rect.bottom}};
    *bounds = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (auto p : c) {
      p = D2D1::TransformPoint(m, p);
      // fmin and fmax return the other operand when one is NaN, so a NaN coordinate does not
      // spread into the bounds.
      bounds->left = std::fmin(bounds->left, p.x);
      bounds->top = std::fmin(bounds->top, p.y);
      bounds->right = std::fmax(bounds->right, p.x);
      bounds->bottom = std::fmax(bounds->bottom, p.y);
    }
    return S_OK;
  }
  // A caller must check the result before reading `bounds`; the same goes for the outputs of the
  // queries that follow.
  HRESULT GetWidenedBounds(float, ID2D1StrokeStyle*, const D2D1_MATRIX_3X2_F*, float, D2D1_RECT_F*) override {
    return E_NOTIMPL;
  }
  HRESULT StrokeContainsPoint(D2D1_POINT_2F, float, ID2D1StrokeStyle*, const D2D1_MATRIX_3X2_F*, float,
                              bool*) override {
    return E_NOTIMPL;
  }
  HRESULT FillContainsPoint(D2D1_POINT_2F, const D2D1_MATRIX_3X2_F*, float, bool*) override { return E_NOTIMPL; }
  HRESULT CompareWithGeometry(ID2D1Geometry*, const D2D1_MATRIX_3X2_F*, float, D2D1_GEOMETRY_RELATION*) override {
    return E_NOTIMPL;
  }
  HRESULT Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION, const D2D1_MATRIX_3X2_F*, float,
                   ID2D1SimplifiedGeometrySink*) override {
    return E_NOTIMPL;
  }
  HRESULT CombineWithGeometry(ID2D1Geometry*, D2D1_COMBINE_MODE, const D2D1_MATRIX_3X2_F*, float,
                              ID2D1SimplifiedGeometrySink*) override {
    return E_NOTIMPL;
  }
  HRESULT Outline(const D2D1_MATRIX_3X2_F*, float, ID2D1SimplifiedGeometrySink*) override { return E_NOTIMPL; }
  HRESULT ComputeArea(const D2D1_MATRIX_3X2_F*, float, float*) override { return E_NOTIMPL; }
  HRESULT ComputeLength(const D2D1_MATRIX_3X2_F*, float, float*) override { return E_NOTIMPL; }
  HRESULT Widen(float, ID2D1StrokeStyle*, const D2D1_MATRIX_3X2_F*, float, ID2D1SimplifiedGeometrySink*) override {
    return E_NOTIMPL;
  }

 private:
  TComPtr<ID2D1Factory> m_factory;
  D2D1_RECT_F m_rect;
};

// Cairo stores path coordinates in fixed point, which very large values would overflow, so each
// axis is held within the guard band. A NaN comes out as the positive limit.
double Clamp(double v) { return std::fmax(-kDeviceGuardBand, std::fmin(kDeviceGuardBand, v)); }

}  // namespace

HRESULT CreateRectangleGeometry(ID2D1Factory* factory, const D2D1_RECT_F& r, ID2D1RectangleGeometry** geometry) {
  // The output is cleared before the rectangle is checked, so a rejected one leaves null behind
  // rather than an old pointer.
  if (!geometry) return E_POINTER;
  *geometry = nullptr;
  // Infinite and NaN sides are refused here. A rectangle with its sides swapped is accepted and
  // stored as given.
  if (!Finite(r.left) || !Finite(r.top) || !Finite(r.right) || !Finite(r.bottom)) return E_INVALIDARG;
  *geometry = new CStubRectangle(factory, r);
  return S_OK;
}
// Like the creators after it, clears the output if there is one and then reports E_NOTIMPL, so
// callers hold null and not a stale pointer.
HRESULT CreateRoundedRectangleGeometry(ID2D1Factory*, const D2D1_ROUNDED_RECT&, ID2D1RoundedRectangleGeometry** g) {
  if (g) *g = nullptr;
  return E_NOTIMPL;
}
HRESULT CreateEllipseGeometry(ID2D1Factory*, const D2D1_ELLIPSE&, ID2D1EllipseGeometry** g) {
  if (g) *g = nullptr;
  return E_NOTIMPL;
}
HRESULT CreateGeometryGroup(ID2D1Factory*, D2D1_FILL_MODE, ID2D1Geometry* const*, uint32_t, ID2D1GeometryGroup** g) {
  if (g) *g = nullptr;
  return E_NOTIMPL;
}
HRESULT CreateTransformedGeometry(ID2D1Factory*, ID2D1Geometry*, const D2D1_MATRIX_3X2_F&,
                                  ID2D1TransformedGeometry** g) {
  if (g) *g = nullptr;
  return E_NOTIMPL;
}
HRESULT CreatePathGeometry(ID2D1Factory*, ID2D1PathGeometry** g) {
  if (g) *g = nullptr;
  return E_NOTIMPL;
}
HRESULT CreateStrokeStyle(ID2D1Factory*, const D2D1_STROKE_STYLE_PROPERTIES&, const float*, uint32_t,
                          ID2D1StrokeStyle** s) {
  if (s) *s = nullptr;
  return E_NOTIMPL;
}

// False for a null pointer as well, as dynamic_cast of null gives null.
bool IsStandInGeometry(ID2D1Geometry* geometry) { return dynamic_cast<CStubRectangle*>(geometry) != nullptr; }

bool AppendGeometryPath(cairo_t* cr, ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice,
                        cairo_fill_rule_t* fillRule) {
  // The context's current path is dropped even when the geometry turns out not to be ours.
  cairo_new_path(cr);
  auto* rect = dynamic_cast<CStubRectangle*>(geometry);
  if (!rect) return false;
  D2D1_RECT_F r;
  rect->GetRect(&r);
  D2D1_POINT_2F c[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  for (int i = 0; i < 4; ++i) {
    // The corners reach Cairo already in device coordinates; any matrix set on the context would
    // apply on top. A corner at 10 under a scale of 2 is passed as 20.
    D2D1_POINT_2F p = D2D1::TransformPoint(toDevice, c[i]);
    if (i == 0) {
      cairo_move_to(cr, Clamp(p.x), Clamp(p.y));
    } else {
      cairo_line_to(cr, Clamp(p.x), Clamp(p.y));
    }
  }
  // Closing the path gives the first corner a join when it is stroked, where an open path would
  // end in caps.
  cairo_close_path(cr);
  // A single rectangle fills alike under either rule.
  if (fillRule) *fillRule = CAIRO_FILL_RULE_WINDING;
  return true;
}

bool StrokeGeometry(cairo_t* cr, ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice, float strokeWidth,
                    ID2D1StrokeStyle* strokeStyle) {
  cairo_fill_rule_t rule;
  // Checked before the path is touched, so a refusal here leaves the context as it was, while a
  // refused geometry leaves it with an empty path. Only a null style is accepted.
  if (strokeStyle || !std::isfinite(strokeWidth) || strokeWidth < 0) return false;
  if (!AppendGeometryPath(cr, geometry, toDevice, &rule)) return false;
  cairo_matrix_t m;
  cairo_matrix_init(&m, toDevice._11, toDevice._12, toDevice._21, toDevice._22, 0, 0);
  // The width follows the mapped x axis alone. With _11 = 3, _12 = 4 and a width of 2, the vector
  // becomes (6, 8) and the line is 10 wide.
  double wx = strokeWidth, wy = 0;
  cairo_matrix_transform_distance(&m, &wx, &wy);
  // A zero width draws a line one unit wide instead of nothing.
  cairo_set_line_width(cr, strokeWidth == 0 ? 1.0 : std::hypot(wx, wy));
  // Uses the context's current source, joins and dashes, and clears the path afterwards.
  cairo_stroke(cr);
  return true;
}

}  // namespace TQ::Platform::D2D
