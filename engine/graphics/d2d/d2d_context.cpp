/*
 * Draws shapes, text, bitmaps, controls and notes through a Direct2D render target, and builds the
 * page and annotation renderers that work on that target with the context's settings. Drawing goes
 * between BeginDraw and EndDraw, and a failed pass shows up in EndDraw as a status bit and a
 * dropped renderer. A typical shape call fetches the target, which throws when there is none,
 * makes a brush and any geometry or stroke style for that call alone, and draws under the target's
 * current transform. Clips and the transform stay on the target between calls, so whoever sets
 * them has to undo them.
 */
#include "engine/graphics/d2d/d2d_context.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/log.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_log.h"
#include "engine/graphics/d2d/path_helper.h"
#include "engine/graphics/d2d/text_drawer.h"
#include "engine/graphics/engine_path.h"
#include "engine/graphics/regions/region.h"
#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/graphics/renderers/d2d_path.h"
#include "engine/graphics/renderers/ink_drawing.h"
#include "engine/graphics/renderers/pdf/annot_renderer.h"
#include "engine/graphics/renderers/pdf/pdf_fonts.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/graphics/renderers/resampled_bitmap_drawer.h"
#include "engine/graphics/renderers/rich/rich_content_renderer.h"
#include "engine/graphics/renderers/xfa/xfa_renderer.h"
#include "engine/graphics/renderers/xps/xps_annot_renderer.h"
#include "engine/graphics/renderers/xps/xps_renderer.h"
#include "engine/graphics/text_style.h"
#include "engine/pdf/forms/xfa/xfa_layout.h"
#include "engine/viewer/dyn_notes.h"
#include "engine/viewer/viewer_config.h"
#include "engine/xps/annots.h"
#include "engine/xps/package.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/resources.h"

namespace TQ::Graphics {

namespace {

// Coordinates are kept in double and narrowed to Direct2D's float only here, after sums and
// transforms are done.
D2D1_POINT_2F Point(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }
D2D1_POINT_2F Point(const tq_point& p) { return Point(p.x, p.y); }

// Direct2D wants edges, not a size: x 10, y 20, width 30, height 40 becomes left 10, top 20, right
// 40, bottom 60. The sums are made in double before narrowing.
D2D1_RECT_F Rect(const tq_rect& r) {
  return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.x + r.width),
          static_cast<float>(r.y + r.height)};
}

// Restores the target's antialias mode when the drawing call is over.
class CAntialiasScope {
 public:
  // The old mode is read in the initializer list, before the body replaces it; read any later, the
  // new mode would be saved as the old one.
  CAntialiasScope(ID2D1RenderTarget* target, D2D1_ANTIALIAS_MODE mode)
      : m_target(target), m_saved(target->GetAntialiasMode()) {
    target->SetAntialiasMode(mode);
  }
  // Runs on early returns and exceptions too, which is why the fill branches of the drawing
  // methods can simply return.
  ~CAntialiasScope() { m_target->SetAntialiasMode(m_saved); }
  CAntialiasScope(const CAntialiasScope&) = delete;
  CAntialiasScope& operator=(const CAntialiasScope&) = delete;

 private:
  // A borrowed pointer without a reference of its own: the scope has to end before the target can
  // go.
  ID2D1RenderTarget* m_target;
  D2D1_ANTIALIAS_MODE m_saved;
};

// A path geometry of the factory filled by `build` through its sink; null when it cannot be made.
template <class Build>
TComPtr<ID2D1PathGeometry> NewPath(ID2D1Factory* factory, Build&& build) {
  // A path geometry can be used only after its sink is closed, and Close also reports errors from
  // the earlier sink calls. So `build` checks nothing itself, and a bad figure ends here as a null
  // path, for which callers test.
  TComPtr<ID2D1PathGeometry> path;
  if (FAILED(factory->CreatePathGeometry(path.ReleaseAndGetAddressOf())) || !path) return nullptr;
  TComPtr<ID2D1GeometrySink> sink;
  if (FAILED(path->Open(sink.ReleaseAndGetAddressOf())) || !sink) return nullptr;
  build(sink.Get());
  if (FAILED(sink->Close())) return nullptr;
  return path;
}

// The level is tested before any formatting, so a normal run pays only for the test. A null matrix
// or clip leaves out its line.
void LogStart(uint32_t flags, const tq_matrix* matrix, const tq_rect* clip) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(6)) return;
  char text[200];
  std::snprintf(text, sizeof text, "0x%X", flags);
  LogLine(log) << "TQ: StartRendering =" << text << "\n";
  if (matrix) {
    std::snprintf(text, sizeof text, "%g %g %g %g %g %g", matrix->a, matrix->b, matrix->c, matrix->d,
                  matrix->e, matrix->f);
    LogLine(log) << "TQ: + mx = (" << text << ")\n";
  }
  if (clip) {
    std::snprintf(text, sizeof text, "%g %g %g %g", clip->x, clip->y, clip->width, clip->height);
    LogLine(log) << "TQ: + rc = (" << text << ")\n";
  }
}

}  // namespace

// Only the factory is set here. Until a target is given, drawing calls throw through Target(),
// while geometry and stroke styles could already be made.
CD2DDrawingContextT<ID2DContext>::CD2DDrawingContextT(ID2D1Factory* factory) : m_factory(factory) {}

CD2DDrawingContextT<ID2DContext>::~CD2DDrawingContextT() = default;

// Gives a borrowed pointer that is never null, since a missing target throws E_POINTER. Drawing
// methods mostly call it first, so that they fail before making any resource.
ID2D1RenderTarget* CD2DDrawingContextT<ID2DContext>::Target() {
  if (!m_target) ThrowPlatformError(E_POINTER);
  return m_target.Get();
}

