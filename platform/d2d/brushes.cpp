// Brushes of the drawing stand-in as Cairo sources in device space.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d2d/mesh_brush.h"
#include "platform/d2d/resources_impl.h"
#include "platform/d2d/stand_in_hooks.h"

namespace TQ::Platform::D2D {
namespace {

// Device lengths of gradients: below the shortest they are a step (or their extend colour);
// points and lengths past the reach stay in brush space.
constexpr double kShortestGradient = 1.0 / 256;
constexpr double kDeviceGradientReach = 16384;

// Opacity and transform, common to every brush.
template <class I>
class TBrush : public TResource<I>, public IBrushSource {
 public:
  void SetOpacity(float opacity) override { m_opacity = opacity; }
  void SetTransform(const D2D1_MATRIX_3X2_F& transform) override { m_transform = transform; }
  float GetOpacity() override { return m_opacity; }
  void GetTransform(D2D1_MATRIX_3X2_F* transform) override {
    if (transform) *transform = m_transform;
  }

  cairo_pattern_t* MakePattern(const cairo_matrix_t& worldToDevice,
                               const cairo_rectangle_int_t& area) override {
    if (!IsOpacity(m_opacity) || m_opacity == 0 || !IsInvertible(m_transform)) return nullptr;
    cairo_matrix_t toDevice = Multiply(ToCairo(m_transform), worldToDevice);
    cairo_matrix_t toBrush = toDevice;
    if (cairo_matrix_invert(&toBrush) != CAIRO_STATUS_SUCCESS) return nullptr;
    return Make(toDevice, toBrush, area);
  }

 protected:
  TBrush(ID2D1Factory* factory, const D2D1_BRUSH_PROPERTIES* properties) : TResource<I>(factory) {
    if (properties) {
      m_opacity = properties->opacity;
      m_transform = properties->transform;
    }
  }
  // `toBrush` maps device pixels to brush space (the pattern matrix).
  virtual cairo_pattern_t* Make(const cairo_matrix_t& toDevice, const cairo_matrix_t& toBrush,
                                const cairo_rectangle_int_t& area) = 0;
  float Opacity() const { return m_opacity; }
  D2D1_BRUSH_PROPERTIES Properties() const { return {m_opacity, m_transform}; }

 private:
  float m_opacity = 1;
  D2D1_MATRIX_3X2_F m_transform = D2D1::IdentityMatrix();
};

class CSolidBrush final : public TBrush<ID2D1SolidColorBrush> {
 public:
  CSolidBrush(ID2D1Factory* factory, const D2D1_COLOR_F& color, const D2D1_BRUSH_PROPERTIES* properties)
      : TBrush(factory, properties), m_color(color) {}
  void SetColor(const D2D1_COLOR_F& color) override { m_color = color; }
  D2D1_COLOR_F GetColor() override { return m_color; }
  ID2D1Brush* Copy() override {
    const D2D1_BRUSH_PROPERTIES properties = Properties();
    return new CSolidBrush(Factory(), m_color, &properties);
  }

  // The transform does not matter to a plain colour (a singular one still paints).
  cairo_pattern_t* MakePattern(const cairo_matrix_t&, const cairo_rectangle_int_t&) override {
    D2D1_COLOR_F c;
    return SolidColour(&c) ? cairo_pattern_create_rgba(c.r, c.g, c.b, c.a) : nullptr;
  }
  bool SolidColour(D2D1_COLOR_F* colour) override {
    if (!IsOpacity(Opacity()) || !IsFinite(m_color)) return false;
    *colour = Clamped(m_color);
    colour->a *= Opacity();
    return true;
  }

 protected:
  cairo_pattern_t* Make(const cairo_matrix_t&, const cairo_matrix_t&, const cairo_rectangle_int_t&) override {
    return nullptr;
  }

 private:
  D2D1_COLOR_F m_color;
};

// Gradients share their stops.
template <class I>
class TGradientBrush : public TBrush<I> {
 public:
  void GetGradientStopCollection(ID2D1GradientStopCollection** collection) override {
    m_stops.CopyTo(collection);
  }

