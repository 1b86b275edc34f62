/*
 * Draws a popup note's window from the part rectangles its control supplies, and the tail that
 * ties it to its anchor. DrawControl settles opacity and colours, paints the frame and the rules
 * around the contents, then the text, the scroll bar and the corner triangles, switching
 * antialiasing between these steps. It ends with DrawConnector when the popup is edited or
 * hovered. DrawConnector finds the tail's tip with SegmentExit and strokes through a layer whose
 * mask leaves the popup out, so it can run last without covering the window.
 */
#include "engine/graphics/renderers/controls/popup_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/graphics/renderers/controls/field_control_renderers.h"
#include "engine/viewer/viewer_config.h"
#include "platform/dwrite/dwrite.h"

namespace TQ::Graphics {
namespace {

// Used for all three channels, a neutral grey of about 160 on a 0 to 255 scale.
const float kGrey = 0.627f;

void SetAliased(ID2D1RenderTarget* target, bool aliased) {
  target->SetAntialiasMode(aliased ? D2D1_ANTIALIAS_MODE_ALIASED : D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
}

D2D1_POINT_2F Point(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

// Adds one closed rectangle to an open sink. Each call is a figure of its own, which the alternate
// fill in DrawConnector relies on.
void AddRectFigure(ID2D1GeometrySink* sink, const tq_rect& r) {
  sink->BeginFigure(Point(r.x, r.y), D2D1_FIGURE_BEGIN_FILLED);
  sink->AddLine(Point(r.x + r.width, r.y));
  sink->AddLine(Point(r.x + r.width, r.y + r.height));
  sink->AddLine(Point(r.x, r.y + r.height));
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
}

}  // namespace

// For edge i, p[i] is the movement towards it and q[i] the distance still to go, so q[i] / p[i] is
// the parameter of the crossing. Example: a 10 by 10 rectangle at the origin, from (5, 5) to (25,
// 5), gives p[1] = 20 and q[1] = 5, so t = 0.25 and the exit is at x = 10. On false, t is left
// untouched.
bool SegmentExit(const tq_rect& rect, const tq_point& from, const tq_point& to, double& t) {
  // Cyrus-Beck against the four edges: the segment starts inside, so only the leaving
  // parameters count and the smallest of them is the exit.
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {from.x - rect.x, rect.x + rect.width - from.x, from.y - rect.y,
                       rect.y + rect.height - from.y};
  double exit = 1;
  for (int i = 0; i < 4; ++i) {
    // A negative distance puts `from` outside the rectangle; the negated comparison turns away NaN
    // too.
    if (!(q[i] >= 0)) return false;
    // Edges the segment runs along or away from have p[i] <= 0; skipping them also avoids dividing
    // by zero.
    if (p[i] > 0) exit = std::min(exit, q[i] / p[i]);
  }
  if (!(exit < 1)) return false;
  t = exit;
  return true;
}

// m_popup is a typed pointer to the same control the base receives, and no reference is taken
// through it here.
CD2DPopupRenderer::CD2DPopupRenderer(ID2D1RenderTarget* deviceContext, Controls::IControlPopup* control,
                                     Viewer::IViewerConfig* config, IDrawingContextEx* context)
    : CD2DControlRenderer(deviceContext, control, config, nullptr, context), m_popup(control) {}

void CD2DPopupRenderer::DrawControl(uint8_t flag, const tq_rect&) {
  if (!m_popup) return;
  ID2D1RenderTarget* target = Target();
  Viewer::IViewerConfig* config = GetConfig();
  Viewer::IViewerConfigPDF* pdf = config ? config->GetPDFSettings() : nullptr;
  const uint32_t flags = config ? config->GetFlags() : 0;
  double opacity = pdf ? pdf->GetPopupOpacity() : 1;
  // std::clamp passes NaN through, so a non-finite setting has to become 1 before the clamp below.
  if (!std::isfinite(opacity)) opacity = 1;
  m_opacity = flag ? 1.0f : static_cast<float>(std::clamp(opacity, 0.0, 1.0));

  const ColorRecord background = (flags & Viewer::ViewerBackgroundOverride) && config
                                     ? config->GetBackgroundOverrideColor()
                                     : m_popup->GetBackgroundColor();
  // The text colour falls back in steps: the viewer's override, then the PDF settings' default,
  // then black.
  const ColorRecord text = (flags & Viewer::ViewerTextColorOverride) && config
                               ? config->GetTextOverrideColor()
                           : pdf ? pdf->GetDefaultTextColor()
                                 : ControlColorRGB(0, 0, 0);
  TComPtr<ID2D1Brush> fill = TComPtr<ID2D1Brush>::Adopt(CreateSolidBrush(background));
  TComPtr<ID2D1Brush> ink = TComPtr<ID2D1Brush>::Adopt(CreateSolidBrush(text));
  TComPtr<ID2D1Brush> grey =
      TComPtr<ID2D1Brush>::Adopt(CreateSolidBrush(ControlColorRGB(kGrey, kGrey, kGrey)));
  TComPtr<ID2D1Brush> white = TComPtr<ID2D1Brush>::Adopt(CreateSolidBrush(ControlColorRGB(1, 1, 1)));

  // Part numbers up to 16 are read below, so kPopupPartCount must stay above 16.
  tq_rect part[Controls::kPopupPartCount];
  for (int32_t i = 0; i < Controls::kPopupPartCount; ++i) m_popup->GetPartRect(i, part[i]);
  const tq_rect& whole = part[13];
  const tq_rect& inner = part[16];
  const tq_rect& close = part[7];
  const tq_rect& contents = part[12];

  // Aliased drawing keeps the straight one-unit lines crisp; it is switched off again for text and
  // slanted edges.
  SetAliased(target, true);
  DrawRect(whole, fill.Get(), false, 0, 1);
  DrawRect(whole, grey.Get(), true, 1, 1);
  DrawRect(inner, grey.Get(), true, 1, 1);
  DrawRect(close, ink.Get(), true, 1, 1);
  StrokeLine(close.x + 2, close.y + close.height - 3, close.x + close.width - 3, close.y + close.height - 3,
             ink.Get(), 1, 2);

  // A grey and a white line side by side form an engraved rule above and below the contents, inset
  // by 4 from the inner frame.
  const double left = inner.x + 4, right = inner.x + inner.width - 4;
  const double top = contents.y, bottom = contents.y + contents.height;
  StrokeLine(left, top - 4, right, top - 4, grey.Get(), 1, 1);
  StrokeLine(left, top - 3, right, top - 3, white.Get(), 1, 1);
  StrokeLine(left, bottom + 3, right, bottom + 3, grey.Get(), 1, 1);
  StrokeLine(left, bottom + 4, right, bottom + 4, white.Get(), 1, 1);

  SetAliased(target, false);
  const double dpi = config ? config->GetDpi() : 96;
  // The font size scales with the resolution: 12 at 144 dpi becomes 18. A dpi that is not positive
  // counts as 96, and an unusable result falls back to 12 on the next line.
  double size = (pdf ? pdf->GetDefaultFontSize() : 12) * (dpi > 0 ? dpi : 96) / 96;
  if (!std::isfinite(size) || size <= 0) size = 12;
  const char16_t* family = pdf && pdf->GetDefaultFontName() ? pdf->GetDefaultFontName() : u"Arial";
  TComPtr<IDWriteTextFormat> regular, bold;
  // CreateTextFormat takes the size by pointer, so each format gets its own copy.
  double regularSize = size, boldSize = size;
  CreateTextFormat(regular.ReleaseAndGetAddressOf(), family, &regularSize, 0, false, false, 1);
  CreateTextFormat(bold.ReleaseAndGetAddressOf(), family, &boldSize, 0, true, false, 1);
  DrawLayout(contents, m_popup->GetTextLayout(), ink.Get(), 0, m_popup->GetScrollPosition(),
             flag ? m_popup->GetEditor() : nullptr);
  // The names cross over here: `caption` holds the control's title and is set in the regular face,
  // while `title` holds its subject and is set in bold.
  const WString caption = m_popup->GetTitle();
  const WString title = m_popup->GetSubject();
  DrawPlainText(caption.c_str(), part[15], regular.Get(), ink.Get(), false);
  DrawPlainText(title.c_str(), part[14], bold.Get(), ink.Get(), false);

  SetAliased(target, true);
  DrawRect(part[11], grey.Get(), true, 1, 1);
  DrawRect(part[10], grey.Get(), false, 0, 1);
  SetAliased(target, false);
  // Parts 8 and 9 become mirrored triangles with their right angles at the lower left and the
  // lower right.
  const tq_rect& l = part[8];
  FillTriangle(target, GetFactory(), grey.Get(), Point(l.x, l.y + l.height), Point(l.x, l.y),
               Point(l.x + l.width, l.y + l.height));
  const tq_rect& r = part[9];
  FillTriangle(target, GetFactory(), grey.Get(), Point(r.x + r.width, r.y + r.height),
               Point(r.x + r.width, r.y), Point(r.x, r.y + r.height));

  if (flag || m_popup->IsHovered()) DrawConnector();
}

// The tip is the point where the line from the anchor's centre to the popup's centre leaves the
// anchor. Two strokes run from it to points on either side of the popup's centre, and the mask
// hides what falls inside the popup.
void CD2DPopupRenderer::DrawConnector() {
  if (!m_popup) return;
  ID2D1RenderTarget* target = Target();
  tq_rect anchor{};
  if (!m_popup->GetAnchorRect(anchor)) return;
  const tq_rect popup = m_popup->GetRect();
  const tq_point from{anchor.x + anchor.width / 2, anchor.y + anchor.height / 2};
  const tq_point centre{popup.x + popup.width / 2, popup.y + popup.height / 2};
  double t = 0;
  if (!SegmentExit(anchor, from, centre, t)) return;
  const tq_point tip{from.x + (centre.x - from.x) * t, from.y + (centre.y - from.y) * t};
  const double dx = centre.x - tip.x, dy = centre.y - tip.y;
  const double length = std::hypot(dx, dy);
  // The length divides the normal below, so zero or a non-finite value has to stop here.
  if (!(length > 0) || !std::isfinite(length)) return;
  ID2D1Factory* factory = GetFactory();
  if (!factory) return;

  // The tail shows only outside the popup: the mask is the box around the anchor and the popup
  // with the popup cut out (two figures filled alternately).
  const double boxX = std::min(anchor.x, popup.x), boxY = std::min(anchor.y, popup.y);
  const tq_rect box{boxX, boxY, std::max(anchor.x + anchor.width, popup.x + popup.width) - boxX,
                    std::max(anchor.y + anchor.height, popup.y + popup.height) - boxY};
  TComPtr<ID2D1PathGeometry> mask;
  if (FAILED(factory->CreatePathGeometry(mask.ReleaseAndGetAddressOf())) || !mask) return;
  {
    TComPtr<ID2D1GeometrySink> sink;
    if (FAILED(mask->Open(sink.ReleaseAndGetAddressOf())) || !sink) return;
    // A point in the popup lies in both figures and so counts as outside the mask. With winding
    // fill the two rectangles, drawn in the same direction, would add up and the popup would stay
    // covered.
    sink->SetFillMode(D2D1_FILL_MODE_ALTERNATE);
    AddRectFigure(sink.Get(), box);
    AddRectFigure(sink.Get(), popup);
    // Direct2D needs the sink closed before the geometry can serve as a mask.
    if (FAILED(sink->Close())) return;
  }
  // The tail is the popup's own background darkened by a tenth: a channel of 1.0 becomes 0.9.
  D2D1_COLOR_F base = ToColorF(m_popup->GetBackgroundColor(), false);
  TComPtr<ID2D1Brush> tail = TComPtr<ID2D1Brush>::Adopt(
      CreateSolidBrush(ControlColorRGB(base.r * 0.9f, base.g * 0.9f, base.b * 0.9f)));
  TComPtr<ID2D1Layer> layer;
  if (FAILED(target->CreateLayer(nullptr, layer.ReleaseAndGetAddressOf())) || !layer) return;
  // Each PushLayer needs its PopLayer, so there must be no return between here and the end.
  target->PushLayer(D2D1::LayerParameters(D2D1::InfiniteRect(), mask.Get()), layer.Get());
  const double spread = std::min(popup.width, popup.height) / 6;
  // (nx, ny) is perpendicular to the tail and `spread` long. For a 180 by 120 popup the spread is
  // 20; with dx = 30 and dy = 40 the length is 50 and the offset is (-16, 12).
  const double nx = -dy / length * spread, ny = dx / length * spread;
  SetAliased(target, false);
  StrokeLine(tip.x, tip.y, centre.x + nx, centre.y + ny, tail.Get(), 1, 3);
  StrokeLine(tip.x, tip.y, centre.x - nx, centre.y - ny, tail.Get(), 1, 3);
  target->PopLayer();
}

}  // namespace TQ::Graphics