// The result tells the caller whether it opened the pass: true for the call that did, false when
// one was already open, as Direct2D does not allow nested BeginDraw calls. A caller that got false
// should leave EndDraw to the one that got true.
bool CD2DDrawingContextT<ID2DContext>::BeginDraw() {
  if (!m_target) {
    LogD2D(2, "D2D target is null");
    ThrowEngineError(ErrorAccessDenied);
  }
  if (m_drawing) return false;
  m_drawing = true;
  LogD2DAddress(6, "Open D2Dc ", this);
  m_target->BeginDraw();
  if (m_renderer) m_renderer->SetActive(true);
  return true;
}

// Does nothing when no pass is open, so a surplus call is harmless.
void CD2DDrawingContextT<ID2DContext>::EndDraw() {
  if (!m_drawing) return;
  if (!m_target) {
    // The target went while a pass was open: nothing is left to end, but the pass is over.
    m_drawing = false;
    m_stepPass = false;
    return;
  }
  if (m_renderer) m_renderer->SetActive(false);
  // Direct2D drawing calls return no result; their errors are kept and come back from EndDraw. The
  // renderer is made inactive first, while the target is still in its pass.
  const HRESULT hr = m_target->EndDraw();
  m_drawing = false;
  m_stepPass = false;
  if (FAILED(hr)) {
    LogD2DCode(1, "D2D EndDraw err: ", hr);
    // Any failure code is treated as a lost device, not just the one that asks for a new target.
    // The renderer is dropped because its resources belong to that target.
    m_status |= StatusDeviceLost;
    DestroyRenderer();
  } else {
    LogD2DAddress(6, "Close D2Dc  ", this);
  }
}

// The factory is taken from the new target, because Direct2D refuses to mix geometries and stroke
// styles of one factory with a target of another. Null clears both; clearing a context that lacks
// either one throws, so a second null call in a row is an error.
void CD2DDrawingContextT<ID2DContext>::SetD2DTarget(ID2D1DeviceContext* target) {
  if (target) {
    m_target = target;
    TComPtr<ID2D1Factory> factory;
    target->GetFactory(factory.ReleaseAndGetAddressOf());
    m_factory = factory;
    return;
  }
  LogD2D(3, "Set D2D target to null");
  if (!m_factory || !m_target) ThrowPlatformError(E_POINTER);
  m_factory.Reset();
  m_target.Reset();
}

// Adds only the log entry; the base class does the work and its result is passed on unchanged.
bool CD2DDrawingContextT<ID2DContext>::StartRendering(IRenderer* renderer, const tq_matrix* matrix,
                                                      const tq_rect* clip, uint32_t flags) {
  LogStart(flags, matrix, clip);
  return CGraphicContext::StartRendering(renderer, matrix, clip, flags);
}

// The renderer needs the ID2D1DeviceContext interface, so a target that does not offer it is
// refused with ErrorInvalidUse, just as a missing target is.
IRenderer* CD2DDrawingContextT<ID2DContext>::CreatePDFRenderer(PDF::Content::IContentStream* content,
                                                               PDF::IResources* resources, PDF::IDOMService* document,
                                                               PDF::IArray* annotations, uint32_t annotationMask,
                                                               IRefObject* owner) {
  if (!m_target) ThrowEngineError(ErrorInvalidUse);
  TComPtr<ID2D1DeviceContext> deviceContext;
  if (FAILED(m_target.As(&deviceContext)) || !deviceContext) ThrowEngineError(ErrorInvalidUse);
  return new CD2DRendererPDF(deviceContext.Get(), content, resources, m_settings, document, annotations,
                             annotationMask, owner);
}

IRenderer* CD2DDrawingContextT<ID2DContext>::CreateXPSRenderer(IRefObject* rootNode, IRefObject* partSource,
                                                               const char16_t* partName, IRefObject* owner) {
  if (!m_target) ThrowEngineError(ErrorInvalidUse);
  TComPtr<ID2D1DeviceContext> deviceContext;
  if (FAILED(m_target.As(&deviceContext)) || !deviceContext) ThrowEngineError(ErrorInvalidUse);
  // The root is the FixedPage of the page's markup part. The part source is the package's
  // resource registry, or the package itself, which then also reads the dictionaries with Source
  // and stays alive with the renderer.
  auto* part = dynamic_cast<OPC::XmlPart*>(rootNode);
  // A root of another type is not an error: the markup stays null and the renderer is made with a
  // null root element.
  XML::Document* markup = part ? part->GetDocument() : nullptr;
  // The narrowed name lives in this local, so the pointer passed to the renderer below is good
  // only until this method returns.
  const AString name = partName ? OPC::OpcNarrow(partName) : AString();
  auto* resources = dynamic_cast<XPS::CResources*>(partSource);
  auto* package = dynamic_cast<XPS::CPackage*>(partSource);
  if (!resources && package) resources = package->GetResources();
  // The last argument is either what the renderer keeps alive or the page's annotations, drawn
  // over its content.
  IRefObject* annotations = dynamic_cast<XPS::CAnnotsList*>(owner);
  // A list of annotations is not an owner, so the slot is emptied and the package may take it. For
  // a package source and an annotation list, the renderer gets the package as owner and the list
  // through SetAnnotations; with a bare resource registry the owner stays null.
  if (annotations) owner = nullptr;
  if (!owner && package) owner = package;
  auto* renderer = new CD2DRendererXPS(deviceContext.Get(), markup ? markup->GetRoot() : nullptr, resources,
                                       m_settings, name.c_str(), owner, false);
  renderer->SetAnnotations(annotations);
  return renderer;
}