 protected:
  TGradientBrush(ID2D1Factory* factory, const D2D1_BRUSH_PROPERTIES* properties, CGradientStops* stops)
      : TBrush<I>(factory, properties), m_stops(stops) {}
  // A gradient whose geometry collapsed paints the colour its extend mode gives far away: the last
  // stop.
  cairo_pattern_t* Finish(cairo_pattern_t* gradient, const cairo_matrix_t& toBrush) {
    const CGradientStops* stops = Stops();
    if (stops->Stops().empty()) {
      if (gradient) cairo_pattern_destroy(gradient);
      return nullptr;
    }
    if (!gradient) {
      D2D1_COLOR_F c = stops->Stops().back().color;
      return cairo_pattern_create_rgba(c.r, c.g, c.b, c.a * this->Opacity());
    }
    stops->AddTo(gradient, this->Opacity());
    cairo_pattern_set_extend(gradient, stops->CairoExtend());
    cairo_pattern_set_matrix(gradient, &toBrush);
    return gradient;
  }
  const CGradientStops* Stops() const { return static_cast<CGradientStops*>(m_stops.Get()); }

 private:
  TComPtr<ID2D1GradientStopCollection> m_stops;
};

class CLinearBrush final : public TGradientBrush<ID2D1LinearGradientBrush> {
 public:
  CLinearBrush(ID2D1Factory* factory, const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& geometry,
               const D2D1_BRUSH_PROPERTIES* properties, CGradientStops* stops)
      : TGradientBrush(factory, properties, stops), m_geometry(geometry) {}
  void SetStartPoint(D2D1_POINT_2F p) override { m_geometry.startPoint = p; }
  void SetEndPoint(D2D1_POINT_2F p) override { m_geometry.endPoint = p; }
  D2D1_POINT_2F GetStartPoint() override { return m_geometry.startPoint; }
  D2D1_POINT_2F GetEndPoint() override { return m_geometry.endPoint; }
  ID2D1Brush* Copy() override {
    const D2D1_BRUSH_PROPERTIES properties = Properties();
    return new CLinearBrush(Factory(), m_geometry, &properties, const_cast<CGradientStops*>(Stops()));
  }

 protected:
  cairo_pattern_t* Make(const cairo_matrix_t&, const cairo_matrix_t& toBrush,
                        const cairo_rectangle_int_t&) override {
    const auto& g = m_geometry;
    if (!IsFinite(g.startPoint) || !IsFinite(g.endPoint)) return nullptr;
    if (g.startPoint.x == g.endPoint.x && g.startPoint.y == g.endPoint.y) return Finish(nullptr, toBrush);
    // Cairo's image library keeps a gradient's matrix and points in 16.16 fixed point: a brush
    // scaled far up or down loses its geometry there. The gradient is given in device pixels
    // instead, as the position along it: t = grad · p + t0 for a device point p.
    const double vx = double(g.endPoint.x) - g.startPoint.x, vy = double(g.endPoint.y) - g.startPoint.y;
    const double v2 = vx * vx + vy * vy;
    const double gx = (toBrush.xx * vx + toBrush.yx * vy) / v2, gy = (toBrush.xy * vx + toBrush.yy * vy) / v2;
    const double t0 = ((toBrush.x0 - g.startPoint.x) * vx + (toBrush.y0 - g.startPoint.y) * vy) / v2;
    const double g2 = gx * gx + gy * gy;
    if (std::isfinite(g2) && g2 > 0 && std::isfinite(t0)) {
      // The device length of the gradient, at least a small part of a pixel (a step), and where
      // it starts: the point of t = 0 nearest the device origin.
      const double length = std::max(1 / std::sqrt(g2), kShortestGradient);
      const double ux = gx / std::sqrt(g2), uy = gy / std::sqrt(g2);
      const double sx = -t0 * gx / g2, sy = -t0 * gy / g2;
      if (std::fabs(sx) < kDeviceGradientReach && std::fabs(sy) < kDeviceGradientReach &&
          length < kDeviceGradientReach) {
        cairo_matrix_t identity;
        cairo_matrix_init_identity(&identity);
        return Finish(cairo_pattern_create_linear(sx, sy, sx + ux * length, sy + uy * length), identity);
      }
    }
    return Finish(cairo_pattern_create_linear(g.startPoint.x, g.startPoint.y, g.endPoint.x, g.endPoint.y),
                  toBrush);
  }

