#pragma once
// What the XFA renderer draws every text, edge and fill with: text in a rectangle with an XFA font
// and paragraph (laid out by DirectWrite and placed by a line box of our own), the pen of an
// edge, the brush of a fill, and filled rectangles whose edges lie on pixel centres.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "platform/d2d/d2d1.h"
#include "platform/dwrite/dwrite.h"

struct IDWriteTextLayout;

namespace TQ {
namespace PDFXFA {
struct XFAColor;
struct XFAEdge;
struct XFAFill;
struct XFAFont;
struct XFAParagraph;
}  // namespace PDFXFA

namespace Graphics {

class CD2DRendererXFA;

// The style of one text drawing; it owns the layout it made.
struct XFATextStyle {
  TComPtr<IDWriteTextLayout> layout;
  int32_t horizontalAlign = 1;
  int32_t verticalAlign = 1;
  double horizontalScale = 1.0;
  double verticalScale = 1.0;
  WString typeface = u"Courier";
  double size = 10.0;
  // Weight / 50 in bits 0-7, stretch in bits 8-11, style in bits 12-13.
  uint32_t descriptor = 0;
  // 0: the natural height of the font.
  double lineHeight = 0;
};

// The rectangle a text was laid out in: x 0, y its vertical offset, its width and height.
struct XFATextBox {
  double x = 0, y = 0, width = 0, height = 0;
};

// Draws the text in the rectangle; either style may be absent.
void DrawXFAText(CD2DRendererXFA* renderer, const WString& text, const tq_rect& rect,
                 const PDFXFA::XFAFont* font, const PDFXFA::XFAParagraph* paragraph, bool wrap);
// Fills the style from the font (the defaults without one) and the paragraph's codes and height.
void FillXFATextStyle(XFATextStyle& style, const PDFXFA::XFAFont* font,
                      const PDFXFA::XFAParagraph* paragraph);
// Lays the text out for the available size; false when nothing could be laid out.
bool LayoutXFAText(XFATextStyle& style, const WString& text, double width, double height, bool wrap,
                   XFATextBox& box);
void DrawXFATextLayout(XFATextStyle& style, ID2D1DeviceContext* deviceContext, const tq_point& origin,
                       const PDFXFA::XFAColor& colour);

struct XFAEdgePen {
  TComPtr<ID2D1StrokeStyle> style;
  TComPtr<ID2D1SolidColorBrush> brush;
};
void MakeXFAEdgePen(XFAEdgePen& pen, ID2D1DeviceContext* deviceContext, const PDFXFA::XFAEdge* edge);

// The brush of a fill over the rectangle; null for kinds that paint nothing.
TComPtr<ID2D1Brush> XFAFillBrush(ID2D1DeviceContext* deviceContext, const PDFXFA::XFAFill& fill,
                                 const tq_rect& rect);
// Each edge truncated toward zero (saturating) and moved half a unit outward from zero, so that it
// lies on a pixel centre; filled aliased.
D2D1_RECT_F SnapXFARectangle(const tq_rect& rect);
void FillXFARectangle(CD2DRendererXFA* renderer, const tq_rect& rect, ID2D1Brush* brush);

}  // namespace Graphics
}  // namespace TQ