IRenderer* CD2DDrawingContextT<ID2DContext>::CreateRichContentRenderer(Content::IRichContent* page) {
  if (!m_target) ThrowEngineError(ErrorInvalidUse);
  TComPtr<ID2D1DeviceContext> deviceContext;
  if (FAILED(m_target.As(&deviceContext)) || !deviceContext) ThrowEngineError(ErrorInvalidUse);
  return new CD2DRendererRichContent(deviceContext.Get(), page, m_settings);
}

// The layout page is found by a run-time cast, so an object of another type reaches the renderer
// as a null page instead of failing here.
IRenderer* CD2DDrawingContextT<ID2DContext>::CreateXFARenderer(IRefObject* layoutPage) {
  if (!m_target) ThrowEngineError(ErrorInvalidUse);
  TComPtr<ID2D1DeviceContext> deviceContext;
  if (FAILED(m_target.As(&deviceContext)) || !deviceContext) ThrowEngineError(ErrorInvalidUse);
  return new CD2DRendererXFA(this, this, deviceContext.Get(),
                             dynamic_cast<PDFXFA::XFALayoutPage*>(layoutPage), m_settings);
}

// Unlike the page renderers, this one is made even without a target: the device context pointer is
// then null and nothing is thrown.
IPDFAnnotRenderer* CD2DDrawingContextT<ID2DContext>::CreatePDFAnnotRenderer() {
  TComPtr<ID2D1DeviceContext> deviceContext;
  if (m_target) m_target.As(&deviceContext);
  return new CD2DAnnotRenderer(deviceContext.Get(), m_settings);
}

IXPSAnnotRenderer* CD2DDrawingContextT<ID2DContext>::CreateXPSAnnotRenderer() {
  TComPtr<ID2D1DeviceContext> deviceContext;
  if (m_target) m_target.As(&deviceContext);
  return new CD2DXPSAnnotRenderer(deviceContext.Get(), m_settings);
}

// The new context takes this target's DPI, so a DIP covers the same number of pixels in both.
// Settings are carried over one by one through their setters; a setting without a line here keeps
// the new context's own value. Whether the new context got a target is not tested here.
ISmartPtr<ID2DContext> CD2DDrawingContextT<ID2DContext>::CreateCompatibleContext(uint32_t width,
                                                                                 uint32_t height,
                                                                                 ID3D11Device* device) {
  if (!m_target) ThrowEngineError(ErrorInvalidUse);
  float dpiX = 96, dpiY = 96;
  m_target->GetDpi(&dpiX, &dpiY);
  auto context = MakeRef<CD2DBitmapContext>(m_factory.Get(), width, height, dpiX, dpiY, false, device);
  context->SetQualityLevel(m_qualityLevel);
  context->SetFilterKind(m_settings.filterKind);
  context->SetFontMode(m_settings.fontMode);
  context->SetTextAntialias(m_settings.textAntialias);
  context->SetResolution(m_settings.referenceResolution);
  context->SetTextColor(m_settings.textColor);
  context->SetWorkBudget(m_settings.workBudget);
  return context;
}

// The creation result is not looked at: failure shows as a null brush, for which callers test
// before drawing. Some callers put their alpha into the colour here, others pass 1.0 and set the
// brush's opacity afterwards.
TComPtr<ID2D1SolidColorBrush> CD2DDrawingContextT<ID2DContext>::NewBrush(const ColorRecord& colour,
                                                                         double alpha) {
  TComPtr<ID2D1SolidColorBrush> brush;
  Target()->CreateSolidColorBrush(ToD2DColor(colour, static_cast<float>(alpha)), nullptr,
                                  brush.ReleaseAndGetAddressOf());
  return brush;
}

// One cap serves both ends of the line, and dashes start at offset 0. The style comes back null on
// failure, which the Direct2D stroke calls accept and draw as a plain solid line.
TComPtr<ID2D1StrokeStyle> CD2DDrawingContextT<ID2DContext>::NewStrokeStyle(D2D1_CAP_STYLE cap,
                                                                           D2D1_CAP_STYLE dashCap,
                                                                           D2D1_LINE_JOIN join,
                                                                           D2D1_DASH_STYLE dash) {
  if (!m_factory) ThrowPlatformError(E_POINTER);
  const D2D1_STROKE_STYLE_PROPERTIES properties = {cap, cap, dashCap, join, 0.0f, dash, 0.0f};
  TComPtr<ID2D1StrokeStyle> style;
  m_factory->CreateStrokeStyle(properties, nullptr, 0, style.ReleaseAndGetAddressOf());
  return style;
}

// Gives the stroke width, in the units of the current transform, that comes out one DIP wide: at a
// scale of 4 it is 0.25. With unequal scales the larger one decides.
float CD2DDrawingContextT<ID2DContext>::HairlineWidth() {
  D2D1_MATRIX_3X2_F m;
  Target()->GetTransform(&m);
  // The translation is left out, as it has no bearing on the scale.
  const tq_matrix scale(m._11, m._12, m._21, m._22, 0, 0);
  const double s = scale.GetMaxScale();
  // A collapsed transform (scale 0), NaN or infinity would give an unusable width, so 1 is used
  // instead.
  return s > 0 && std::isfinite(s) ? static_cast<float>(1 / s) : 1.0f;
}