 private:
  D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES m_geometry;
};

class CRadialBrush final : public TGradientBrush<ID2D1RadialGradientBrush> {
 public:
  CRadialBrush(ID2D1Factory* factory, const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& geometry,
               const D2D1_BRUSH_PROPERTIES* properties, CGradientStops* stops)
      : TGradientBrush(factory, properties, stops), m_geometry(geometry) {}
  CRadialBrush(ID2D1Factory* factory, const D2D1_TWO_CIRCLE_GRADIENT_BRUSH_PROPERTIES& circles,
               const D2D1_BRUSH_PROPERTIES* properties, CGradientStops* stops)
      : TGradientBrush(factory, properties, stops),
        m_geometry{circles.endCenter,
                   {circles.startCenter.x - circles.endCenter.x, circles.startCenter.y - circles.endCenter.y},
                   circles.endRadius,
                   circles.endRadius},
        m_twoCircles(true),
        m_startRadius(circles.startRadius) {}

  void SetCenter(D2D1_POINT_2F center) override { m_geometry.center = center; }
  void SetGradientOriginOffset(D2D1_POINT_2F offset) override { m_geometry.gradientOriginOffset = offset; }
  void SetRadiusX(float radius) override { m_geometry.radiusX = radius; }
  void SetRadiusY(float radius) override { m_geometry.radiusY = radius; }
  D2D1_POINT_2F GetCenter() override { return m_geometry.center; }
  D2D1_POINT_2F GetGradientOriginOffset() override { return m_geometry.gradientOriginOffset; }
  float GetRadiusX() override { return m_geometry.radiusX; }
  float GetRadiusY() override { return m_geometry.radiusY; }
  ID2D1Brush* Copy() override {
    const D2D1_BRUSH_PROPERTIES properties = Properties();
    auto* copy = new CRadialBrush(Factory(), m_geometry, &properties, const_cast<CGradientStops*>(Stops()));
    copy->m_twoCircles = m_twoCircles;
    copy->m_startRadius = m_startRadius;
    return copy;
  }

