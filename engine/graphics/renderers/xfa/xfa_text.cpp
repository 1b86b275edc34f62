/*
 * Lays out and draws text with DirectWrite and Direct2D, and makes the pens, brushes and snapped
 * rectangles used for edges and fills. DrawXFAText runs the whole text path: it insets the
 * rectangle, copies font and paragraph into an XFATextStyle, lays the text out and draws it inside
 * a clip. The style carries the finished layout from LayoutXFAText to DrawXFATextLayout, so the
 * same object has to pass through both in that order. Layout works in unscaled units, and the
 * font's horizontal and vertical scale come in through the transform at drawing time. The pen and
 * fill helpers do not depend on the text path.
 */
#include "engine/graphics/renderers/xfa/xfa_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/renderers/xfa/xfa_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/forms/xfa/xfa_layout.h"
#include "engine/pdf/objects/model/number_conversion.h"
#include "platform/dwrite/dwrite.h"

namespace TQ::Graphics {

namespace {

D2D1_COLOR_F ColourOf(const PDFXFA::XFAColor& c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f}; }

}  // namespace

// A null font or paragraph leaves the matching fields of the style as the caller set them. The
// descriptor is the exception: it is written on every call, as regular upright when there is no
// font.
void FillXFATextStyle(XFATextStyle& style, const PDFXFA::XFAFont* font,
                      const PDFXFA::XFAParagraph* paragraph) {
  int32_t weight = 400;
  bool italic = false;
  if (font) {
    style.typeface = font->typeface;
    style.size = font->size;
    italic = font->italic;
    // Only two weights come out: 650 becomes 400, and 700 or more becomes 700.
    weight = font->weight >= 700 ? 700 : 400;
    style.horizontalScale = font->horizontalScale / 100.0;
    style.verticalScale = font->verticalScale / 100.0;
  }
  // The low bits hold the weight in steps of 50: 400 gives 8 and 700 gives 14, so regular upright
  // is 0x508 and bold italic is 0x250E.
  style.descriptor = static_cast<uint32_t>(weight / 50) | 0x500u | (italic ? 0x2000u : 0u);
  if (paragraph) {
    style.horizontalAlign = paragraph->horizontalAlign;
    style.verticalAlign = paragraph->verticalAlign;
    style.lineHeight = paragraph->lineHeight;
  }
}