// Above 0.995 the alpha counts as opaque, so 0.996 sets m_opaque and 0.99 clears it. For lower
// alphas `replace` decides: at 0.5, true overwrites the pixels with a half-transparent colour,
// while false blends the colour over what is there at half strength.
void CD2DDrawingContextT<ID2DContext>::Clear(const ColorRecord& colour, bool replace, double alpha) {
  try {
    ID2D1RenderTarget* target = Target();
    if (alpha > 0.995) {
      m_opaque = true;
      target->Clear(ToD2DColor(colour, static_cast<float>(alpha)));
      return;
    }
    m_opaque = false;
    if (replace) {
      target->Clear(ToD2DColor(colour, static_cast<float>(alpha)));
      return;
    }
    TComPtr<ID2D1SolidColorBrush> brush = NewBrush(colour, 1.0);
    if (!brush) return;
    brush->SetOpacity(static_cast<float>(alpha));
    const D2D1_SIZE_F size = target->GetSize();
    target->FillRectangle({0, 0, size.width, size.height}, brush.Get());
  } catch (...) {
    // Errors end here, a missing target included. In that case m_opaque keeps its old value,
    // because Target() throws before the flag is touched.
    LogD2D(2, "D2D clearing is failed");
  }
}

void CD2DDrawingContextT<ID2DContext>::DrawLine(const tq_point& from, const tq_point& to,
                                                const ColorRecord& colour, double width, double alpha,
                                                int32_t lineStyle) {
  ID2D1RenderTarget* target = Target();
  TComPtr<ID2D1SolidColorBrush> brush = NewBrush(colour, alpha);
  if (!brush) return;
  TComPtr<ID2D1StrokeStyle> style;
  // Style 1 goes with a null stroke style, which Direct2D draws solid with flat ends; other values
  // get square caps and the dash pattern from DashStyleOf.
  if (lineStyle != 1)
    style = NewStrokeStyle(D2D1_CAP_STYLE_SQUARE, D2D1_CAP_STYLE_SQUARE, D2D1_LINE_JOIN_MITER,
                           DashStyleOf(lineStyle));
  target->DrawLine(Point(from), Point(to), brush.Get(), static_cast<float>(width), style.Get());
}

void CD2DDrawingContextT<ID2DContext>::DrawRectangle(const tq_rect& rect, const ColorRecord& colour,
                                                     bool stroke, double width, double alpha,
                                                     int32_t lineStyle, const tq_rect* inner, bool snap) {
  ID2D1RenderTarget* target = Target();
  // A stroke of width 0 draws nothing here, and -1 asks for a hairline. Fills ignore the width.
  if (stroke && width == 0) return;
  TComPtr<ID2D1SolidColorBrush> brush = NewBrush(colour, 1.0);
  if (!brush) return;
  brush->SetOpacity(static_cast<float>(alpha));
  // The inner rectangle counts only for fills. This branch returns before the snapping below, so a
  // frame keeps its exact edges and is drawn in the target's current antialias mode.
  if (inner && !stroke) {
    // A frame: the rectangle less the inner one.
    auto figure = [](ID2D1GeometrySink* sink, const tq_rect& r) {
      sink->BeginFigure(Point(r.x, r.y), D2D1_FIGURE_BEGIN_FILLED);
      sink->AddLine(Point(r.x + r.width, r.y));
      sink->AddLine(Point(r.x + r.width, r.y + r.height));
      sink->AddLine(Point(r.x, r.y + r.height));
      sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    };
    if (!m_factory) ThrowPlatformError(E_POINTER);
    TComPtr<ID2D1PathGeometry> frame = NewPath(m_factory.Get(), [&](ID2D1GeometrySink* sink) {
      // Both figures run in the same direction, so a winding fill would cover the hole. With the
      // alternate rule a point inside both is crossed twice and left unpainted.
      sink->SetFillMode(D2D1_FILL_MODE_ALTERNATE);
      figure(sink, rect);
      figure(sink, *inner);
    });
    if (frame) target->FillGeometry(frame.Get(), brush.Get());
    return;
  }
  D2D1_RECT_F edges = Rect(rect);
  D2D1_ANTIALIAS_MODE mode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  // Snapping is done only while the axes stay on the pixel grid; under any other rotation, hard
  // edges would show as steps, so the exact edges and smoothing are kept.
  if (snap) {
    D2D1_MATRIX_3X2_F m;
    target->GetTransform(&m);
    tq_matrix current;
    FromD2DMatrix(m, current);
    // A right angle within a thousandth of a degree: a rotation by 90 computes as 89.99999…
    if (current.IsRightAngleRotation()) {
      // On whole pixels and their centres: edges truncated, then half a pixel away from zero.
      auto snapEdge = [](double edge) {
        // For example, 10.7 becomes 10.5 and -3.2 becomes -3.5. An edge that truncates to 0 goes
        // to -0.5, because only values above 0 move up. With x 10.7 and width 5.6, the right edge
        // 16.3 becomes 16.5, so the drawn width is 6.
        const double whole = std::trunc(edge);
        return static_cast<float>(whole + (whole > 0 ? 0.5 : -0.5));
      };
      edges = {snapEdge(rect.x), snapEdge(rect.y), snapEdge(rect.x + rect.width),
               snapEdge(rect.y + rect.height)};
      mode = D2D1_ANTIALIAS_MODE_ALIASED;
    }
  }
  CAntialiasScope antialias(target, mode);
  if (!stroke) {
    target->FillRectangle(edges, brush.Get());
    return;
  }
  const float strokeWidth = width == -1 ? HairlineWidth() : static_cast<float>(width);
  TComPtr<ID2D1StrokeStyle> style;
  if (lineStyle != 1)
    style = NewStrokeStyle(D2D1_CAP_STYLE_SQUARE, D2D1_CAP_STYLE_SQUARE, D2D1_LINE_JOIN_MITER,
                           DashStyleOf(lineStyle));
  target->DrawRectangle(edges, brush.Get(), strokeWidth, style.Get());
}