 protected:
  cairo_pattern_t* Make(const cairo_matrix_t& toDevice, const cairo_matrix_t& toBrush,
                        const cairo_rectangle_int_t&) override {
    const auto& g = m_geometry;
    if (!IsFinite(g.center) || !IsFinite(g.gradientOriginOffset) || !IsFinite(g.radiusX) ||
        !IsFinite(g.radiusY) || g.radiusX < 0 || g.radiusY < 0) {
      return nullptr;
    }
    // A gradient whose circles all lie within a small part of a device pixel cannot be drawn by
    // Cairo (its fixed point loses it, or its context fails for good): it is the colour its
    // extend mode gives around it.
    const double scale = std::sqrt(std::fabs(toDevice.xx * toDevice.yy - toDevice.xy * toDevice.yx));
    const double reach = std::max({double(g.radiusX), double(g.radiusY), double(m_startRadius),
                                   double(std::hypot(g.gradientOriginOffset.x, g.gradientOriginOffset.y))});
    if (!(scale * reach >= kShortestGradient)) return Finish(nullptr, toBrush);
    if (m_twoCircles) {
      if (!IsFinite(m_startRadius) || m_startRadius < 0) return nullptr;
      double sx = g.center.x + g.gradientOriginOffset.x, sy = g.center.y + g.gradientOriginOffset.y;
      if (m_startRadius == g.radiusX && sx == g.center.x && sy == g.center.y) return Finish(nullptr, toBrush);
      return Finish(cairo_pattern_create_radial(sx, sy, m_startRadius, g.center.x, g.center.y, g.radiusX),
                    toBrush);
    }
    if (g.radiusX == 0 || g.radiusY == 0) return Finish(nullptr, toBrush);
    // In the unit circle of the ellipse; the focus stays just inside it.
    double fx = g.gradientOriginOffset.x / g.radiusX, fy = g.gradientOriginOffset.y / g.radiusY;
    double distance = std::hypot(fx, fy);
    if (distance > 0.999) {
      fx *= 0.999 / distance;
      fy *= 0.999 / distance;
    }
    cairo_matrix_t unit;
    cairo_matrix_init(&unit, g.radiusX, 0, 0, g.radiusY, g.center.x, g.center.y);
    if (cairo_matrix_invert(&unit) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_matrix_t toUnit = Multiply(toBrush, unit);
    return Finish(cairo_pattern_create_radial(fx, fy, 0, 0, 0, 1), toUnit);
  }

 private:
  D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES m_geometry;
  bool m_twoCircles = false;
  float m_startRadius = 0;
};

cairo_extend_t CairoExtend(D2D1_EXTEND_MODE mode) {
  switch (mode) {
    case D2D1_EXTEND_MODE_WRAP:
      return CAIRO_EXTEND_REPEAT;
    case D2D1_EXTEND_MODE_MIRROR:
      return CAIRO_EXTEND_REFLECT;
    default:
      return CAIRO_EXTEND_PAD;
  }
}

class CBitmapBrush final : public TBrush<ID2D1BitmapBrush> {
 public:
  CBitmapBrush(ID2D1Factory* factory, ID2D1Bitmap* bitmap,
               const D2D1_BITMAP_BRUSH_PROPERTIES* bitmapProperties, const D2D1_BRUSH_PROPERTIES* properties)
      : TBrush(factory, properties), m_bitmap(bitmap) {
    if (bitmapProperties) m_properties = *bitmapProperties;
  }
  void SetExtendModeX(D2D1_EXTEND_MODE mode) override { m_properties.extendModeX = mode; }
  void SetExtendModeY(D2D1_EXTEND_MODE mode) override { m_properties.extendModeY = mode; }
  void SetInterpolationMode(D2D1_BITMAP_INTERPOLATION_MODE mode) override {
    m_properties.interpolationMode = mode;
  }
  void SetBitmap(ID2D1Bitmap* bitmap) override { m_bitmap = bitmap; }
  D2D1_EXTEND_MODE GetExtendModeX() override { return m_properties.extendModeX; }
  D2D1_EXTEND_MODE GetExtendModeY() override { return m_properties.extendModeY; }
  D2D1_BITMAP_INTERPOLATION_MODE GetInterpolationMode() override { return m_properties.interpolationMode; }
  void GetBitmap(ID2D1Bitmap** bitmap) override { m_bitmap.CopyTo(bitmap); }
  ID2D1Brush* Copy() override {
    const D2D1_BRUSH_PROPERTIES properties = Properties();
    return new CBitmapBrush(Factory(), m_bitmap.Get(), &m_properties, &properties);
  }
  // The area bounds the image of mixed extend modes, and the part of the bitmap faded below full
  // opacity.
  bool NeedsDeviceArea() const override {
    return m_properties.extendModeX != m_properties.extendModeY || Opacity() < 1;
  }

 protected:
  cairo_pattern_t* Make(const cairo_matrix_t& toDevice, const cairo_matrix_t& toBrush,
                        const cairo_rectangle_int_t& area) override;

 private:
  cairo_surface_t* Source(CPixelStore* store, const int* part = nullptr);