// On success the style holds a layout with its line spacing set, and the box holds the scaled size
// of the text plus the offset that aligns it vertically. False means there is nothing to draw, and
// the caller must not go on to the drawing step.
bool LayoutXFAText(XFATextStyle& style, const WString& text, double width, double height, bool wrap,
                   XFATextBox& box) {
  box = XFATextBox{};
  // Written as a negated comparison so that a NaN size is turned away along with zero and negative
  // ones.
  if (text.empty() || !(style.size > 0) || !std::isfinite(style.size)) return false;
  OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
  if (!library) return false;
  TComPtr<IDWriteTextFormat> format;
  double size = style.size;
  if (!library->CreateTextFormat(style.typeface.c_str(), &size, style.descriptor,
                                 format.ReleaseAndGetAddressOf()) ||
      !format)
    return false;
  format->SetTextAlignment(style.horizontalAlign == 2   ? DWRITE_TEXT_ALIGNMENT_CENTER
                           : style.horizontalAlign == 3 ? DWRITE_TEXT_ALIGNMENT_TRAILING
                                                        : DWRITE_TEXT_ALIGNMENT_LEADING);
  if (!wrap) format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  // The box is divided by the scale because drawing multiplies by it again: a width of 100 at
  // scale 0.5 is laid out at 200 and shrinks back to 100. A zero scale gives a zero box instead of
  // a division by zero.
  const double w = style.horizontalScale != 0 ? width / style.horizontalScale : 0;
  const double h = style.verticalScale != 0 ? height / style.verticalScale : 0;
  style.layout.Reset();
  IDWriteFactory* factory = library->GetFactory();
  if (!factory || !std::isfinite(w) || !std::isfinite(h)) return false;
  // The extra half unit of width gives text that only just fits some room, so float rounding does
  // not wrap its last word.
  if (FAILED(factory->CreateTextLayout(text.c_str(), static_cast<uint32_t>(text.size()), format.Get(),
                                       static_cast<float>(std::max(0.0, w) + 0.5),
                                       static_cast<float>(std::max(0.0, h)),
                                       style.layout.ReleaseAndGetAddressOf())) ||
      !style.layout)
    return false;
  DWRITE_TEXT_METRICS metrics{};
  style.layout->GetMetrics(&metrics);
  uint32_t lineCount = 0;
  // The first call has no buffer and is made only to learn the line count; the second one fills
  // the vector sized from it.
  style.layout->GetLineMetrics(nullptr, 0, &lineCount);
  if (lineCount == 0) return false;
  std::vector<DWRITE_LINE_METRICS> lines(lineCount);
  style.layout->GetLineMetrics(lines.data(), lineCount, &lineCount);

  // The line box: the font's own ascent and descent, a gap of a fifth of the size between lines.
  const double s = style.size;
  ISmartPtr<IFontMetrics> font = CreateFontMetrics(style.typeface.c_str(), style.descriptor);
  double ascent = 0.8 * s, descent = 0.2 * s, extra = 0;
  if (font && font->IsValid()) {
    ascent = s * font->GetAscent();
    descent = s * font->GetDescent();
    std::vector<uint32_t> codes;
    for (uint32_t i = 0; i < lines[0].length && i < text.size(); ++i) codes.push_back(text[i]);
    // Only the first line is measured, since the extra height is added above the first baseline
    // alone.
    if (!codes.empty() && font->GetInkHeight(codes.data(), static_cast<uint32_t>(codes.size())) > 1)
      extra = s * (font->GetAscent() + font->GetDescent() - 1);
  }
  const double gap = 0.2 * s;
  double raised = ascent;
  // Lifts the line box to at least one font size: with size 10, ascent 7 and descent 2, raised
  // becomes 8, so that raised and descent fill 10.
  if (ascent + descent < s) raised = s - descent;
  const double L = style.lineHeight;
  // An explicit line height replaces the computed pitch. Otherwise size 10 with ascent 8 and
  // descent 2 gives 2 + 8 + 2 = 12.
  const double pitch = L > 0 ? L : gap + raised + descent;
  double baseline = raised;
  double first = pitch;
  if (L == 0 && extra > 0) {
    first += extra;
    baseline += extra;
  }
  // A line height with room to spare puts the surplus above the text: size 10, descent 2 and line
  // height 20 give a baseline of 16. A tighter line height, such as 11, keeps the baseline at
  // raised.
  if (L > 0 && L - gap >= raised + descent) baseline = L - gap - descent;
  double total = 0;
  // The last line carries no gap below it. At pitch 12 and gap 2, one line is 10 high and three
  // are 12 + 12 + 10 = 34. A single line needs its own branch because lineCount is unsigned and
  // lineCount - 2 would wrap round.
  if (lineCount == 1) {
    total = first - gap;
  } else {
    total = first + pitch * (lineCount - 2) + (pitch - gap);
  }
  box.width = metrics.widthIncludingTrailingWhitespace * style.horizontalScale;
  box.height = total * style.verticalScale;
  // Text as tall as the box or taller stays at offset 0 and so starts at the top, whatever the
  // alignment. With 30 available and 10 used, middle gives 10 and bottom gives 20.
  if (h > total) {
    if (style.verticalAlign == 2)
      box.y = (h - total) / 2;
    else if (style.verticalAlign == 3)
      box.y = h - total;
  }
  // Uniform spacing makes DirectWrite place the lines by the pitch and baseline worked out above,
  // so the drawn lines agree with the reported height.
  style.layout->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, static_cast<float>(pitch),
                               static_cast<float>(baseline));
  return true;
}