void CD2DDrawingContextT<ID2DContext>::DrawRoundedRectangle(const tq_rect& rect, const ColorRecord& colour,
                                                            bool stroke, double width, double alpha,
                                                            double radiusFactor, int32_t lineStyle,
                                                            const tq_point* radii) {
  ID2D1RenderTarget* target = Target();
  TComPtr<ID2D1SolidColorBrush> brush = NewBrush(colour, 1.0);
  if (!brush) return;
  brush->SetOpacity(static_cast<float>(alpha));
  // Explicit radii win over the factor. The factor applies to each side separately, so a 200 by 50
  // rectangle at 0.1 gets corners of 20 by 5, which are elliptical, not round.
  const double rx = radii ? radii->x : rect.width * radiusFactor;
  const double ry = radii ? radii->y : rect.height * radiusFactor;
  const D2D1_ROUNDED_RECT rounded = {Rect(rect), static_cast<float>(rx), static_cast<float>(ry)};
  CAntialiasScope antialias(target, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  if (!stroke) {
    target->FillRoundedRectangle(rounded, brush.Get());
    return;
  }
  // Here 0 means a hairline, whereas in DrawRectangle 0 draws nothing and -1 is the hairline.
  const float strokeWidth = width == 0 ? HairlineWidth() : static_cast<float>(width);
  TComPtr<ID2D1StrokeStyle> style;
  if (lineStyle != 1)
    style = NewStrokeStyle(D2D1_CAP_STYLE_SQUARE, D2D1_CAP_STYLE_SQUARE, D2D1_LINE_JOIN_MITER,
                           DashStyleOf(lineStyle));
  target->DrawRoundedRectangle(rounded, brush.Get(), strokeWidth, style.Get());
}

void CD2DDrawingContextT<ID2DContext>::DrawEllipse(const tq_point& centre, const ColorRecord& colour,
                                                   bool stroke, double radiusX, double width, double radiusY,
                                                   double alpha, int32_t lineStyle) {
  ID2D1RenderTarget* target = Target();
  TComPtr<ID2D1SolidColorBrush> brush = NewBrush(colour, alpha);
  if (!brush) return;
  // A vertical radius of 0 stands for a circle, so callers may give the horizontal one alone.
  const D2D1_ELLIPSE ellipse = {Point(centre), static_cast<float>(radiusX),
                                static_cast<float>(radiusY == 0 ? radiusX : radiusY)};
  CAntialiasScope antialias(target, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  if (!stroke) {
    target->FillEllipse(ellipse, brush.Get());
    return;
  }
  // A style is made for every line style, 1 included, so an outline always needs the factory,
  // while a filled ellipse does without it.
  TComPtr<ID2D1StrokeStyle> style = NewStrokeStyle(D2D1_CAP_STYLE_SQUARE, D2D1_CAP_STYLE_SQUARE,
                                                   D2D1_LINE_JOIN_MITER, DashStyleOf(lineStyle));
  target->DrawEllipse(ellipse, brush.Get(), static_cast<float>(width), style.Get());
}

void CD2DDrawingContextT<ID2DContext>::DrawArc(const tq_point& from, const tq_point& to, bool clockwise,
                                               double width, double alpha, const ColorRecord& colour,
                                               int32_t lineStyle) {
  ID2D1RenderTarget* target = Target();
  if (!m_factory) ThrowPlatformError(E_POINTER);
  // With the horizontal and vertical distances as radii, the small arc is a quarter of an ellipse:
  // from (0, 0) to (30, 20) the radii are 30 and 20. The direction picks which of the two possible
  // quarters is drawn. The figure is hollow and open, as only its line is wanted.
  TComPtr<ID2D1PathGeometry> arc = NewPath(m_factory.Get(), [&](ID2D1GeometrySink* sink) {
    sink->BeginFigure(Point(from), D2D1_FIGURE_BEGIN_HOLLOW);
    sink->AddArc(
        {Point(to),
         {static_cast<float>(std::fabs(from.x - to.x)), static_cast<float>(std::fabs(from.y - to.y))},
         0.0f,
         clockwise ? D2D1_SWEEP_DIRECTION_CLOCKWISE : D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE,
         D2D1_ARC_SIZE_SMALL});
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
  });
  TComPtr<ID2D1SolidColorBrush> brush = NewBrush(colour, alpha);
  if (!arc || !brush) return;
  TComPtr<ID2D1StrokeStyle> style;
  if (lineStyle != 1)
    style = NewStrokeStyle(D2D1_CAP_STYLE_SQUARE, D2D1_CAP_STYLE_SQUARE, D2D1_LINE_JOIN_ROUND,
                           DashStyleOf(lineStyle));
  CAntialiasScope antialias(target, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  target->DrawGeometry(arc.Get(), brush.Get(), static_cast<float>(width), style.Get());
}

void CD2DDrawingContextT<ID2DContext>::DrawEllipticArc(const tq_rect& bounds, const double& start,
                                                       const double& sweep, double width, bool fill,
                                                       const ColorRecord& strokeColour,
                                                       const ColorRecord& fillColour) {
  ID2D1RenderTarget* target = Target();
  if (!m_factory) ThrowPlatformError(E_POINTER);
  const double rx = bounds.width / 2, ry = bounds.height / 2;
  const double cx = bounds.x + rx, cy = bounds.y + ry;
  constexpr double kRadians = 3.14159265358979323846 / 180;
  // Angles run counter-clockwise on the page, whose y axis points down.
  auto at = [&](double degrees) {
    // The angle is negated because y grows downwards. In a box of 100 by 50 at the origin, 0
    // degrees is (100, 25) and 90 degrees is (50, 0), the top.
    const double a = -degrees * kRadians;
    return Point(cx + rx * std::cos(a), cy + ry * std::sin(a));
  };
  TComPtr<ID2D1PathGeometry> arc = NewPath(m_factory.Get(), [&](ID2D1GeometrySink* sink) {
    sink->BeginFigure(at(start), D2D1_FIGURE_BEGIN_FILLED);
    // Two arcs join the same end points in a given direction, so the size flag has to follow the
    // sweep. The direction is fixed, so the sweep is meant to be positive.
    sink->AddArc({at(start + sweep),
                  {static_cast<float>(rx), static_cast<float>(ry)},
                  0.0f,
                  D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE,
                  sweep > 180 ? D2D1_ARC_SIZE_LARGE : D2D1_ARC_SIZE_SMALL});
    // The figure stays open so that the stroke follows the curve only. Filling still closes it
    // with a straight line between its ends, which gives a segment, not a pie slice.
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
  });
  if (!arc) return;
  CAntialiasScope antialias(target, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  // The fill goes first, so that it does not cover the inner half of the outline.
  if (fill) {
    if (TComPtr<ID2D1SolidColorBrush> brush = NewBrush(fillColour, 1.0))
      target->FillGeometry(arc.Get(), brush.Get());
  }
  if (width != 0) {
    TComPtr<ID2D1SolidColorBrush> brush = NewBrush(strokeColour, 1.0);
    TComPtr<ID2D1StrokeStyle> style = NewStrokeStyle(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                                     D2D1_LINE_JOIN_ROUND, D2D1_DASH_STYLE_SOLID);
    if (brush) target->DrawGeometry(arc.Get(), brush.Get(), static_cast<float>(width), style.Get());
  }
}

void CD2DDrawingContextT<ID2DContext>::DrawText(const TextStyle& style, const tq_rect& rect,
                                                const char16_t* text, const ColorRecord& colour,
                                                const ColorRecord& background, const double& margin,
                                                const int32_t& backgroundSwitch) {
  ID2D1RenderTarget* target = Target();
  // Made on first use and kept for later calls. It carries state from Measure to Draw: Draw is
  // given no text, so it paints what was measured last, and the two must stay paired in this
  // order.
  if (!m_textDrawer) m_textDrawer = CreateTextMeasurer();
  tq_rect measured{rect.x, rect.y, 0, 0};
  if (!m_textDrawer->Measure(text, rect.width - margin, rect.height, style, measured)) return;
  // The margin is the total for both sides: it is taken off before measuring, added back here, and
  // half of it shifts the text below. For a width of 200, a margin of 10 and text 90 wide, the box
  // is 100; placement 1 moves it by 50 and placement 3 by 100.
  tq_rect box{rect.x, rect.y, measured.width + margin, std::min(measured.height, rect.height)};
  switch (style.placement) {
    case 1:
      box.x = rect.x + (rect.width - box.width) / 2;
      break;
    case 2:
      // Text too wide to centre stays at the left edge and is cut to the rectangle. Placement 1
      // has no such limit: a box of 240 in a width of 200 would start 20 to the left of the
      // rectangle.
      if (box.width <= rect.width) {
        box.x = rect.x + (rect.width - box.width) / 2;
      } else {
        box.width = rect.width;
      }
      break;
    case 3:
      box.x = rect.x + rect.width - box.width;
      break;
    default:
      break;
  }
  // The box is never taller than the rectangle, so neither shift can move it above the top.
  if (style.verticalPlacement == 5) box.y = rect.y + (rect.height - box.height) / 2;
  if (style.verticalPlacement == 6) box.y = rect.y + rect.height - box.height;
  // The background covers only the measured box, not the whole rectangle, and is painted before
  // the text. It asks for snapping, so under a right angle its edges are hard.
  if (backgroundSwitch > 0) DrawRectangle(box, background, false, 1, 1, 1, nullptr, true);
  const bool clip = !(style.flags & TextStyleNoClip);
  if (clip) PushClip(&box);
  m_textDrawer->Draw(target, tq_point{box.x + margin / 2, box.y}, colour);
  // Takes off the clip pushed above. Direct2D requires pushes and pops to balance before EndDraw,
  // so both tests must use the same flag.
  if (clip) PushClip(nullptr);
}

void CD2DDrawingContextT<ID2DContext>::DrawPolygon(const tq_point* points, uint32_t count,
                                                   const double& width, const tq_matrix& matrix,
                                                   const ColorRecord& colour, bool closed, bool stroke,
                                                   int32_t, double alpha) {
  ID2D1RenderTarget* target = Target();
  if (count == 0 || !points) return;
  if (!m_factory) ThrowPlatformError(E_POINTER);
  // The points go through the matrix on a copy, so the caller's array is unchanged. The stroke
  // width does not: a matrix that doubles the shape leaves its outline as thick as before.
  TComPtr<ID2D1PathGeometry> polygon = NewPath(m_factory.Get(), [&](ID2D1GeometrySink* sink) {
    tq_point p = points[0];
    matrix.TransformPoint(p);
    sink->BeginFigure(Point(p), stroke ? D2D1_FIGURE_BEGIN_HOLLOW : D2D1_FIGURE_BEGIN_FILLED);
    for (uint32_t i = 1; i < count; ++i) {
      p = points[i];
      matrix.TransformPoint(p);
      sink->AddLine(Point(p));
    }
    sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
  });
  TComPtr<ID2D1SolidColorBrush> brush = NewBrush(colour, alpha);
  if (!polygon || !brush) return;
  target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  if (!stroke) {
    target->FillGeometry(polygon.Get(), brush.Get());
    return;
  }
  TComPtr<ID2D1StrokeStyle> style =
      NewStrokeStyle(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND, D2D1_DASH_STYLE_SOLID);
  target->DrawGeometry(polygon.Get(), brush.Get(), static_cast<float>(width), style.Get());
}

void CD2DDrawingContextT<ID2DContext>::DrawQuads(IRegion* region, const ColorRecord& colour,
                                                 const tq_matrix& matrix, double alpha, int32_t mode,
                                                 const double& inflation) {
  ID2D1RenderTarget* target = Target();
  if (!region || region->GetCount() == 0) return;
  if (!m_factory) ThrowPlatformError(E_POINTER);
  tq_array<tq_quad> quads = region->GetQuads();
  // Quad points run first, second along one edge and third, fourth along the opposite one: first,
  // third, fourth, second goes round the edge.
  TComPtr<ID2D1Geometry> geometry;
  {
    TComPtr<ID2D1PathGeometry> path = NewPath(m_factory.Get(), [&](ID2D1GeometrySink* sink) {
      // All quads form one geometry, so where they overlap the alpha is applied once. The winding
      // rule keeps overlaps of quads that run the same way filled; the alternate rule would leave
      // holes there.
      sink->SetFillMode(D2D1_FILL_MODE_WINDING);
      for (tq_quad& quad : quads) {
        matrix.TransformQuad(quad);
        sink->BeginFigure(Point(quad.p[0]), D2D1_FIGURE_BEGIN_FILLED);
        sink->AddLine(Point(quad.p[2]));
        sink->AddLine(Point(quad.p[3]));
        sink->AddLine(Point(quad.p[1]));
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
      }
    });
    geometry = path;
  }
  if (!geometry) return;
  if (inflation > 0) {
    // Each quadrilateral grows by half the inflation on every side: the union with its outline
    // widened by the inflation.
    TComPtr<ID2D1PathGeometry> widened = NewPath(m_factory.Get(), [&](ID2D1GeometrySink* sink) {
      geometry->Widen(static_cast<float>(inflation), nullptr, nullptr, sink);
    });
    // If widening or uniting fails, the geometry stays as it was and the quads are drawn without
    // inflation.
    if (widened) {
      TComPtr<ID2D1PathGeometry> united = NewPath(m_factory.Get(), [&](ID2D1GeometrySink* sink) {
        geometry->CombineWithGeometry(widened.Get(), D2D1_COMBINE_MODE_UNION, nullptr, 0.25f, sink);
      });
      if (united) geometry = united;
    }
  }
  TComPtr<ID2D1SolidColorBrush> brush = NewBrush(colour, alpha);
  if (!brush) return;
  switch (mode) {
    case 0:
      target->FillGeometry(geometry.Get(), brush.Get());
      break;
    case 1:
      // Brush opacity multiplies the alpha in the brush's colour, so a colour alpha of 0.5 comes
      // out as 0.2.
      brush->SetOpacity(0.4f);
      target->FillGeometry(geometry.Get(), brush.Get());
      break;
    // A dashed outline one unit wide, drawn without smoothing so that the thin line stays sharp.
    // Modes other than 0, 1 and 2 draw nothing.
    case 2: {
      TComPtr<ID2D1StrokeStyle> style = NewStrokeStyle(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_ROUND,
                                                       D2D1_LINE_JOIN_MITER, D2D1_DASH_STYLE_DASH);
      CAntialiasScope antialias(target, D2D1_ANTIALIAS_MODE_ALIASED);
      target->DrawGeometry(geometry.Get(), brush.Get(), 1.0f, style.Get());
      break;
    }
    default:
      break;
  }
}

// The control and configuration come from the viewer as the interfaces its controls implement.
void CD2DDrawingContextT<ID2DContext>::DrawControl(IRefObject* control, IRefObject* viewerConfig,
                                                   const tq_matrix& matrix, uint32_t flag, IRefObject* extra,
                                                   int32_t appearanceOption) {
  // The casts are static and check nothing at run time, so callers must pass objects that really
  // have these interfaces. Only the low 8 bits of the appearance option and the flag are kept:
  // 0x101 arrives as 0x01.
  ISmartPtr<CD2DControlRenderer> renderer = CreateControlRendererOfKind(
      Target(), static_cast<Controls::IControl*>(control), static_cast<Viewer::IViewerConfig*>(viewerConfig),
      &m_settings, extra, static_cast<uint8_t>(appearanceOption), this);
  if (!renderer) return;
  // Controls are laid out inside the target: a context that was given no size has its device's.
  tq_size size = GetTargetSize();
  // Written as a negated test so that NaN also falls back to the device's size, which `<= 0` would
  // let through.
  if (!(size.width > 0 && size.height > 0)) {
    const D2D1_SIZE_F device = Target()->GetSize();
    size = tq_size{device.width, device.height};
  }
  renderer->SetTargetSize(size);
  renderer->Draw(matrix, static_cast<uint8_t>(flag));
}
// Needs neither a target size nor the context's settings, unlike DrawControl; a note for which no
// renderer is made is skipped.
void CD2DDrawingContextT<ID2DContext>::DrawLiveNote(IRefObject* note, IRefObject* viewerConfig,
                                                    const tq_matrix& matrix, uint32_t flag) {
  ISmartPtr<CD2DControlRenderer> renderer =
      CreateNoteRendererOfKind(Target(), static_cast<Viewer::IDynNote*>(note),
                               static_cast<Viewer::IViewerConfig*>(viewerConfig), this);
  if (renderer) renderer->Draw(matrix, static_cast<uint8_t>(flag));
}
void CD2DDrawingContextT<ID2DContext>::DrawInk(IInkImageEx* ink, const tq_matrix& matrix) {
  DrawInkImage(Target(), ink, &matrix);
}

// The path's figures become a geometry through the builder that glyph outlines go through.
void CD2DDrawingContextT<ID2DContext>::DrawPath(IEnginePath* path, const ColorRecord& colour,
                                                const tq_matrix& matrix, double width, double alpha,
                                                bool stroke, int32_t lineStyle) {
  ID2D1RenderTarget* target = Target();
  if (!path) return;
  if (!m_factory) ThrowPlatformError(E_POINTER);
  // The builder is new for each call, and the path's outline is looked up in it as entry 0.
  // `built` points to what the builder holds, so the builder must stay alive until the geometry
  // has been copied out below.
  ISmartPtr<D2DGlyphCache> builder = MakeRef<D2DGlyphCache>(m_factory.Get());
  path->BuildPath(builder.Get());
  TComPtr<ID2D1PathGeometry>* built = builder->Find(0);
  if (!built || !*built) return;
  D2DPath geometry;
  geometry.Init(false);
  geometry.geometry = *built;
  // The matrix is applied to the geometry and not set on the target, so the stroke width is not
  // scaled by it.
  geometry.Transform(m_factory.Get(), ToD2DMatrix(matrix));
  TComPtr<ID2D1SolidColorBrush> brush = NewBrush(colour, alpha);
  if (!brush) return;
  if (!stroke) {
    target->FillGeometry(geometry.geometry.Get(), brush.Get());
    return;
  }
  TComPtr<ID2D1StrokeStyle> style;
  if (lineStyle != 1)
    style = NewStrokeStyle(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_MITER,
                           DashStyleOf(lineStyle));
  target->DrawGeometry(geometry.geometry.Get(), brush.Get(), static_cast<float>(width), style.Get());
}

// The helper snaps the source's points to device pixel centres under the matrix, so that
// outlines stay crisp; the geometry is then taken to the device by the same matrix.
void CD2DDrawingContextT<ID2DContext>::StrokeOutline(IPathSource* source, const tq_matrix& matrix,
                                                     const ColorRecord& colour, const double& width,
                                                     const double& alpha, int32_t lineStyle) {
  ID2D1RenderTarget* target = Target();
  if (!source) return;
  if (!m_factory) ThrowPlatformError(E_POINTER);
  ISmartPtr<CD2DPathHelper> helper = MakeRef<CD2DPathHelper>(m_factory.Get(), &matrix);
  source->SendPath(helper.Get());
  // Must come after SendPath, when there are points to move, and before GetGeometry is drawn. As
  // in DrawPath, the width is left unscaled.
  helper->Transform(matrix);
  TComPtr<ID2D1SolidColorBrush> brush = NewBrush(colour, alpha);
  if (!brush) return;
  TComPtr<ID2D1StrokeStyle> style;
  if (lineStyle != 1)
    style = NewStrokeStyle(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_MITER,
                           DashStyleOf(lineStyle));
  target->DrawGeometry(helper->GetGeometry(), brush.Get(), static_cast<float>(width), style.Get());
}
void CD2DDrawingContextT<ID2DContext>::DrawBitmap(IBitmapData* bitmap, const tq_matrix* matrix,
                                                  IBitmapData* mask, double opacity, bool noResample) {
  // Called only for its check, so that a missing target throws before the drawer starts.
  Target();
  ResampledBitmapDrawer drawer(this, noResample);
  DrawBitmapResampled(drawer, bitmap, matrix, mask, opacity);
}

// A plain target offers no pixels to read, so the result is null and callers must test it;
// CD2DBitmapContext overrides this with a real export.
ISmartPtr<CStreamBitmap> CD2DDrawingContextT<ID2DContext>::CreateStreamBitmap(bool) { return nullptr; }

// One method does both: a rectangle pushes a clip, null pops the latest one. The rectangle passes
// through the transform in force at the push, and later changes of the transform do not move the
// clip.
void CD2DDrawingContextT<ID2DContext>::PushClip(const tq_rect* rect) {
  ID2D1RenderTarget* target = Target();
  if (rect)
    target->PushAxisAlignedClip(Rect(*rect), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  else
    target->PopAxisAlignedClip();
}

void CD2DDrawingContextT<ID2DContext>::ReleaseResources(bool stopRendering, bool releaseTarget) {
  if (stopRendering) {
    // The pass is ended while the target is still there, so this block must come before the
    // release below. If only the release is asked for during a pass, m_drawing stays set and the
    // next EndDraw just clears it.
    if (m_drawing) EndDraw();
    DestroyRenderer();
  }
  if (releaseTarget) {
    m_target.Reset();
    m_factory.Reset();
  }
}

double CD2DDrawingContextT<ID2DContext>::GetDpi() {
  float dpiX = 96, dpiY = 96;
  Target()->GetDpi(&dpiX, &dpiY);
  // Only the horizontal value is returned, so a caller that needs different vertical DPI has to
  // ask the target.
  return dpiX;
}

// Mode 0 reads the target's transform into `matrix`, 1 replaces the target's transform with it,
// and 2 combines it with the one in force. Other modes do nothing. The new transform stays until
// changed again, so callers usually read it with mode 0 first and put it back with mode 1.
void CD2DDrawingContextT<ID2DContext>::Transform(tq_matrix& matrix, int32_t mode) {
  ID2D1RenderTarget* target = Target();
  D2D1_MATRIX_3X2_F current;
  switch (mode) {
    case 0:
      target->GetTransform(&current);
      FromD2DMatrix(current, matrix);
      break;
    case 1:
      target->SetTransform(ToD2DMatrix(matrix));
      break;
    case 2:
      target->GetTransform(&current);
      D2DMatrixMultiply(current, ToD2DMatrix(matrix), current);
      target->SetTransform(current);
      break;
    default:
      break;
  }
}

}  // namespace TQ::Graphics