  TComPtr<ID2D1Bitmap> m_bitmap;
  D2D1_BITMAP_BRUSH_PROPERTIES m_properties = D2D1::BitmapBrushProperties();
};

// The bitmap as a Cairo surface; below full opacity a copy with every pixel faded (made for each
// drawing, since the bitmap may have been drawn into since) of the part `part` (x, y, width,
// height in bitmap pixels; null: the whole bitmap).
cairo_surface_t* CBitmapBrush::Source(CPixelStore* store, const int* part) {
  if (Opacity() >= 1) return cairo_surface_reference(store->Surface());
  const int whole[4] = {0, 0, static_cast<int>(store->Width()), static_cast<int>(store->Height())};
  if (!part) part = whole;
  cairo_format_t format = cairo_image_surface_get_format(store->Surface());
  cairo_surface_t* faded = cairo_image_surface_create(format, part[2], part[3]);
  cairo_t* cr = cairo_create(faded);
  cairo_set_source_surface(cr, store->Surface(), -part[0], -part[1]);
  cairo_paint_with_alpha(cr, Opacity());
  cairo_destroy(cr);
  return faded;
}

namespace {

// The bitmap pixels that filtering reads for the device pixels of `area` (two pixels of margin on
// every side), as x, y, width, height; false unless that lies wholly inside the w × h bitmap, or
// for an empty area.
bool FootprintInside(const cairo_matrix_t& deviceToPixel, const cairo_rectangle_int_t& area, int w, int h,
                     int (&part)[4]) {
  if (area.width <= 0 || area.height <= 0) return false;
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (int corner = 0; corner < 4; ++corner) {
    double px = area.x + ((corner & 1) ? area.width : 0), py = area.y + ((corner & 2) ? area.height : 0);
    cairo_matrix_transform_point(&deviceToPixel, &px, &py);
    x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
  }
  x0 = std::floor(x0) - 2, y0 = std::floor(y0) - 2, x1 = std::ceil(x1) + 2, y1 = std::ceil(y1) + 2;
  if (!(x0 >= 0 && y0 >= 0 && x1 <= w && y1 <= h)) return false;
  part[0] = static_cast<int>(x0), part[1] = static_cast<int>(y0);
  part[2] = static_cast<int>(x1 - x0), part[3] = static_cast<int>(y1 - y0);
  return true;
}

}  // namespace

cairo_pattern_t* CBitmapBrush::Make(const cairo_matrix_t& toDevice, const cairo_matrix_t& toBrush,
                                    const cairo_rectangle_int_t& area) {
  auto* bitmap = dynamic_cast<CBitmap*>(m_bitmap.Get());
  if (!bitmap) return nullptr;
  CPixelStore* store = bitmap->PixelStore();
  if (store->Width() == 0 || store->Height() == 0) return nullptr;
  // Bitmap pixels → brush space (DIPs of the bitmap).
  cairo_matrix_t pixelToBrush;
  cairo_matrix_init_scale(&pixelToBrush, 96.0 / bitmap->DpiX(), 96.0 / bitmap->DpiY());
  cairo_matrix_t brushToPixel = pixelToBrush;
  cairo_matrix_invert(&brushToPixel);
  cairo_matrix_t deviceToPixel = Multiply(toBrush, brushToPixel);
  if (!ImageMatrixFits(deviceToPixel)) return nullptr;
  cairo_filter_t filter = m_properties.interpolationMode == D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                              ? CAIRO_FILTER_NEAREST
                              : CAIRO_FILTER_BILINEAR;
  // Below full opacity, where the area reads only pixels inside the bitmap, only those are faded:
  // no sample then leaves the part, so the extend modes do not matter either.
  int part[4];
  if (Opacity() < 1 && FootprintInside(deviceToPixel, area, static_cast<int>(store->Width()),
                                       static_cast<int>(store->Height()), part)) {
    cairo_surface_t* faded = Source(store, part);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(faded);
    cairo_surface_destroy(faded);
    cairo_pattern_set_filter(pattern, filter);
    cairo_matrix_t toPart;
    cairo_matrix_init_translate(&toPart, -part[0], -part[1]);
    cairo_matrix_t matrix = Multiply(deviceToPixel, toPart);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    return pattern;
  }
  cairo_surface_t* source = Source(store);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
  cairo_pattern_set_filter(pattern, filter);
  cairo_pattern_set_matrix(pattern, &deviceToPixel);
  if (m_properties.extendModeX == m_properties.extendModeY) {
    cairo_pattern_set_extend(pattern, CairoExtend(m_properties.extendModeX));
    cairo_surface_destroy(source);
    return pattern;
  }
  // The axes extend differently, which one Cairo pattern cannot do: the bitmap's band along the
  // clamped axis repeats (or mirrors) with the other axis's mode, and beyond it the edge row or
  // column repeats along the band. The three parts are drawn once into an image of the area.
  bool clampX = m_properties.extendModeX == D2D1_EXTEND_MODE_CLAMP;
  bool clampY = m_properties.extendModeY == D2D1_EXTEND_MODE_CLAMP;
  cairo_extend_t along = CairoExtend(clampX ? m_properties.extendModeY : m_properties.extendModeX);
  if (!clampX && !clampY) along = CAIRO_EXTEND_REPEAT;  // wrap against mirror: the band is the bitmap
  cairo_surface_t* image =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(area.width, 1), std::max(area.height, 1));
  cairo_t* cr = cairo_create(image);
  cairo_translate(cr, -area.x, -area.y);
  int w = static_cast<int>(store->Width()), h = static_cast<int>(store->Height());
  auto paintBand = [&](cairo_surface_t* band, double bx, double by, double bw, double bh, double ox,
                       double oy, const cairo_matrix_t& bandMatrix) {
    cairo_save(cr);
    cairo_transform(cr, &toDevice);
    cairo_transform(cr, &pixelToBrush);
    cairo_rectangle(cr, bx, by, bw, bh);
    cairo_identity_matrix(cr);
    cairo_translate(cr, -area.x, -area.y);
    cairo_clip(cr);
    cairo_identity_matrix(cr);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(band);
    cairo_pattern_set_filter(p, filter);
    cairo_pattern_set_extend(p, along);
    cairo_matrix_t m = bandMatrix;
    cairo_matrix_t shift;
    cairo_matrix_init_translate(&shift, -ox, -oy);
    m = Multiply(m, shift);
    cairo_matrix_t fromArea;
    cairo_matrix_init_translate(&fromArea, area.x, area.y);
    m = Multiply(fromArea, m);
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
  };
  // The area in bitmap pixels bounds every band, so that nothing reaches Cairo's number limits.
  double x0 = 0, y0 = 0, x1 = w, y1 = h;
  for (int corner = 0; corner < 4; ++corner) {
    double px = area.x + ((corner & 1) ? area.width : 0), py = area.y + ((corner & 2) ? area.height : 0);
    cairo_matrix_transform_point(&deviceToPixel, &px, &py);
    x0 = std::min(x0, px - 1);
    y0 = std::min(y0, py - 1);
    x1 = std::max(x1, px + 1);
    y1 = std::max(y1, py + 1);
  }
  if (clampX != clampY) {
    if (clampY) {
      paintBand(source, x0, 0, x1 - x0, h, 0, 0, deviceToPixel);
      cairo_surface_t* top = cairo_surface_create_for_rectangle(source, 0, 0, w, 1);
      cairo_surface_t* bottom = cairo_surface_create_for_rectangle(source, 0, h - 1, w, 1);
      paintBand(top, x0, y0, x1 - x0, -y0, 0, 0, deviceToPixel);
      paintBand(bottom, x0, h, x1 - x0, y1 - h, 0, h - 1, deviceToPixel);
      cairo_surface_destroy(top);
      cairo_surface_destroy(bottom);
    } else {
      paintBand(source, 0, y0, w, y1 - y0, 0, 0, deviceToPixel);
      cairo_surface_t* left = cairo_surface_create_for_rectangle(source, 0, 0, 1, h);
      cairo_surface_t* right = cairo_surface_create_for_rectangle(source, w - 1, 0, 1, h);
      paintBand(left, x0, y0, -x0, y1 - y0, 0, 0, deviceToPixel);
      paintBand(right, w, y0, x1 - w, y1 - y0, w - 1, 0, deviceToPixel);
      cairo_surface_destroy(left);
      cairo_surface_destroy(right);
    }
  } else {
    paintBand(source, x0, y0, x1 - x0, y1 - y0, 0, 0, deviceToPixel);
  }
  cairo_destroy(cr);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(source);
  cairo_pattern_t* result = cairo_pattern_create_for_surface(image);
  cairo_matrix_t toImage;
  cairo_matrix_init_translate(&toImage, -area.x, -area.y);
  cairo_pattern_set_matrix(result, &toImage);
  cairo_surface_destroy(image);
  return result;
}

// The patches of a gradient mesh as a Cairo mesh, so that a surface that keeps vectors (a PDF
// page) receives them as a shading of patches; transparent outside the patches.
class CGradientMeshBrush final : public TBrush<ID2D1Brush> {
 public:
  CGradientMeshBrush(ID2D1Factory* factory, ID2D1GradientMesh* mesh, const D2D1_BRUSH_PROPERTIES* properties)
      : TBrush(factory, properties), m_mesh(mesh) {}
  ID2D1Brush* Copy() override {
    const D2D1_BRUSH_PROPERTIES properties = Properties();
    return new CGradientMeshBrush(Factory(), m_mesh.Get(), &properties);
  }

