/*
 * Turns the markup of XPS paths, glyph runs and brushes into Direct2D calls on the renderer's
 * device context. A draw call first sets the element's transform, then builds its brushes, then
 * its geometry or glyph run, and pushes clip and opacity mask last, just before painting. The
 * brush builder reads the transform from the context, so this order decides the size of image and
 * visual tiles and the number of gradient periods. Visual brushes run a nested renderer over an
 * offscreen bitmap and share its record of visuals in use with the outer one. Malformed values
 * mostly end in a default, a transparent colour or nothing drawn; a malformed gradient point
 * throws.
 */
#include "engine/graphics/renderers/xps/xps_elements.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/geometry/path_saver.h"
#include "engine/graphics/renderers/pdf/pattern_brushes.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/graphics/renderers/xps/xps_renderer.h"
#include "engine/graphics/resampling/resize_engine.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/xps/attribute_readers.h"
#include "engine/xps/color_transformer.h"
#include "engine/xps/geometry_reader.h"
#include "engine/xps/markup_values.h"
#include "engine/xps/resources.h"
#include "engine/xps/xps_image.h"

namespace TQ::Graphics {

namespace {

bool Finite(double v) { return std::isfinite(v); }

// Points are row vectors here: x is multiplied by the first row, y by the second, and the third
// row is added. The sums are formed in double and narrowed once.
D2D1_POINT_2F Map(const D2D1_MATRIX_3X2_F& m, double x, double y) {
  return {static_cast<float>(x * m._11 + y * m._21 + m._31),
          static_cast<float>(x * m._12 + y * m._22 + m._32)};
}

// A point goes through the first matrix and then the second, so local transforms are passed first
// and the device transform last.
D2D1_MATRIX_3X2_F Multiply(const D2D1_MATRIX_3X2_F& first, const D2D1_MATRIX_3X2_F& second) {
  D2D1_MATRIX_3X2_F out;
  D2DMatrixMultiply(out, first, second);
  return out;
}

bool FiniteMatrix(const D2D1_MATRIX_3X2_F& m) {
  return Finite(m._11) && Finite(m._12) && Finite(m._21) && Finite(m._22) && Finite(m._31) && Finite(m._32);
}

// Inverts in place. With a scale of 2 and an offset of (10, 20) the result is a scale of 0.5 and
// an offset of (-5, -10), which takes (10, 20) back to (0, 0). The matrix may already be
// overwritten when false is returned, so it must not be used then.
bool InvertMatrix(D2D1_MATRIX_3X2_F& m) {
  const double det = double(m._11) * m._22 - double(m._12) * m._21;
  // Written as a negated comparison so that a NaN determinant is refused along with one near zero.
  if (!(std::fabs(det) > 1e-12) || !Finite(det)) return false;
  const double a = m._22 / det, b = -m._12 / det, c = -m._21 / det, d = m._11 / det;
  const double e = -(m._31 * a + m._32 * c), f = -(m._31 * b + m._32 * d);
  m = {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
       static_cast<float>(d), static_cast<float>(e), static_cast<float>(f)};
  return FiniteMatrix(m);
}

// The fallback stands in for an absent attribute only. Text that is present goes to the parser as
// it is, which is why the callers test the result with Finite before they use it.
double Number(XML::Node* element, const char16_t* name, double fallback) {
  const char16_t* text = element->GetAttribute(name);
  if (!text) return fallback;
  return XPS::ParseNumber(text);
}

// A point of two numbers; absent gives (0, 0), anything else than two numbers is malformed.
D2D1_POINT_2F PointAttribute(XML::Node* element, const char16_t* name) {
  const char16_t* text = element->GetAttribute(name);
  if (!text) return {0, 0};
  // Room for three numbers although two are wanted: a list with a third number then gives a count
  // of 3 and is refused, where a buffer of two would hide the surplus.
  double v[3];
  if (XPS::ParseNumberList(text, v, 3) != 2 || !Finite(v[0]) || !Finite(v[1]))
    ThrowEngineError(ErrorInvalidFormat);
  return {static_cast<float>(v[0]), static_cast<float>(v[1])};
}

// Viewbox and Viewport: four numbers with a finite origin and a finite, positive size.
bool ReadBox(XML::Node* element, const char16_t* name, tq_rect& box) {
  const char16_t* text = element->GetAttribute(name);
  if (!text || !XPS::ParseFourNumbers(text, box)) return false;
  // The size has to be above zero because ViewToUser divides by the width and height of the
  // viewbox.
  return Finite(box.x) && Finite(box.y) && Finite(box.width) && Finite(box.height) && box.width > 0 &&
         box.height > 0;
}

// Path geometry streamed from the geometry reader into a Direct2D path geometry, in the
// untransformed space of the markup; the reader's matrix is applied to the whole at the end.
class GeometrySink final : public CRefCounter<IPathSaver> {
 public:
  // Opens the geometry at once, so segments can be streamed straight into it; a failure throws and
  // no half-made sink is ever used.
  explicit GeometrySink(ID2D1Factory* factory) {
    if (FAILED(factory->CreatePathGeometry(m_geometry.ReleaseAndGetAddressOf())) || !m_geometry ||
        FAILED(m_geometry->Open(m_sink.ReleaseAndGetAddressOf())))
      ThrowEngineError(ErrorLibrary);
  }
  void SetTransform(const tq_matrix& matrix) override { m_matrix = MatrixToD2D(matrix); }
  void SetEvenOdd(bool evenOdd) override { m_evenOdd = evenOdd; }
  void EndPath(int32_t) override { EndFigure(false); }
  // Only remembers the point. The Direct2D figure begins with the first segment, so a run of moves
  // with nothing drawn between them leaves no empty figures behind.
  void MoveTo(const tq_point& p) override {
    EndFigure(false);
    m_start = Point(p);
    m_pending = true;
  }
  void ClosePath(bool close) override {
    // A move followed directly by a close still becomes a figure, a closed one of a single point,
    // and so counts as something drawn.
    if (m_pending && close) Begin();
    EndFigure(close);
  }
  void AddRect(const tq_rect& r) override {
    MoveTo(tq_point{r.x, r.y});
    const tq_point points[3] = {{r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    LineTo(points, 3);
    ClosePath(true);
  }
  // The segments need a current point: a MoveTo, or a closed figure before them. Begin opens the
  // figure if it is still pending and does nothing when one is already open.
  void LineTo(const tq_point* points, uint32_t count) override {
    Begin();
    for (uint32_t i = 0; i < count; ++i) m_sink->AddLine(Point(points[i]));
  }
  void CurveTo(const tq_point* points, uint32_t count) override {
    Begin();
    // Three points make one curve; one or two left over at the end of the list are ignored. With 7
    // points, two curves are added and the last point is dropped.
    for (uint32_t i = 0; i + 2 < count; i += 3)
      m_sink->AddBezier({Point(points[i]), Point(points[i + 1]), Point(points[i + 2])});
  }
  void QuadTo(const tq_point* points, uint32_t count) override {
    Begin();
    for (uint32_t i = 0; i + 1 < count; i += 2)
      m_sink->AddQuadraticBezier({Point(points[i]), Point(points[i + 1])});
  }
  void SmoothCurveTo(const tq_point* points, uint32_t count) override { CurveTo(points, count); }
  void ArcTo(const tq_point& radii, double rotation, const tq_point& end, bool largeArc,
             bool sweep) override {
    Begin();
    D2D1_ARC_SEGMENT arc;
    arc.point = Point(end);
    // The sign of a radius carries no meaning, so it is removed. A radius too large for a float
    // becomes infinite here and is caught by the test below, which draws a straight line to the
    // end point instead.
    arc.size = {static_cast<float>(std::fabs(radii.x)), static_cast<float>(std::fabs(radii.y))};
    arc.rotationAngle = Finite(rotation) ? static_cast<float>(rotation) : 0.0f;
    arc.sweepDirection = sweep ? D2D1_SWEEP_DIRECTION_CLOCKWISE : D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE;
    arc.arcSize = largeArc ? D2D1_ARC_SIZE_LARGE : D2D1_ARC_SIZE_SMALL;
    if (Finite(arc.size.width) && Finite(arc.size.height))
      m_sink->AddArc(arc);
    else
      m_sink->AddLine(arc.point);
  }

  // The finished geometry under the reader's matrix; null when nothing was drawn.
  TComPtr<ID2D1Geometry> Finish(ID2D1Factory* factory) {
    // To be called once and last, since it closes the sink and no segment can be added afterwards.
    EndFigure(false);
    m_sink->SetFillMode(m_evenOdd ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING);
    m_sink->Close();
    TComPtr<ID2D1Geometry> result;
    // No figure means null rather than an empty geometry, so that callers can tell "nothing there"
    // with a pointer test. ApplyClip depends on this to recognise a clip that hides everything.
    if (!m_figures) return result;
    const D2D1_MATRIX_3X2_F identity = D2D1::IdentityMatrix();
    // An exact comparison is enough: a matrix that differs in the smallest bit just takes the
    // longer way through a transformed geometry, with the same shape as the result.
    if (std::memcmp(&m_matrix, &identity, sizeof identity) == 0) {
      result = m_geometry;
      return result;
    }
    // A matrix with an infinite or NaN entry gives null, as an empty geometry does, and so does a
    // failure to create the transformed one.
    if (!FiniteMatrix(m_matrix)) return result;
    TComPtr<ID2D1TransformedGeometry> transformed;
    if (SUCCEEDED(factory->CreateTransformedGeometry(m_geometry.Get(), &m_matrix,
                                                     transformed.ReleaseAndGetAddressOf())))
      result = transformed;
    return result;
  }

 private:
  ~GeometrySink() override = default;
  // Keeps each coordinate fit for Direct2D: NaN and infinity become 0, and anything beyond a
  // thousand million is held at that bound. The rest of the path is still drawn.
  static D2D1_POINT_2F Point(const tq_point& p) {
    const double x = Finite(p.x) ? std::clamp(p.x, -1e9, 1e9) : 0;
    const double y = Finite(p.y) ? std::clamp(p.y, -1e9, 1e9) : 0;
    return {static_cast<float>(x), static_cast<float>(y)};
  }
  // Starts the figure a move or a close has left pending. Figures are counted here and nowhere
  // else, so the count is that of the figures really begun.
  void Begin() {
    if (!m_pending) return;
    m_sink->BeginFigure(m_start, D2D1_FIGURE_BEGIN_FILLED);
    m_pending = false;
    m_open = true;
    ++m_figures;
  }
  void EndFigure(bool close) {
    if (!m_open) return;
    m_sink->EndFigure(close ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    m_open = false;
    // A close leaves the current point at the start, where the next segment begins anew.
    if (close) m_pending = true;
  }

  TComPtr<ID2D1PathGeometry> m_geometry;
  TComPtr<ID2D1GeometrySink> m_sink;
  D2D1_MATRIX_3X2_F m_matrix = D2D1::IdentityMatrix();
  // Start of the current figure. It stays valid after a close, because the next segment may begin
  // a new figure from it.
  D2D1_POINT_2F m_start = {0, 0};
  // True between a move or close and the first segment after it; Begin clears it.
  bool m_pending = false;
  // True while a figure is begun and not yet ended. The sink takes segments only in that state,
  // and each begun figure must be ended before the sink is closed.
  bool m_open = false;
  // Even-odd filling applies unless the reader says otherwise.
  bool m_evenOdd = true;
  uint32_t m_figures = 0;
};

// Looks at the first letter alone: Round, Square and Triangle are told apart by it, and an absent,
// empty or other value gives a flat cap.
D2D1_CAP_STYLE CapOf(const char16_t* text) {
  switch (text && *text ? text[0] : 0) {
    case u'R':
      return D2D1_CAP_STYLE_ROUND;
    case u'S':
      return D2D1_CAP_STYLE_SQUARE;
    case u'T':
      return D2D1_CAP_STYLE_TRIANGLE;
    default:
      return D2D1_CAP_STYLE_FLAT;
  }
}

}  // namespace

// --- pens ---

TComPtr<ID2D1StrokeStyle> CreateXPSStrokeStyle(ID2D1Factory* factory, XML::Node* path, float& width) {
  const double thickness = Number(path, u"StrokeThickness", 1.0);
  // A width of -1 tells the caller that the thickness was negative or not a number; DrawPath then
  // drops the stroke and keeps the fill. Zero is a valid width and passes through.
  width = Finite(thickness) && thickness >= 0 ? static_cast<float>(std::min(thickness, 1e6)) : -1.0f;
  D2D1_STROKE_STYLE_PROPERTIES properties{};
  properties.startCap = CapOf(path->GetAttribute(u"StrokeStartLineCap"));
  properties.endCap = CapOf(path->GetAttribute(u"StrokeEndLineCap"));
  properties.dashCap = CapOf(path->GetAttribute(u"StrokeDashCap"));
  const char16_t* join = path->GetAttribute(u"StrokeLineJoin");
  properties.lineJoin = join && join[0] == u'B'   ? D2D1_LINE_JOIN_BEVEL
                        : join && join[0] == u'R' ? D2D1_LINE_JOIN_ROUND
                                                  : D2D1_LINE_JOIN_MITER_OR_BEVEL;
  const double miter = Number(path, u"StrokeMiterLimit", 10.0);
  // Direct2D takes no miter limit below 1, so smaller values are raised to it; a value that is not
  // finite falls back to 10.
  properties.miterLimit = Finite(miter) ? static_cast<float>(std::clamp(miter, 1.0, 1e6)) : 10.0f;
  const double offset = Number(path, u"StrokeDashOffset", 0.0);
  properties.dashOffset = Finite(offset) ? static_cast<float>(std::clamp(offset, -1e6, 1e6)) : 0.0f;
  std::vector<float> dashes;
  if (const char16_t* text = path->GetAttribute(u"StrokeDashArray")) {
    dashes.resize(4);
    uint32_t n = 0;
    // A full buffer may mean that more numbers follow, so it is doubled and the text read again
    // from the start. A list of 10 dashes is read with room for 4, then 8, then 16, where the
    // count of 10 ends the loop. At 4096 entries the growth stops and the remainder of the list is
    // ignored.
    for (;;) {
      n = XPS::ParseNumberList(text, dashes.data(), static_cast<uint32_t>(dashes.size()));
      if (n < dashes.size() || dashes.size() >= 4096) break;
      dashes.resize(dashes.size() * 2);
    }
    dashes.resize(n);
    double total = 0;
    for (float& d : dashes) {
      // A bad entry becomes zero and keeps its place. Removing it would shift the entries after it
      // and swap dashes with gaps.
      if (!Finite(d) || d < 0) d = 0;
      total += d;
    }
    // Dashes of no length at all draw as a solid line.
    if (!(total > 0)) dashes.clear();
  }
  properties.dashStyle = dashes.empty() ? D2D1_DASH_STYLE_SOLID : D2D1_DASH_STYLE_CUSTOM;
  // A null style is an acceptable result: Direct2D then draws a plain solid stroke, so a failure
  // here loses caps and dashes but not the line.
  TComPtr<ID2D1StrokeStyle> style;
  if (FAILED(factory->CreateStrokeStyle(properties, dashes.empty() ? nullptr : dashes.data(),
                                        static_cast<uint32_t>(dashes.size()),
                                        style.ReleaseAndGetAddressOf())))
    style.Reset();
  return style;
}

// --- brushes ---

bool XPSBrushBuilder::ParseColor(const char16_t* text, D2D1_COLOR_F& colour) {
  // Cleared before anything can fail. FromColorText and Gradient ignore the returned flag and rely
  // on transparent black being left here when the text can't be read.
  colour = {0, 0, 0, 0};
  XPS::MarkupColor parsed;
  if (!XPS::ParseColor(&m_renderer->GetScope(), text, parsed)) return false;
  const auto unit = [](double v) { return static_cast<float>(Finite(v) ? std::clamp(v, 0.0, 1.0) : 0.0); };
  if (!parsed.profile.empty()) {
    // A ContextColor: its components through the profile's transform into sRGB.
    XPS::CResources* source = m_renderer->GetPartSource();
    // No part source, or a profile without a transformer, fails the colour as a whole; its
    // components are not tried as sRGB instead.
    XPS::CColorTansformer* transformer =
        source ? source->GetColorTransformer(parsed.profile.c_str()) : nullptr;
    float components[ColorRecord::kMaxComponents];
    for (int i = 0; i < parsed.color.count; ++i) components[i] = parsed.color.GetFloat(i);
    double rgb[3];
    if (!transformer || !transformer->Transform(components, parsed.color.count, rgb)) return false;
    colour = {unit(rgb[0]), unit(rgb[1]), unit(rgb[2]), unit(parsed.alpha)};
    return true;
  }
  // Without a profile just three components are accepted, taken as red, green and blue.
  if (parsed.color.count != 3) return false;
  colour = {unit(parsed.color.GetFloat(0)), unit(parsed.color.GetFloat(1)), unit(parsed.color.GetFloat(2)),
            unit(parsed.alpha)};
  return true;
}

// Unreadable text still gives a brush, a fully transparent one. A null result means that Direct2D
// could not create the brush.
TComPtr<ID2D1Brush> XPSBrushBuilder::FromColorText(const char16_t* text) {
  D2D1_COLOR_F colour;
  ParseColor(text, colour);
  TComPtr<ID2D1Brush> result;
  TComPtr<ID2D1SolidColorBrush> brush;
  if (SUCCEEDED(m_renderer->GetDeviceContext()->CreateSolidColorBrush(colour, nullptr,
                                                                      brush.ReleaseAndGetAddressOf())))
    result = brush;
  return result;
}

TComPtr<ID2D1Brush> XPSBrushBuilder::Build(XML::Node* element, const char16_t* property, float opacity,
                                           bool isPropertyElement, bool elementOpacity) {
  // Both describe the brush built last, so they are reset first. The folder is filled in when a
  // resource is found and resolves relative names in it; the flag tells DrawPath, through
  // BuiltBitmap, that the paint is a bitmap.
  m_baseFolder.clear();
  m_bitmap = false;
  TComPtr<ID2D1Brush> brush;
  if (!element) return brush;
  // The attribute wins over a property element. It holds either a resource reference or a colour;
  // a reference that is not found leaves the brush null and does not fall back to the property
  // element.
  if (const char16_t* text = element->GetAttribute(property)) {
    WString key;
    if (XPS::ParseStaticResource(text, key)) {
      if (XML::Node* resource = m_renderer->GetScope().FindResource(key.c_str(), &m_baseFolder))
        brush = FromElement(resource);
    } else {
      brush = FromColorText(text);
    }
  } else {
    // For a property element the node itself holds the brush; otherwise the matching child element
    // is looked up. In both cases the first child element is taken as the brush.
    XML::Node* holder = isPropertyElement ? element : XPS::FindPropertyElement(element, property, 0);
    if (XML::Node* first = holder ? XML::XmlFirstChildElement(holder) : nullptr) brush = FromElement(first);
  }
  if (brush) {
    double own = elementOpacity ? Number(element, u"Opacity", 1.0) : 1.0;
    if (!Finite(own)) own = 1;
    // Opacities multiply: a brush at 0.5 on an element at 0.5 within a group at 0.5 paints at
    // 0.125. The brush was made for this call, so changing its opacity can't affect another
    // element that refers to the same resource.
    const double total = brush->GetOpacity() * std::clamp(own, 0.0, 1.0) * opacity;
    brush->SetOpacity(static_cast<float>(std::clamp(total, 0.0, 1.0)));
  }
  return brush;
}

TComPtr<ID2D1Brush> XPSBrushBuilder::FromElement(XML::Node* brush) {
  TComPtr<ID2D1Brush> result;
  const char16_t* name = brush && brush->GetType() == XML::XmlElement ? brush->GetName() : nullptr;
  if (!name) return result;
  // The first letter is enough to tell the five kinds apart: solid colour, linear gradient, radial
  // gradient, visual and image. Any other element gives no brush.
  switch (name[0]) {
    case u'S': {
      result = FromColorText(brush->GetAttribute(u"Color"));
      // The solid brush is made from its colour alone, so its opacity is set afterwards; the other
      // kinds read theirs while they are built.
      if (result && brush->GetAttribute(u"Opacity")) {
        const double opacity = Number(brush, u"Opacity", 1.0);
        result->SetOpacity(static_cast<float>(Finite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0));
      }
      break;
    }
    case u'L':
      result = Gradient(brush, false);
      break;
    case u'R':
      result = Gradient(brush, true);
      break;
    case u'V':
      result = VisualBrush(brush);
      break;
    case u'I':
      result = ImageBrush(brush);
      break;
    default:
      break;
  }
  return result;
}

TComPtr<ID2D1Brush> XPSBrushBuilder::Gradient(XML::Node* brush, bool radial) {
  TComPtr<ID2D1Brush> result;
  ID2D1DeviceContext* target = m_renderer->GetDeviceContext();
  struct Stop {
    float offset;
    D2D1_COLOR_F colour;
  };
  std::vector<Stop> stops;
  XML::Node* holder = XPS::FindPropertyElement(brush, u"GradientStops", 0);
  for (XML::Node* stop = holder ? holder->GetFirstChild() : nullptr; stop; stop = stop->GetNextSibling()) {
    if (stop->GetType() != XML::XmlElement) continue;
    Stop s{};
    // A stop whose colour can't be read stays in the list as transparent black, so the number and
    // the offsets of the stops don't change.
    ParseColor(stop->GetAttribute(u"Color"), s.colour);
    const double offset = Number(stop, u"Offset", 0.0);
    s.offset = static_cast<float>(Finite(offset) ? offset : 0.0);
    stops.push_back(s);
    // Bounds the work for markup with very many stops; those after the first 4096 are ignored.
    if (stops.size() >= 4096) break;
  }
  if (stops.empty()) return result;
  // The sort must be stable: two stops at the same offset make a hard edge, and their order in the
  // markup decides which colour lies on which side.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const Stop& a, const Stop& b) { return a.offset < b.offset; });

  double opacity = Number(brush, u"Opacity", 1.0);
  if (!Finite(opacity)) opacity = 1;
  D2D1_BRUSH_PROPERTIES properties = {static_cast<float>(std::clamp(opacity, 0.0, 1.0)),
                                      D2D1::IdentityMatrix()};
  tq_matrix transform;
  if (XPS::ReadTransformProperty(&m_renderer->GetScope(), brush, transform, u"Transform")) {
    properties.transform = MatrixToD2D(transform);
    if (!FiniteMatrix(properties.transform)) return result;
  }
  const char16_t* spread = brush->GetAttribute(u"SpreadMethod");
  const std::u16string_view spreadText(spread ? spread : u"");
  const int spreadMode = spreadText == u"Reflect" ? 1 : spreadText == u"Repeat" ? 2 : 0;
  const char16_t* interpolation = brush->GetAttribute(u"ColorInterpolationMode");
  // The sRGB mode, also used when the attribute is absent, interpolates the colour values as they
  // are; any other value selects interpolation in linear light.
  const D2D1_GAMMA gamma = !interpolation || std::u16string_view(interpolation) == u"SRgbLinearInterpolation"
                               ? D2D1_GAMMA_2_2
                               : D2D1_GAMMA_1_0;

  D2D1_POINT_2F start{}, end{}, centre{}, origin{};
  double rx = 0, ry = 0;
  bool degenerate = false;
  if (radial) {
    centre = PointAttribute(brush, u"Center");
    origin = brush->GetAttribute(u"GradientOrigin") ? PointAttribute(brush, u"GradientOrigin") : centre;
    rx = Number(brush, u"RadiusX", 0.0);
    ry = Number(brush, u"RadiusY", 0.0);
    // A negative or non-finite radius gives no brush at all, whereas a radius of zero counts as
    // degenerate and paints the last colour.
    if (!Finite(rx) || !Finite(ry) || rx < 0 || ry < 0) return result;
    degenerate = !(rx > 1e-9) || !(ry > 1e-9);
  } else {
    start = PointAttribute(brush, u"StartPoint");
    end = PointAttribute(brush, u"EndPoint");
    degenerate = !(std::hypot(double(end.x) - start.x, double(end.y) - start.y) > 1e-9);
  }
  if (degenerate) {
    // Nothing to spread over: the whole area takes the colour past the last stop.
    TComPtr<ID2D1SolidColorBrush> solid;
    if (SUCCEEDED(
            target->CreateSolidColorBrush(stops.back().colour, &properties, solid.ReleaseAndGetAddressOf())))
      result = solid;
    return result;
  }

  // Repeat and Reflect are laid out as stops of a padded gradient over the periods the target
  // can show, at most kMaxGradientPeriods of them; past those the gradient pads.
  int64_t first = 0, last = 1;
  if (spreadMode != 0) {
    D2D1_MATRIX_3X2_F device;
    target->GetTransform(&device);
    // Brush space to target space, inverted below, so that the target's corners can be expressed
    // in the coordinates of the gradient.
    D2D1_MATRIX_3X2_F back = Multiply(properties.transform, device);
    const D2D1_SIZE_F size = target->GetSize();
    if (InvertMatrix(back)) {
      const D2D1_POINT_2F corners[4] = {Map(back, 0, 0), Map(back, size.width, 0), Map(back, 0, size.height),
                                        Map(back, size.width, size.height)};
      double lo = 0, hi = 1;
      for (const D2D1_POINT_2F& p : corners) {
        double t;
        // Here t counts periods: for a linear gradient it is 0 at the start point and 1 at the end
        // point, and for a radial one it is the distance from the centre in radii, plus the
        // origin's own offset from the centre.
        if (radial) {
          t = std::hypot((p.x - centre.x) / rx, (p.y - centre.y) / ry) +
              std::hypot((origin.x - centre.x) / rx, (origin.y - centre.y) / ry);
        } else {
          const double vx = end.x - start.x, vy = end.y - start.y;
          t = ((p.x - start.x) * vx + (p.y - start.y) * vy) / (vx * vx + vy * vy);
        }
        // The range starts as 0 to 1 and is only ever widened, so the markup's own period is part
        // of it even if the whole target lies elsewhere.
        if (Finite(t)) lo = std::min(lo, t), hi = std::max(hi, t);
      }
      const double cap = kMaxGradientPeriods;
      // Held to the cap before the conversion, since a huge double doesn't fit into an integer.
      // For a line from x 0 to 100 seen from -50 to 250, t runs from -0.5 to 2.5, which gives the
      // periods from -1 up to 3.
      first = radial ? 0 : static_cast<int64_t>(std::floor(std::max(lo, -cap)));
      last = static_cast<int64_t>(std::ceil(std::min(hi, cap)));
      // Limits the stops laid out to 65536 in all: a gradient of 100 stops gets at most 655
      // periods. At least one period is kept.
      const uint64_t budget = std::max<uint64_t>(1, 65536 / stops.size());
      const uint64_t periods =
          std::min<uint64_t>({static_cast<uint64_t>(last - first), kMaxGradientPeriods, budget});
      if (static_cast<uint64_t>(last - first) > periods) {
        // Keep the periods around the markup's own one.
        first = std::max<int64_t>(first, -static_cast<int64_t>(periods / 2));
        last = first + static_cast<int64_t>(periods);
      }
    }
  }
  const double span = static_cast<double>(last - first);
  std::vector<D2D1_GRADIENT_STOP> laid;
  laid.reserve(stops.size() * static_cast<size_t>(span));
  for (int64_t k = first; k < last; ++k) {
    // Odd periods run backwards when reflecting. The bit test also holds for negative numbers, so
    // period -1 is mirrored like period 1.
    const bool mirrored = spreadMode == 1 && (k & 1);
    for (size_t i = 0; i < stops.size(); ++i) {
      // A mirrored period takes its stops from last to first, so that the offsets, reversed as
      // well, still rise through the list.
      const Stop& s = mirrored ? stops[stops.size() - 1 - i] : stops[i];
      const double o = std::clamp(static_cast<double>(s.offset), 0.0, 1.0);
      // Moves the offset into the whole range. With periods -1 to 3, an offset of 0.25 in period 1
      // becomes (1 + 1 + 0.25) / 4 = 0.5625 when repeated, and (1 + 1 + 0.75) / 4 = 0.6875 when
      // mirrored.
      laid.push_back({static_cast<float>((k - first + (mirrored ? 1 - o : o)) / span), s.colour});
    }
  }
  // A plain padded gradient takes its offsets as the markup gives them, including those outside 0
  // to 1, which the loop above has clamped.
  if (spreadMode == 0) {
    laid.clear();
    for (const Stop& s : stops) laid.push_back({s.offset, s.colour});
  }
  TComPtr<ID2D1GradientStopCollection> collection;
  if (FAILED(target->CreateGradientStopCollection(laid.data(), static_cast<uint32_t>(laid.size()), gamma,
                                                  D2D1_EXTEND_MODE_CLAMP,
                                                  collection.ReleaseAndGetAddressOf())))
    return result;
  if (radial) {
    const float scale = static_cast<float>(span);
    // The radii grow with the number of periods to match the compressed offsets. With the origin
    // at the centre, a radius of 10 over three periods becomes 30, and the first period ends at
    // offset 1/3, again at radius 10.
    D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES geometry = {centre,
                                                      {origin.x - centre.x, origin.y - centre.y},
                                                      static_cast<float>(rx) * scale,
                                                      static_cast<float>(ry) * scale};
    TComPtr<ID2D1RadialGradientBrush> gradient;
    if (SUCCEEDED(target->CreateRadialGradientBrush(geometry, &properties, collection.Get(),
                                                    gradient.ReleaseAndGetAddressOf())))
      result = gradient;
  } else {
    const double vx = end.x - start.x, vy = end.y - start.y;
    // The line is stretched from the start of the first period to the end of the last. For x 0 to
    // 100 and periods -1 to 3 it runs from -100 to 300, so each period is still 100 long.
    D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES geometry = {
        {static_cast<float>(start.x + first * vx), static_cast<float>(start.y + first * vy)},
        {static_cast<float>(start.x + last * vx), static_cast<float>(start.y + last * vy)}};
    TComPtr<ID2D1LinearGradientBrush> gradient;
    if (SUCCEEDED(target->CreateLinearGradientBrush(geometry, &properties, collection.Get(),
                                                    gradient.ReleaseAndGetAddressOf())))
      result = gradient;
  }
  return result;
}

// Maps the viewbox onto the viewport and then applies the brush's own transform. A viewbox of 10
// by 10 at the origin and a viewport of 100 by 100 at (50, 20) give a scale of 10, so (5, 5) lands
// on (100, 70). False means that a matrix was not finite and the brush can't be drawn.
bool XPSBrushBuilder::ViewToUser(XML::Node* brush, const tq_rect& viewbox, const tq_rect& viewport,
                                 D2D1_MATRIX_3X2_F& matrix) {
  D2D1_MATRIX_3X2_F transform = D2D1::IdentityMatrix();
  tq_matrix markup;
  if (XPS::ReadTransformProperty(&m_renderer->GetScope(), brush, markup, u"Transform")) {
    transform = MatrixToD2D(markup);
    if (!FiniteMatrix(transform)) return false;
  }
  const double sx = viewport.width / viewbox.width, sy = viewport.height / viewbox.height;
  matrix = Multiply(
      {static_cast<float>(sx), 0, 0, static_cast<float>(sy), static_cast<float>(viewport.x - viewbox.x * sx),
       static_cast<float>(viewport.y - viewbox.y * sy)},
      transform);
  return FiniteMatrix(matrix);
}

TComPtr<ID2D1Brush> XPSBrushBuilder::TileBrush(XML::Node* brush, ID2D1Bitmap* bitmap,
                                               const D2D1_MATRIX_3X2_F& tileToUser, bool smooth) {
  TComPtr<ID2D1Brush> result;
  static constexpr D2D1_EXTEND_MODE kModes[5][2] = {{D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP},
                                                    {D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_WRAP},
                                                    {D2D1_EXTEND_MODE_MIRROR, D2D1_EXTEND_MODE_WRAP},
                                                    {D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_MIRROR},
                                                    {D2D1_EXTEND_MODE_MIRROR, D2D1_EXTEND_MODE_MIRROR}};
  // The tile mode is an index into the table: 0 shows the tile once, 1 repeats it, 2 mirrors it
  // across, 3 down and 4 both ways. The clamp keeps other values within the five rows.
  const int32_t mode = std::clamp(XPS::ReadTileMode(brush), 0, 4);
  const D2D1_BITMAP_BRUSH_PROPERTIES bitmapProperties = {
      kModes[mode][0], kModes[mode][1],
      smooth ? D2D1_BITMAP_INTERPOLATION_MODE_LINEAR : D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR};
  double opacity = Number(brush, u"Opacity", 1.0);
  if (!Finite(opacity)) opacity = 1;
  const D2D1_BRUSH_PROPERTIES properties = {static_cast<float>(std::clamp(opacity, 0.0, 1.0)), tileToUser};
  TComPtr<ID2D1BitmapBrush> bitmapBrush;
  if (SUCCEEDED(m_renderer->GetDeviceContext()->CreateBitmapBrush(bitmap, &bitmapProperties, &properties,
                                                                  bitmapBrush.ReleaseAndGetAddressOf()))) {
    result = bitmapBrush;
    // Set only once the bitmap brush exists, so a failed brush is not reported as a bitmap.
    m_bitmap = true;
  }
  return result;
}

TComPtr<ID2D1Brush> XPSBrushBuilder::ImageBrush(XML::Node* brush) {
  TComPtr<ID2D1Brush> result;
  XPS::CResources* source = m_renderer->GetPartSource();
  const char16_t* text = brush->GetAttribute(u"ImageSource");
  if (!source || !text) return result;
  const std::u16string_view uri = XPS::ImageSourceReference(text);
  AString name;
  const AString narrow = OPC::OpcNarrow(WString(uri).c_str());
  // An image named by a brush from a resource dictionary is relative to the folder of that
  // dictionary; for a brush in the page itself the folder is empty and the page's own name is the
  // base.
  const AString& base = m_baseFolder.empty() ? m_renderer->GetPartName() : m_baseFolder;
  if (!source->Resolve(base.c_str(), narrow.c_str(), name)) return result;
  XPS::CImage* image = source->GetImage(name.c_str());
  if (!image) return result;
  tq_rect viewbox, viewport;
  if (!ReadBox(brush, u"Viewbox", viewbox) || !ReadBox(brush, u"Viewport", viewport)) return result;
  D2D1_MATRIX_3X2_F viewToUser;
  if (!ViewToUser(brush, viewbox, viewport, viewToUser)) return result;

  ISmartPtr<IBitmapDataEx> bitmap = image->GetBitmap();
  if (!bitmap) return result;
  const uint32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
  double dpi = image->GetResolution();
  if (!Finite(dpi) || dpi <= 0) dpi = XPS::CImage::kDefaultResolution;
  // The pixels under the viewbox, within the image.
  const double scale = dpi / 96.0;
  // The viewbox counts 96 units to the inch, the image its own pixels. At 120 dpi the scale is
  // 1.25, so a viewbox from 10 to 30 covers 12.5 to 37.5 and takes the pixels 12 to 38: rounding
  // outward keeps the pixels that are covered in part.
  const double left = std::clamp(std::floor(viewbox.x * scale), 0.0, double(width));
  const double top = std::clamp(std::floor(viewbox.y * scale), 0.0, double(height));
  const double right = std::clamp(std::ceil((viewbox.x + viewbox.width) * scale), 0.0, double(width));
  const double bottom = std::clamp(std::ceil((viewbox.y + viewbox.height) * scale), 0.0, double(height));
  // A viewbox wholly outside the image leaves no pixels and so no brush.
  if (!(right > left) || !(bottom > top)) return result;
  const uint32_t x0 = uint32_t(left), y0 = uint32_t(top);
  const uint32_t e = uint32_t(right - left), f = uint32_t(bottom - top);
  std::vector<uint8_t> taken(size_t(e) * f * 4);
  bitmap->ReadBGRA(x0, y0, e, f, taken.data(), nullptr);
  // The pixels needed are copied, so this reference to the image's bitmap is given up before the
  // buffers for resizing are allocated.
  bitmap = nullptr;
  // Tile pixels to the viewbox: the pixels taken cover (left, top) to (right, bottom) / scale.
  const auto tileToView = [&](uint32_t columns, uint32_t rows, uint32_t border) {
    // Built from the whole pixels taken, not from the viewbox, so rounding outward doesn't shift
    // the image. The 26 pixels from 12 at scale 1.25, reduced to 13 columns, are 1.6 units each;
    // with a border of 1 the tile begins at 9.6 - 1.6 = 8.
    const double sx = (right - left) / scale / columns, sy = (bottom - top) / scale / rows;
    return D2D1_MATRIX_3X2_F{
        float(sx), 0, 0, float(sy), float(left / scale - border * sx), float(top / scale - border * sy)};
  };
  // Reduced (or enlarged) to the size it shows on the device, when that is worth it.
  uint32_t columns = e, rows = f;
  bool rotated = false;
  if (ChooseImageSize(Multiply(tileToView(e, f, 0), viewToUser), e, f, columns, rows, rotated)) {
    std::vector<uint8_t> resized(size_t(columns) * rows * 4);
    CResizeEngine resampler(m_renderer->GetSettings().filterKind);
    resampler.Resize(false, taken.data(), e, f, resized.data(), columns, rows, 32);
    taken.swap(resized);
  }
  // An upright tile resampled to its device size matches the device pixels closely, so smoothing
  // would only blur it. Tiles that are turned or kept at their own size still need it.
  const bool smooth = m_renderer->GetSettings().filterKind != 1 && (rotated || (columns == e && rows == f));
  // A tile shown once gets a clear border, so that its edges do not smear over the area.
  const uint32_t border = XPS::ReadTileMode(brush) == 0 ? 1 : 0;
  const uint32_t w = columns + 2 * border, h = rows + 2 * border;
  std::vector<uint8_t> pixels(size_t(w) * h * 4, 0);
  // Copies row by row into the middle of the larger tile. The border keeps its zeros, which are
  // transparent in premultiplied BGRA.
  for (uint32_t y = 0; y < rows; ++y)
    std::copy(taken.begin() + size_t(y) * columns * 4, taken.begin() + size_t(y + 1) * columns * 4,
              pixels.begin() + (size_t(y + border) * w + border) * 4);
  const D2D1_BITMAP_PROPERTIES properties = {
      {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96};
  TComPtr<ID2D1Bitmap> tile;
  // Made at 96 dpi, so one bitmap unit is one pixel and the tile matrix can count in pixels.
  if (FAILED(m_renderer->GetDeviceContext()->CreateBitmap({w, h}, pixels.data(), w * 4, properties,
                                                          tile.ReleaseAndGetAddressOf())))
    return result;
  return TileBrush(brush, tile.Get(), Multiply(tileToView(columns, rows, border), viewToUser), smooth);
}

// Decides whether an image is resampled to its size on the device and gives that size in columns
// and rows. The caller presets them to the source size, which stays in force when this returns
// false; the rotated flag may be set even then.
bool XPSBrushBuilder::ChooseImageSize(const D2D1_MATRIX_3X2_F& pixelToUser, uint32_t width, uint32_t height,
                                      uint32_t& columns, uint32_t& rows, bool& rotated) {
  const RenderSettings& settings = m_renderer->GetSettings();
  if (settings.filterKind == 1) return false;
  ID2D1DeviceContext* target = m_renderer->GetDeviceContext();
  D2D1_MATRIX_3X2_F device;
  target->GetTransform(&device);
  const D2D1_MATRIX_3X2_F c = Multiply(pixelToUser, device);
  // Only oblique angles count as rotated. After a quarter turn the first entry is close to zero,
  // the pixel edges are still parallel to the axes, and the flag stays false.
  rotated = std::fabs(c._11) >= 0.001 && std::fabs(c._12) >= 0.001;
  float dpiX = 96, dpiY = 96;
  target->GetDpi(&dpiX, &dpiY);
  const double fx = dpiX / 96.0 * std::hypot(c._11, c._12), fy = dpiX / 96.0 * std::hypot(c._21, c._22);
  const uint64_t budget =
      std::max<uint64_t>(0x40000, uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 2048);
  // Refuses results of more than eight times the budget. The budget is at least 262144 pixels, so
  // up to 2097152 are allowed in any case. The negated test also refuses a size that is NaN.
  if (!(double(width) * fx * fy * height + 0.5 <= 8.0 * double(budget))) return false;
  const bool print = (m_renderer->GetFlags() & XPSRenderFlagPrint) != 0;
  // Within one percent of the original size, or below a hundredth of it, resampling is skipped.
  // When printing, images are reduced but not enlarged.
  const auto worth = [&](double f) { return (f > 0.01 && f < 0.99) || (!print && f > 1.01); };
  // Both directions must qualify: an image that is reduced across but keeps its height is left as
  // it is.
  if (!worth(fx) || !worth(fy)) return false;
  // Rounded to the nearest pixel and never below one, so a very thin image doesn't vanish.
  columns = std::max<uint32_t>(1, uint32_t(width * fx + 0.5));
  rows = std::max<uint32_t>(1, uint32_t(height * fy + 0.5));
  return columns != width || rows != height;
}

TComPtr<ID2D1Brush> XPSBrushBuilder::VisualBrush(XML::Node* brush) {
  TComPtr<ID2D1Brush> result;
  XML::Node* visual = nullptr;
  bool single = false;
  if (XML::Node* holder = XPS::FindPropertyElement(brush, u"Visual", 0)) {
    visual = holder;
  } else if (const char16_t* text = brush->GetAttribute(u"Visual")) {
    WString key;
    if (XPS::ParseStaticResource(text, key)) visual = m_renderer->GetScope().FindResource(key.c_str());
    // Marks a visual found by its key, where the node is the visual itself; in the other case the
    // node is the property element around it. The nested renderer is told which one it gets.
    single = true;
  }
  if (!visual) return result;
  tq_rect viewbox, viewport;
  // A box that is missing, not finite, negative or empty draws nothing.
  if (!ReadBox(brush, u"Viewbox", viewbox) || !ReadBox(brush, u"Viewport", viewport)) return result;
  D2D1_MATRIX_3X2_F viewToUser;
  if (!ViewToUser(brush, viewbox, viewport, viewToUser)) return result;
  CContentInUse* inUse = m_renderer->GetVisualsInUse();
  // A visual that shows itself, directly or through others, draws nothing the second time.
  CContentInUseScope scope(inUse, visual);
  if (!scope.Entered() || inUse->GetDepth() > CD2DRendererXPS::kMaxVisualNesting) return result;

  ID2D1DeviceContext* target = m_renderer->GetDeviceContext();
  D2D1_MATRIX_3X2_F device;
  target->GetTransform(&device);
  const D2D1_MATRIX_3X2_F toDevice = Multiply(viewToUser, device);
  if (!FiniteMatrix(toDevice)) return result;
  float dpiX = 96, dpiY = 96;
  target->GetDpi(&dpiX, &dpiY);
  // The tile at the size it shows on the device, held to the target's own size.
  const D2D1_SIZE_U page = target->GetPixelSize();
  const auto pixels = [&](double dx, double dy, uint32_t limit) {
    const double length =
        std::hypot(toDevice._11 * dx + toDevice._21 * dy, toDevice._12 * dx + toDevice._22 * dy) * dpiX /
        96.0;
    // Each side has at least one pixel, also for a length that is not finite, and at most the
    // limit passed in. A tile larger than the target is therefore drawn coarser and stretched, not
    // refused.
    const double clamped = std::clamp(Finite(length) ? std::round(length) : 1.0, 1.0,
                                      static_cast<double>(std::max<uint32_t>(1, limit)));
    return static_cast<uint32_t>(clamped);
  };
  const uint32_t maxSide = std::min<uint32_t>(target->GetMaximumBitmapSize(), 16384);
  uint32_t w = pixels(viewbox.width, 0, std::min(page.width, maxSide));
  uint32_t h = pixels(0, viewbox.height, std::min(page.height, maxSide));
  const uint64_t limit = Filters::GetPixelLimit();
  // The product is formed in 64 bits, so it can't overflow before the comparison. A limit of 0
  // means that there is none.
  if (limit && uint64_t{w} * h > limit) return result;
  // Visuals that show others, each several times, multiply: the page's tiles share one budget.
  if (!inUse->Spend(uint64_t{w} * h)) return result;
  // A tile shown once gets a clear border, so that its edges do not smear over the area.
  const uint32_t border = XPS::ReadTileMode(brush) == 0 ? 1 : 0;
  ISmartPtr<CD2DBitmapContext> offscreen =
      CreateOffscreenContext(target, w + 2 * border, h + 2 * border, 96, 96);
  TComPtr<ID2D1DeviceContext> tileContext;
  AsD2DDeviceContext(tileContext, offscreen->GetD2DTarget());
  if (!tileContext) return result;
  RenderSettings settings = m_renderer->GetSettings();
  if (settings.textAntialias == 1 || settings.textAntialias == 3) settings.textAntialias = 2;
  // Takes the viewbox to tile pixels inside the border, the reverse of the matrix built after
  // drawing. A viewbox 10 wide from x 5, on 20 pixels with a border of 1, has a scale of 2 and an
  // offset of -9, so x 5 lands on pixel 1.
  const tq_matrix placement(w / viewbox.width, 0, 0, h / viewbox.height,
                            border - viewbox.x * w / viewbox.width, border - viewbox.y * h / viewbox.height);
  tileContext->BeginDraw();
  try {
    // Clears to transparent, so that parts the visual doesn't paint let the page show through.
    tileContext->Clear(nullptr);
    // A visual from a dictionary part names its fonts and images relative to that part's folder.
    const AString& base = m_baseFolder.empty() ? m_renderer->GetPartName() : m_baseFolder;
    CD2DRendererXPS nested(tileContext.Get(), visual, m_renderer->GetPartSource(), settings, base.c_str(),
                           nullptr, single);
    // The visual may refer to resources defined around the brush, so the nested renderer takes
    // over the current scopes. This and the shared record of visuals have to be in place before
    // Begin and the drawing loop.
    nested.ReplaceScopes(m_renderer->GetScope());
    nested.SetVisualsInUse(inUse);
    nested.Begin(0, &placement, nullptr, m_renderer->GetFlags());
    // Each call does one step of the drawing, and the loop ends when nothing is left; the loop
    // body has no work of its own.
    while (nested.Next()) {
    }
  } catch (...) {
    // BeginDraw needs its EndDraw on the failing path too; the exception then goes on to the
    // caller.
    tileContext->EndDraw();
    throw;
  }
  // Drawing has to be ended before the pixels are read, because Direct2D may hold commands back
  // until then.
  tileContext->EndDraw();
  TComPtr<ID2D1Bitmap> bitmap = BitmapFromWicBitmap(target, offscreen->GetWICBitmap(), 1, 1);
  if (!bitmap) return result;
  // Tile pixels to user space: through the viewbox (the border lies outside it).
  const D2D1_MATRIX_3X2_F tileToView = {static_cast<float>(viewbox.width / w),
                                        0,
                                        0,
                                        static_cast<float>(viewbox.height / h),
                                        static_cast<float>(viewbox.x - border * viewbox.width / w),
                                        static_cast<float>(viewbox.y - border * viewbox.height / h)};
  // Drawn at its device size, the tile needs no smoothing.
  return TileBrush(brush, bitmap.Get(), Multiply(tileToView, viewToUser), false);
}

// --- geometry, clips and masks ---

XPSElementDrawer::~XPSElementDrawer() { Clean(); }

// Pops in reverse order of pushing, as Direct2D requires of nested clips and layers. The list is
// emptied, so the destructor pops nothing a second time after an explicit call.
void XPSElementDrawer::Clean() {
  ID2D1DeviceContext* target = m_renderer->GetDeviceContext();
  for (auto it = m_pushed.rbegin(); it != m_pushed.rend(); ++it) it->Pop(target);
  m_pushed.clear();
}

TComPtr<ID2D1Geometry> XPSElementDrawer::BuildGeometry(XML::Node* element, const char16_t* property,
                                                       int32_t mode, bool isPropertyElement,
                                                       bool* rectangle) {
  // The reader streams the figures into this sink, and Finish turns them into one geometry. The
  // smart pointer adopts the first reference of the new object.
  ISmartPtr<GeometrySink> sink =
      ISmartPtr<GeometrySink>::Adopt(new GeometrySink(m_renderer->GetD2DFactory()));
  XPS::GeometryReader reader(&m_renderer->GetScope(), sink.Get());
  const tq_matrix identity;
  if (isPropertyElement && !element->GetAttribute(property)) {
    // The property element itself (Canvas.Clip) holds the PathGeometry.
    XML::Node* parent = element->GetParent();
    if (!parent) return {};
    reader.ReadGeometry(parent, identity, property, mode);
  } else {
    reader.ReadGeometry(element, identity, property, mode);
  }
  // Set only after a geometry was read; the early return above leaves the caller's value alone, so
  // callers preset it to false.
  if (rectangle) *rectangle = reader.IsRectangle();
  return sink->Finish(m_renderer->GetD2DFactory());
}

// With record set, the clip goes to the state's list and outlasts this drawer, so the owner of the
// state has to pop it. Without it the clip belongs to the drawer and Clean removes it.
void XPSElementDrawer::ApplyClip(XML::Node* element, XPSRenderState& state, bool record) {
  if (!record && !XPS::HasClip(element)) return;
  ID2D1DeviceContext* target = m_renderer->GetDeviceContext();
  bool rectangle = false;
  TComPtr<ID2D1Geometry> geometry = BuildGeometry(element, u"Clip", 1, record, &rectangle);
  if (!geometry) {
    // A clip whose geometry is empty shows nothing.
    if (!XPS::HasClip(record && !element->GetAttribute(u"Clip") ? element->GetParent() : element)) return;
    // An empty rectangle is pushed in place of the missing geometry. Returning without a clip
    // would show the content in full, the opposite of what an empty clip means.
    TComPtr<ID2D1RectangleGeometry> empty;
    m_renderer->GetD2DFactory()->CreateRectangleGeometry({0, 0, 0, 0}, empty.ReleaseAndGetAddressOf());
    geometry = empty;
    if (!geometry) return;
    rectangle = false;
  }
  D2D1_MATRIX_3X2_F transform;
  target->GetTransform(&transform);
  ClipEntry entry;
  if (rectangle) {
    // The bounds are taken without a transform, in the element's own space; the current transform
    // is handed over separately with the entry.
    D2D1_RECT_F bounds;
    geometry->GetBounds(nullptr, &bounds);
    entry = ClipEntry::FromRect(bounds, transform);
  } else {
    entry = ClipEntry::FromGeometry(geometry.Get(), transform);
  }
  entry.Push(target);
  if (record)
    state.clips.push_back(entry);
  else
    m_pushed.push_back(entry);
}

void XPSElementDrawer::ApplyOpacityMask(XML::Node* element, XPSRenderState& state, bool record) {
  ID2D1DeviceContext* target = m_renderer->GetDeviceContext();
  XPSBrushBuilder builder(m_renderer);
  XML::Node* owner = element;
  bool propertyElement = false;
  if (record && !element->GetAttribute(u"OpacityMask")) {
    // Canvas.OpacityMask: its first child is the brush.
    propertyElement = true;
  }
  // The mask gets full opacity and ignores the element's Opacity attribute, because the fill and
  // stroke brushes already carry both and they would otherwise count twice.
  TComPtr<ID2D1Brush> brush = builder.Build(owner, u"OpacityMask", 1.0f, propertyElement, false);
  if (!brush) return;
  D2D1_MATRIX_3X2_F transform;
  target->GetTransform(&transform);
  ClipEntry entry = ClipEntry::FromOpacityBrush(brush.Get(), transform);
  entry.Push(target);
  // Ownership is the same as for clips: recorded masks stay with the state, the others are popped
  // by Clean.
  if (record)
    state.clips.push_back(entry);
  else
    m_pushed.push_back(entry);
}

void XPSElementDrawer::DrawPath(XML::Node* path, XPSRenderState& state) {
  ID2D1DeviceContext* target = m_renderer->GetDeviceContext();
  TransformScope transformScope(target);
  tq_matrix matrix;
  if (XPS::ReadTransformProperty(&m_renderer->GetScope(), path, matrix, u"RenderTransform")) {
    const D2D1_MATRIX_3X2_F m = MatrixToD2D(matrix);
    if (!FiniteMatrix(m)) return;
    // Set before the brushes are built, since gradients, images and visuals read this transform to
    // find their size on the device. RenderTransform acts first, then the transform that was in
    // force.
    transformScope.Set(Multiply(m, transformScope.Saved()));
  }
  XPSBrushBuilder fillBuilder(m_renderer);
  TComPtr<ID2D1Brush> fill = fillBuilder.Build(path, u"Fill", state.opacity, false);
  XPSBrushBuilder strokeBuilder(m_renderer);
  TComPtr<ID2D1Brush> stroke = strokeBuilder.Build(path, u"Stroke", state.opacity, false);
  if (!fill && !stroke) return;

  bool rectangle = false;
  TComPtr<ID2D1Geometry> fillGeometry = fill ? BuildGeometry(path, u"Data", 4, false, &rectangle) : nullptr;
  // Fills under the page's text are left out, or outlined in their own brush.
  const uint32_t flags = m_renderer->GetFlags();
  bool meetsText = false;
  if (fillGeometry && (flags & (XPSRenderFlagHideTextBackground | XPSRenderFlagOutlineTextBackground))) {
    D2D1_RECT_F bounds;
    meetsText = SUCCEEDED(fillGeometry->GetBounds(nullptr, &bounds)) && m_renderer->MeetsTextRects(bounds);
  }
  // Fills painted with an image or a visual stay even under text; only colour and gradient fills
  // are left out.
  if (meetsText && !fillBuilder.BuiltBitmap() && (flags & XPSRenderFlagHideTextBackground))
    fillGeometry.Reset();
  // A path with a stroke of its own keeps it. The fill brush still exists after its geometry was
  // dropped, so it can draw the outline.
  if (meetsText && !stroke && (flags & XPSRenderFlagOutlineTextBackground)) stroke = fill;
  // The data is read a second time because fill and stroke ask the reader for different modes.
  TComPtr<ID2D1Geometry> strokeGeometry = stroke ? BuildGeometry(path, u"Data", 3, false, nullptr) : nullptr;
  if (!fillGeometry && !strokeGeometry) return;
  float width = 1;
  TComPtr<ID2D1StrokeStyle> style =
      stroke ? CreateXPSStrokeStyle(m_renderer->GetD2DFactory(), path, width) : nullptr;
  if (width < 0) strokeGeometry.Reset();

  // Paths wholly outside the visible device area are not drawn.
  D2D1_RECT_F visible;
  if (m_renderer->GetDeviceClip(visible)) {
    D2D1_MATRIX_3X2_F device;
    target->GetTransform(&device);
    float dpiX = 96, dpiY = 96;
    target->GetDpi(&dpiX, &dpiY);
    // Into pixels, the unit in which the visible area is compared below.
    const D2D1_MATRIX_3X2_F toPixels = Multiply(device, {dpiX / 96, 0, 0, dpiY / 96, 0, 0});
    const auto misses = [&](ID2D1Geometry* geometry, float strokeWidth) {
      D2D1_RECT_F bounds;
      // A stroke reaches beyond its path, so its widened bounds are tested; the plain bounds would
      // drop lines whose path lies just outside but whose edge is visible.
      const HRESULT hr = strokeWidth > 0
                             ? geometry->GetWidenedBounds(strokeWidth, style.Get(), &toPixels, 0.25f, &bounds)
                             : geometry->GetBounds(&toPixels, &bounds);
      // When the bounds can't be found, the path is drawn rather than risk losing it.
      if (FAILED(hr)) return false;
      return bounds.right < visible.left || bounds.left > visible.right || bounds.bottom < visible.top ||
             bounds.top > visible.bottom;
    };
    if (fillGeometry && misses(fillGeometry.Get(), 0)) fillGeometry.Reset();
    // Thin and zero-width strokes are tested as if one unit wide, which also makes sure that the
    // widened bounds are used.
    if (strokeGeometry && misses(strokeGeometry.Get(), std::max(width, 1.0f))) strokeGeometry.Reset();
    if (!fillGeometry && !strokeGeometry) return;
  }

  // Pushed only now, after the early returns, so a path that isn't drawn costs no clip or layer.
  // The clip goes on before the mask.
  ApplyClip(path, state, false);
  ApplyOpacityMask(path, state, false);
  if (fillGeometry) {
    // Image rectangles are filled without antialiasing: pictures cut into strips share edges, and
    // half-covered pixels on both sides would let the background through as a fine line.
    AntialiasScope aliased(target, D2D1_ANTIALIAS_MODE_ALIASED, fillBuilder.BuiltBitmap() && rectangle);
    target->FillGeometry(fillGeometry.Get(), fill.Get(), nullptr);
  }
  if (strokeGeometry) target->DrawGeometry(strokeGeometry.Get(), stroke.Get(), width, style.Get());
  // Empties the drawer before the transform is restored, and leaves it ready for the next path.
  Clean();
}

// --- glyphs ---

XPSGlyphs::XPSGlyphs(CD2DRendererXPS* renderer, XPS::CResources* source, const char* baseUri)
    : XPSGlyphsMeasure(source, baseUri), m_renderer(renderer) {}

void XPSGlyphs::Draw(XML::Node* glyphs, XPSRenderState& state) {
  ID2D1DeviceContext* target = m_renderer->GetDeviceContext();
  const char16_t* text = nullptr;
  size_t length = 0;
  // Reads the element's font and text into the members used below; without a font face nothing can
  // be drawn.
  if (!ReadElement(glyphs, nullptr, text, length) || !m_face) return;
  TransformScope transformScope(target);
  tq_matrix matrix;
  if (XPS::ReadTransformProperty(&m_renderer->GetScope(), glyphs, matrix, u"RenderTransform")) {
    const D2D1_MATRIX_3X2_F m = MatrixToD2D(matrix);
    if (!FiniteMatrix(m)) return;
    transformScope.Set(Multiply(m, transformScope.Saved()));
  }
  XPSBrushBuilder builder(m_renderer);
  TComPtr<ID2D1Brush> brush;
  // The text colour flag replaces the Fill of the markup, and with it the opacity that Build would
  // have applied.
  if (m_renderer->GetFlags() & XPSRenderFlagTextColor)
    brush = m_renderer->GetTextBrush();
  else
    brush = builder.Build(glyphs, u"Fill", state.opacity, false);
  if (!brush) return;

  // The text is mapped first; the entries of Indices are then parsed into the mappings from which
  // the run is built. The mappings are cleared because this object serves many elements, and
  // without Indices the list stays empty.
  MapText(text, length);
  m_mappings.clear();
  if (const char16_t* indices = glyphs->GetAttribute(u"Indices"); indices && *indices)
    ParseIndices(indices, std::u16string_view(indices).size(), m_mappings, m_emSize);
  const uint32_t count = BuildGlyphRun(m_mappings);
  if (count == 0) return;
  double originX = Number(glyphs, u"OriginX", 0.0), originY = Number(glyphs, u"OriginY", 0.0);
  if (!Finite(originX) || !Finite(originY)) return;

  // Declared after the transform scope and therefore destroyed before it, so each return below
  // pops the clip and the mask while the element's transform is still set.
  XPSElementDrawer drawer(m_renderer);
  drawer.ApplyClip(glyphs, state, false);
  drawer.ApplyOpacityMask(glyphs, state, false);
  const D2D1_POINT_2F origin = {static_cast<float>(originX), static_cast<float>(originY)};
  // In this mode DirectWrite's own glyph drawing is used, with its hinting and text antialiasing;
  // in the others the outlines are filled like a path.
  if (m_renderer->GetSettings().fontMode == 2) {
    const DWRITE_GLYPH_RUN run = {
        m_face.Get(),      m_emSize,         count,           m_glyphs.data(),
        m_advances.data(), m_offsets.data(), m_sideways != 0, static_cast<uint32_t>(m_bidiLevel)};
    target->DrawGlyphRun(origin, &run, brush.Get(), DWRITE_MEASURING_MODE_NATURAL);
    return;
  }
  ID2D1Factory* factory = m_renderer->GetD2DFactory();
  TComPtr<ID2D1PathGeometry> outline;
  TComPtr<ID2D1GeometrySink> sink;
  if (FAILED(factory->CreatePathGeometry(outline.ReleaseAndGetAddressOf())) ||
      FAILED(outline->Open(sink.ReleaseAndGetAddressOf())))
    return;
  // The outline is made around the origin (0, 0) and moved into place afterwards. An odd bidi
  // level means text from right to left.
  const HRESULT hr =
      m_face->GetGlyphRunOutline(m_emSize, m_glyphs.data(), m_advances.data(), m_offsets.data(), count,
                                 m_sideways != 0, (m_bidiLevel & 1) != 0, sink.Get());
  // Closed before the result is examined, since a path geometry can be used only once its sink is
  // closed.
  sink->Close();
  if (FAILED(hr)) return;
  const D2D1_MATRIX_3X2_F shift = D2D1::TranslationMatrix(origin.x, origin.y);
  TComPtr<ID2D1TransformedGeometry> placed;
  if (FAILED(factory->CreateTransformedGeometry(outline.Get(), &shift, placed.ReleaseAndGetAddressOf())))
    return;
  target->FillGeometry(placed.Get(), brush.Get(), nullptr);
}

}  // namespace TQ::Graphics