void DrawXFATextLayout(XFATextStyle& style, ID2D1DeviceContext* deviceContext, const tq_point& origin,
                       const PDFXFA::XFAColor& colour) {
  if (!style.layout) return;
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  TComPtr<ID2D1SolidColorBrush> brush;
  deviceContext->CreateSolidColorBrush(ColourOf(colour), nullptr, brush.ReleaseAndGetAddressOf());
  if (!brush) return;
  D2D1_MATRIX_3X2_F saved;
  deviceContext->GetTransform(&saved);
  // Scaling around the origin keeps the text's top left corner in place. The scale is combined
  // with the current transform, not put in its place, so the page's own placement still holds.
  if (style.horizontalScale != 1 || style.verticalScale != 1) {
    const tq_matrix scale = tq_matrix::MakeScaleAround(style.horizontalScale, style.verticalScale, origin);
    D2D1_MATRIX_3X2_F m;
    D2DMatrixMultiply(m, ToD2DMatrix(scale), saved);
    deviceContext->SetTransform(m);
  }
  deviceContext->DrawTextLayout({static_cast<float>(origin.x), static_cast<float>(origin.y)},
                                style.layout.Get(), brush.Get());
  deviceContext->SetTransform(saved);
}

void DrawXFAText(CD2DRendererXFA* renderer, const WString& text, const tq_rect& rect,
                 const PDFXFA::XFAFont* font, const PDFXFA::XFAParagraph* paragraph, bool wrap) {
  if (text.empty()) return;
  tq_rect area = rect;
  if (paragraph) {
    area.x += paragraph->left;
    area.y += paragraph->top;
    area.width -= paragraph->left + paragraph->right;
    area.height -= paragraph->top + paragraph->bottom;
  }
  // Margins wider than the rectangle end here: a width of 20 with 12 on either side leaves -4,
  // which is not drawable.
  if (!CD2DRendererXFA::IsDrawable(area)) return;
  XFATextStyle style;
  FillXFATextStyle(style, font, paragraph);
  XFATextBox box;
  if (!LayoutXFAText(style, text, area.width, area.height, wrap, box)) return;
  IDrawingContextEx* context = renderer->GetContext();
  // Pushed only once layout has succeeded, and matched by the null call at the end; a return added
  // between the two would leave them unpaired.
  context->PushClip(&area);
  const PDFXFA::XFAColor black{};
  DrawXFATextLayout(style, renderer->GetDeviceContext(), tq_point(area.x, area.y + box.y),
                    font ? font->colour : black);
  context->PushClip(nullptr);
}

// A null edge gives a solid line with flat caps in the default colour. The edge's cap applies to
// the start of the line only; the end is always flat.
void MakeXFAEdgePen(XFAEdgePen& pen, ID2D1DeviceContext* deviceContext, const PDFXFA::XFAEdge* edge) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  TComPtr<ID2D1Factory> factory;
  deviceContext->GetFactory(factory.ReleaseAndGetAddressOf());
  const int32_t cap = edge ? edge->cap : 0;
  const int32_t stroke = edge ? edge->stroke : 0;
  D2D1_STROKE_STYLE_PROPERTIES properties{};
  properties.startCap = cap == 1   ? D2D1_CAP_STYLE_SQUARE
                        : cap == 2 ? D2D1_CAP_STYLE_TRIANGLE
                        : cap == 3 ? D2D1_CAP_STYLE_ROUND
                                   : D2D1_CAP_STYLE_FLAT;
  properties.endCap = D2D1_CAP_STYLE_FLAT;
  // Direct2D's dot style uses dashes of zero length, which show only because the cap gives them an
  // extent; flat dash caps would make dotted edges vanish.
  properties.dashCap = D2D1_CAP_STYLE_SQUARE;
  properties.lineJoin = D2D1_LINE_JOIN_MITER;
  properties.miterLimit = 0;
  properties.dashStyle = stroke == 1   ? D2D1_DASH_STYLE_DASH
                         : stroke == 2 ? D2D1_DASH_STYLE_DOT
                         : stroke == 3 ? D2D1_DASH_STYLE_DASH_DOT
                         : stroke == 4 ? D2D1_DASH_STYLE_DASH_DOT_DOT
                                       : D2D1_DASH_STYLE_SOLID;
  properties.dashOffset = 0;
  if (factory) factory->CreateStrokeStyle(properties, nullptr, 0, pen.style.ReleaseAndGetAddressOf());
  const PDFXFA::XFAColor black{};
  deviceContext->CreateSolidColorBrush(ColourOf(edge ? edge->colour : black), nullptr,
                                       pen.brush.ReleaseAndGetAddressOf());
}