 protected:
  cairo_pattern_t* Make(const cairo_matrix_t&, const cairo_matrix_t& toBrush,
                        const cairo_rectangle_int_t&) override {
    const auto& patches = static_cast<CGradientMesh*>(m_mesh.Get())->Patches();
    if (patches.empty()) return nullptr;
    cairo_pattern_t* pattern = cairo_pattern_create_mesh();
    const float opacity = Opacity();
    auto corner = [&](unsigned index, const D2D1_COLOR_F& c) {
      const D2D1_COLOR_F k = Clamped(c);
      cairo_mesh_pattern_set_corner_color_rgba(pattern, index, k.r, k.g, k.b, k.a * opacity);
    };
    for (const D2D1_GRADIENT_MESH_PATCH& p : patches) {
      // The corners go round 00, 03, 33, 30; each inner point belongs to the corner beside it.
      cairo_mesh_pattern_begin_patch(pattern);
      cairo_mesh_pattern_move_to(pattern, p.point00.x, p.point00.y);
      cairo_mesh_pattern_curve_to(pattern, p.point01.x, p.point01.y, p.point02.x, p.point02.y, p.point03.x,
                                  p.point03.y);
      cairo_mesh_pattern_curve_to(pattern, p.point13.x, p.point13.y, p.point23.x, p.point23.y, p.point33.x,
                                  p.point33.y);
      cairo_mesh_pattern_curve_to(pattern, p.point32.x, p.point32.y, p.point31.x, p.point31.y, p.point30.x,
                                  p.point30.y);
      cairo_mesh_pattern_curve_to(pattern, p.point20.x, p.point20.y, p.point10.x, p.point10.y, p.point00.x,
                                  p.point00.y);
      cairo_mesh_pattern_set_control_point(pattern, 0, p.point11.x, p.point11.y);
      cairo_mesh_pattern_set_control_point(pattern, 1, p.point12.x, p.point12.y);
      cairo_mesh_pattern_set_control_point(pattern, 2, p.point22.x, p.point22.y);
      cairo_mesh_pattern_set_control_point(pattern, 3, p.point21.x, p.point21.y);
      corner(0, p.color00);
      corner(1, p.color03);
      corner(2, p.color33);
      corner(3, p.color30);
      cairo_mesh_pattern_end_patch(pattern);
    }
    cairo_pattern_set_matrix(pattern, &toBrush);
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
      cairo_pattern_destroy(pattern);
      return nullptr;
    }
    return pattern;
  }

 private:
  TComPtr<ID2D1GradientMesh> m_mesh;  // a CGradientMesh, whose patches are all finite
};

HRESULT Fault() { return TakeStandInFault(StandInCall::CreateBrush); }

template <class I, class T>
HRESULT Hand(T* brush, I** out) {
  *out = brush;
  return S_OK;
}

// The checks every gradient brush makes before it is built from its stops.
template <class I, class Make>
HRESULT HandGradientBrush(ID2D1GradientStopCollection* stops, I** brush, Make make) {
  if (!brush) return E_POINTER;
  *brush = nullptr;
  auto* collection = dynamic_cast<CGradientStops*>(stops);
  if (!collection) return E_INVALIDARG;
  if (HRESULT fault = Fault(); FAILED(fault)) return fault;
  return Hand(make(collection), brush);
}

}  // namespace

IBrushSource* BrushSourceOf(ID2D1Brush* brush) { return dynamic_cast<IBrushSource*>(brush); }

HRESULT CreateSolidBrush(ID2D1Factory* factory, const D2D1_COLOR_F& color,
                         const D2D1_BRUSH_PROPERTIES* properties, ID2D1SolidColorBrush** brush) {
  if (!brush) return E_POINTER;
  *brush = nullptr;
  if (HRESULT fault = Fault(); FAILED(fault)) return fault;
  return Hand(new CSolidBrush(factory, color, properties), brush);
}