// Returns null for other fill kinds or when the gradient stops cannot be created; FillXFARectangle
// accepts that and draws nothing. Pattern and stipple fills come out as a flat area of the main
// colour.
TComPtr<ID2D1Brush> XFAFillBrush(ID2D1DeviceContext* deviceContext, const PDFXFA::XFAFill& fill,
                                 const tq_rect& rect) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  switch (fill.kind) {
    case PDFXFA::XFAFillSolid:
    case PDFXFA::XFAFillPattern:
    case PDFXFA::XFAFillStipple: {
      TComPtr<ID2D1SolidColorBrush> brush;
      deviceContext->CreateSolidColorBrush(ColourOf(fill.colour), nullptr, brush.ReleaseAndGetAddressOf());
      return brush;
    }
    case PDFXFA::XFAFillLinear:
    case PDFXFA::XFAFillRadial: {
      const D2D1_GRADIENT_STOP stops[2] = {{0.0f, ColourOf(fill.colour)}, {1.0f, ColourOf(fill.gradient)}};
      TComPtr<ID2D1GradientStopCollection> collection;
      deviceContext->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP,
                                                  collection.ReleaseAndGetAddressOf());
      if (!collection) return nullptr;
      const double left = rect.x, top = rect.y, right = rect.x + rect.width, bottom = rect.y + rect.height;
      const double midX = left + rect.width / 2, midY = top + rect.height / 2;
      if (fill.kind == PDFXFA::XFAFillRadial) {
        // Half the diagonal, so the second colour is reached exactly at the corners: a 30 by 40
        // rectangle gives a radius of 25.
        const float radius =
            static_cast<float>(std::sqrt(rect.width * rect.width / 4 + rect.height * rect.height / 4));
        D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES properties{
            {static_cast<float>(midX), static_cast<float>(midY)}, {0, 0}, radius, radius};
        TComPtr<ID2D1RadialGradientBrush> brush;
        deviceContext->CreateRadialGradientBrush(properties, nullptr, collection.Get(),
                                                 brush.ReleaseAndGetAddressOf());
        return brush;
      }
      D2D1_POINT_2F from{0, 0}, to{0, 0};
      auto point = [](double x, double y) {
        return D2D1_POINT_2F{static_cast<float>(x), static_cast<float>(y)};
      };
      switch (fill.direction) {
        case 0:
          from = point(left, midY), to = point(right, midY);
          break;
        case 1:
          from = point(right, midY), to = point(left, midY);
          break;
        case 2:
          from = point(midX, top), to = point(midX, bottom);
          break;
        case 3:
          from = point(midX, bottom), to = point(midX, top);
          break;
        default:
          break;
      }
      TComPtr<ID2D1LinearGradientBrush> brush;
      deviceContext->CreateLinearGradientBrush({from, to}, nullptr, collection.Get(),
                                               brush.ReleaseAndGetAddressOf());
      return brush;
    }
    default:
      return nullptr;
  }
}

// Moves each edge half a unit away from zero after conversion to a whole number: 10 becomes 10.5,
// -3 becomes -3.5, and 0 becomes -0.5 because it is not above zero. Far edges are snapped from
// their own sum and not from a snapped width, so x 0 with width 10 spans -0.5 to 10.5.
D2D1_RECT_F SnapXFARectangle(const tq_rect& rect) {
  auto edge = [](double v) {
    const double whole = static_cast<double>(PDF::SaturateToInt32(v));
    return static_cast<float>(v > 0 ? whole + 0.5 : whole - 0.5);
  };
  return {edge(rect.x), edge(rect.y), edge(rect.x + rect.width), edge(rect.y + rect.height)};
}

void FillXFARectangle(CD2DRendererXFA* renderer, const tq_rect& rect, ID2D1Brush* brush) {
  if (!brush || !CD2DRendererXFA::IsDrawable(rect)) return;
  ID2D1DeviceContext* deviceContext = renderer->GetDeviceContext();
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  const D2D1_ANTIALIAS_MODE saved = deviceContext->GetAntialiasMode();
  // Antialiasing is off for the fill so that its edges are not blended, and the caller's mode is
  // put back for whatever is drawn next.
  deviceContext->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  deviceContext->FillRectangle(SnapXFARectangle(rect), brush);
  deviceContext->SetAntialiasMode(saved);
}

}  // namespace TQ::Graphics