HRESULT CreateLinearBrush(ID2D1Factory* factory, const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& geometry,
                          const D2D1_BRUSH_PROPERTIES* properties, ID2D1GradientStopCollection* stops,
                          ID2D1LinearGradientBrush** brush) {
  return HandGradientBrush(stops, brush, [&](CGradientStops* collection) {
    return new CLinearBrush(factory, geometry, properties, collection);
  });
}

HRESULT CreateRadialBrush(ID2D1Factory* factory, const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& geometry,
                          const D2D1_BRUSH_PROPERTIES* properties, ID2D1GradientStopCollection* stops,
                          ID2D1RadialGradientBrush** brush) {
  return HandGradientBrush(stops, brush, [&](CGradientStops* collection) {
    return new CRadialBrush(factory, geometry, properties, collection);
  });
}

HRESULT CreateTwoCircleBrush(ID2D1Factory* factory, const D2D1_TWO_CIRCLE_GRADIENT_BRUSH_PROPERTIES& geometry,
                             const D2D1_BRUSH_PROPERTIES* properties, ID2D1GradientStopCollection* stops,
                             ID2D1RadialGradientBrush** brush) {
  return HandGradientBrush(stops, brush, [&](CGradientStops* collection) {
    return new CRadialBrush(factory, geometry, properties, collection);
  });
}

HRESULT CreateBitmapBrush(ID2D1Factory* factory, ID2D1Bitmap* bitmap,
                          const D2D1_BITMAP_BRUSH_PROPERTIES* bitmapProperties,
                          const D2D1_BRUSH_PROPERTIES* properties, ID2D1BitmapBrush** brush) {
  if (!brush) return E_POINTER;
  *brush = nullptr;
  if (bitmap && !dynamic_cast<CBitmap*>(bitmap)) return E_INVALIDARG;
  if (HRESULT fault = Fault(); FAILED(fault)) return fault;
  return Hand(new CBitmapBrush(factory, bitmap, bitmapProperties, properties), brush);
}

HRESULT CreateGradientMeshBrush(ID2D1GradientMesh* mesh, const D2D1_BRUSH_PROPERTIES* properties,
                                ID2D1Brush** brush) {
  if (!brush) return E_POINTER;
  *brush = nullptr;
  auto* own = dynamic_cast<CGradientMesh*>(mesh);
  if (!own) return E_INVALIDARG;
  if (HRESULT fault = Fault(); FAILED(fault)) return fault;
  return Hand(new CGradientMeshBrush(own->Factory(), own, properties), brush);
}

}  // namespace TQ::Platform::D2D
