/*
 * Draws one laid-out XFA page through a drawing context and the Direct2D device context beneath
 * it. Begin only records the matrix, clip and flags; the first Next applies them, and the whole
 * page is drawn in that call. Items are dispatched by kind, and containers recurse into their
 * children with the origin moved to their inner corner. All of this works on one shared device
 * transform, so code that changes it for an item does so inside a scope that puts it back.
 * SetActive(false) takes back the page's clip, matrix and quality level, and the destructor
 * restores the saved Direct2D state.
 */
#include "engine/graphics/renderers/xfa/xfa_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/renderers/d2d_blocks.h"
#include "engine/graphics/renderers/xfa/xfa_text.h"
#include "engine/pdf/forms/xfa/xfa_layout.h"

namespace TQ::Graphics {

namespace {

using PDFXFA::XFABorder;
using PDFXFA::XFAContent;
using PDFXFA::XFADrawable;
using PDFXFA::XFAEdge;
using PDFXFA::XFAMargins;

// Beyond this a length or a thickness is no drawing any device can show: refused.
constexpr double kMaxLength = 1e6;

D2D1_POINT_2F Pt(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

// The size is not clamped: a width of 10 with margins of 6 and 6 gives -2. Callers rely on
// IsDrawable to turn such a rectangle away.
tq_rect Reduced(const tq_rect& r, const XFAMargins& m) {
  return tq_rect(r.x + m.left, r.y + m.top, r.width - m.left - m.right, r.height - m.top - m.bottom);
}

tq_rect BoundsOf(const XFADrawable& item) { return tq_rect(item.x, item.y, item.width, item.height); }

ColorRecord Rgb(uint8_t r, uint8_t g, uint8_t b) {
  ColorRecord colour{ColorTagRGB8, {}, 0};
  colour.data[0] = r;
  colour.data[1] = g;
  colour.data[2] = b;
  return colour;
}

bool EdgeDrawable(const XFAEdge* edge) {
  const double width = edge ? edge->thickness : 0.5;
  return (!edge || !edge->hidden) && width >= 0 && width <= kMaxLength / 1000;
}

// Restores the device transform when a drawable is done.
class CTransformScope {
 public:
  // Only a plain pointer is kept, so the context must outlive the scope. Nested scopes unwind in
  // reverse order, each back to the transform it found.
  explicit CTransformScope(ID2D1DeviceContext* deviceContext) : m_deviceContext(deviceContext) {
    deviceContext->GetTransform(&m_saved);
  }
  ~CTransformScope() { m_deviceContext->SetTransform(m_saved); }
  CTransformScope(const CTransformScope&) = delete;
  CTransformScope& operator=(const CTransformScope&) = delete;

 private:
  ID2D1DeviceContext* m_deviceContext;
  D2D1_MATRIX_3X2_F m_saved;
};

// A path geometry built through its sink; null when it cannot be made.
template <class Build>
TComPtr<ID2D1PathGeometry> NewPath(ID2D1DeviceContext* deviceContext, Build&& build) {
  TComPtr<ID2D1Factory> factory;
  deviceContext->GetFactory(factory.ReleaseAndGetAddressOf());
  TComPtr<ID2D1PathGeometry> path;
  if (!factory || FAILED(factory->CreatePathGeometry(path.ReleaseAndGetAddressOf())) || !path) return nullptr;
  TComPtr<ID2D1GeometrySink> sink;
  if (FAILED(path->Open(sink.ReleaseAndGetAddressOf())) || !sink) return nullptr;
  build(sink.Get());
  // Close fails when a figure was left open or the sink met an error, so `build` has to end each
  // figure it begins.
  if (FAILED(sink->Close())) return nullptr;
  return path;
}

}  // namespace

bool CD2DRendererXFA::IsUsable(double value) {
  return std::isfinite(value) && std::fabs(value) <= kMaxLength;
}

// Empty rectangles pass, negative ones do not. NaN and infinities fall out through IsUsable.
bool CD2DRendererXFA::IsDrawable(const tq_rect& rect) {
  return IsUsable(rect.x) && IsUsable(rect.y) && IsUsable(rect.width) && IsUsable(rect.height) &&
         rect.width >= 0 && rect.height >= 0;
}

CD2DRendererXFA::CD2DRendererXFA(IDrawingContext* context, IDrawingContextEx* contextEx,
                                 ID2D1DeviceContext* deviceContext, PDFXFA::XFALayoutPage* page,
                                 const RenderSettings& settings)
    : m_page(page), m_context(context), m_contextEx(contextEx) {
  // A throw here or below leaves no object, so the destructor will not run; the checks therefore
  // come before the device state is changed.
  if (!deviceContext || !context || !contextEx) ThrowPlatformError(E_POINTER);
  // The page is walked later, in Next, so a reference is held beside the plain pointer.
  if (page) m_pageHold.Assign(static_cast<IRefObject*>(page));
  m_savedQuality = context->GetQualityLevel();
  m_deviceContext = deviceContext;
  TComPtr<ID2D1Factory> factory;
  deviceContext->GetFactory(factory.ReleaseAndGetAddressOf());
  if (factory) factory->CreateDrawingStateBlock(nullptr, nullptr, m_savedState.ReleaseAndGetAddressOf());
  if (!m_savedState) ThrowPlatformError(E_POINTER);
  // Saved before the text antialias mode is set, so that the restore in the destructor undoes that
  // change as well.
  deviceContext->SaveDrawingState(m_savedState.Get());
  deviceContext->SetTextAntialiasMode(TextAntialiasModeOf(settings.textAntialias));
}

// A Direct2D drawing state holds the transform and antialias modes but no clips, and the quality
// level is not put back here. SetActive(false) must therefore have run before destruction if Next
// did.
CD2DRendererXFA::~CD2DRendererXFA() {
  if (m_deviceContext && m_savedState) m_deviceContext->RestoreDrawingState(m_savedState.Get());
}

// A null matrix keeps the one already set, while a null clip removes the clip. Matrix and clip are
// read only by the first Next, so calling this later changes nothing but the flags in effect.
void CD2DRendererXFA::Begin(int32_t, const tq_matrix* matrix, const tq_rect* clip, uint32_t flags) {
  if (matrix) m_matrix = *matrix;
  m_clip = tq_rect();
  m_hasClip = clip != nullptr;
  if (clip) m_clip = *clip;
  m_flags = flags;
}

// Returns false in every case: there is no further step to ask for. The setup is done even without
// a page, and SetActive(false) undoes it either way.
bool CD2DRendererXFA::Next() {
  if (m_firstStep) {
    m_firstStep = false;
    m_context->SetQualityLevel(0);
    // The matrix in force has to be fetched before the page's own is combined with it, since
    // SetActive(false) hands it back.
    m_contextEx->Transform(m_savedMatrix, 0);
    tq_matrix begin = m_matrix;
    m_contextEx->Transform(begin, 2);
    if (m_hasClip) {
      m_contextEx->PushClip(&m_clip);
      m_clipPushed = true;
    }
  }
  if (!m_page) return false;
  // Content areas wait for the second loop, so their children paint over everything drawn here.
  for (const auto& item : m_page->items) {
    if (!item || item->kind == PDFXFA::XFAKindContentArea || Skipped(*item)) continue;
    DrawByKind(*item, BoundsOf(*item), 0);
  }
  for (const auto& item : m_page->items) {
    if (!item || item->kind != PDFXFA::XFAKindContentArea) continue;
    if ((m_flags & kXFAPrintFlags) && !item->printable) continue;
    // Only the position matters, as the area's own size is neither drawn nor used as a clip.
    if (!IsUsable(item->x) || !IsUsable(item->y)) continue;
    CTransformScope scope(m_deviceContext.Get());
    Translate(item->x, item->y);
    for (const auto& child : item->children)
      if (child && !Skipped(*child)) DrawByKind(*child, BoundsOf(*child), 1);
  }
  return false;
}

// Activation needs no work. On deactivation the clip goes first, then the matrix, the reverse of
// the order in which Next set them.
void CD2DRendererXFA::SetActive(bool active) {
  if (active) return;
  if (m_clipPushed) {
    m_contextEx->PushClip(nullptr);
    m_clipPushed = false;
  }
  // Before the first Next the saved matrix was never filled in, and setting it would replace a
  // transform this object had not touched.
  if (!m_firstStep) m_contextEx->Transform(m_savedMatrix, 1);
  m_context->SetQualityLevel(m_savedQuality);
}

bool CD2DRendererXFA::Skipped(const XFADrawable& item) const {
  return item.hidden || ((m_flags & kXFAPrintFlags) && !item.printable);
}

// Adds to the current transform and restores nothing, so callers open a CTransformScope first.
void CD2DRendererXFA::Translate(double dx, double dy) {
  tq_matrix move = tq_matrix::MakeTranslate(dx, dy);
  m_contextEx->Transform(move, 2);
}

// The bounds come from the parent rather than from the item, because stacked, flowing and table
// layouts choose the place of a child themselves. Containers at the nesting limit are dropped
// whole, which bounds the recursion; draws and fields are still drawn there.
void CD2DRendererXFA::DrawByKind(const XFADrawable& item, const tq_rect& bounds, uint32_t depth) {
  if (!IsDrawable(bounds)) return;
  switch (item.kind) {
    case PDFXFA::XFAKindDraw:
      DrawDraw(item, bounds);
      break;
    case PDFXFA::XFAKindField:
      DrawField(item, bounds);
      break;
    case PDFXFA::XFAKindPositioned:
    case PDFXFA::XFAKindLaidOut:
      if (depth < PDFXFA::kMaxXFANesting) DrawContainer(item, bounds, depth);
      break;
    default:
      break;
  }
}

void CD2DRendererXFA::DrawContainer(const XFADrawable& item, const tq_rect& bounds, uint32_t depth) {
  // Drawn before the origin moves, as `bounds` is in the parent's coordinates.
  DrawBorder(item.border ? &*item.border : nullptr, bounds);
  const tq_rect inner = Reduced(bounds, item.margins);
  // Margins that eat up the whole box do not hide the children: a negative inner size is let
  // through as long as the inner corner is usable.
  if (!IsDrawable(inner) && !(IsUsable(inner.x) && IsUsable(inner.y))) return;
  CTransformScope scope(m_deviceContext.Get());
  Translate(inner.x, inner.y);
  // A positioned container places its children by their own coordinates, whatever its layout field
  // holds.
  const int32_t layout = item.kind == PDFXFA::XFAKindPositioned ? 0 : item.layout;
  switch (layout) {
    case 0:
      for (const auto& child : item.children)
        if (child && !Skipped(*child)) DrawByKind(*child, BoundsOf(*child), depth + 1);
      break;
    case 1: {
      // Children are stacked from the top and their own x and y are ignored. One with presence 2
      // takes no room, while one skipped for another reason leaves a gap of its height.
      double y = 0;
      for (const auto& child : item.children) {
        if (!child || child->presence == 2) continue;
        if (!Skipped(*child)) DrawByKind(*child, tq_rect(0, y, child->width, child->height), depth + 1);
        y += child->height;
      }
      break;
    }
    case 2: {
      double x = 0, y = 0, rowHeight = 0;
      bool rowStarted = false;
      for (const auto& child : item.children) {
        if (!child || child->presence == 2) continue;
        // With an inner width of 100 and children 60, 30 and 40 wide, the third finds 10 left and
        // starts a new row, below the tallest child of the row before.
        if (rowStarted && inner.width - x < child->width) {
          y += rowHeight;
          x = 0;
          rowHeight = 0;
        }
        rowStarted = true;
        if (!Skipped(*child)) DrawByKind(*child, tq_rect(x, y, child->width, child->height), depth + 1);
        x += child->width;
        rowHeight = std::max(rowHeight, child->height);
      }
      break;
    }
    case 4:
      DrawTable(item, depth);
      break;
    default:
      break;
  }
}

// Works in the table's inner coordinates, set up by DrawContainer. Rows are stacked by their
// heights, and the column widths are shared by all of them.
void CD2DRendererXFA::DrawTable(const XFADrawable& table, uint32_t depth) {
  double y = 0;
  const size_t columnCount = table.columns.size();
  double tableWidth = 0;
  for (double w : table.columns) tableWidth += w;
  for (const auto& row : table.children) {
    if (!row || row->presence == 2) continue;
    // An undrawn row still keeps its height so that the rows below stay in place; only presence 2
    // closes the gap. The row itself counts as one nesting level, hence the test on depth + 1 and
    // the depth + 2 for its cells.
    if (row->presence != 0 || ((m_flags & kXFAPrintFlags) && !row->printable) ||
        depth + 1 >= PDFXFA::kMaxXFANesting) {
      y += row->height;
      continue;
    }
    const double rowWidth = row->width > 0 ? row->width : tableWidth;
    DrawBorder(row->border ? &*row->border : nullptr, tq_rect(0, y, rowWidth, row->height));
    // A row that is not laid out gets layout 0, which draws its border but no cells.
    const int32_t rowLayout = row->kind == PDFXFA::XFAKindLaidOut ? row->layout : 0;
    if (rowLayout == 5 || rowLayout == 6) {
      const size_t count = row->children.size();
      double x = 0;
      size_t column = 0;
      for (size_t n = 0; n < count; ++n) {
        // Layout 6 takes the cells from last to first but still fills the columns from the left:
        // A, B, C appear as C, B, A.
        const XFADrawable* cell = row->children[rowLayout == 5 ? n : count - 1 - n].get();
        if (!cell) continue;
        // A span of -1 counts one column; one beyond the remaining columns takes what remains.
        const size_t remaining = columnCount > column ? columnCount - column : 0;
        const uint64_t asked = cell->columnSpan < 0 ? 1 : static_cast<uint64_t>(cell->columnSpan);
        const size_t span = static_cast<size_t>(std::min<uint64_t>(asked, remaining));
        double width = 0;
        // With columns 20, 30 and 50, a first cell spanning 2 is 50 wide; a second one asking for
        // 5 gets the one column left, 50 as well. Once the columns are used up, further cells are
        // 0 wide.
        for (size_t c = column; c < column + span; ++c) width += table.columns[c];
        column += span;
        const tq_rect rect(x, y, width, row->height);
        // A skipped cell has already used up its columns and still moves x, so the cells after it
        // keep their places.
        if (!Skipped(*cell)) {
          if (rowLayout == 5) m_contextEx->PushClip(&rect);
          DrawByKind(*cell, rect, depth + 2);
          if (rowLayout == 5) m_contextEx->PushClip(nullptr);
        }
        x += width;
      }
    }
    y += row->height;
  }
}

// The border takes the full bounds; caption and content share what the margins leave, and the
// caption does not shrink the room for the content. The scope ends any rotation with the method.
void CD2DRendererXFA::DrawDraw(const XFADrawable& item, const tq_rect& bounds) {
  CTransformScope scope(m_deviceContext.Get());
  tq_rect rect = bounds;
  if (item.rotate != 0) {
    // Rotated about the top-left corner, counter-clockwise on the page.
    tq_matrix turn;
    turn.RotateAround(-item.rotate, tq_point(bounds.x, bounds.y), false);
    m_contextEx->Transform(turn, 2);
  }
  DrawBorder(item.border ? &*item.border : nullptr, rect);
  rect = Reduced(rect, item.margins);
  const PDFXFA::XFAFont* font = item.font ? &*item.font : nullptr;
  if (item.caption && item.caption->hasValue && item.caption->presence == 0) {
    const PDFXFA::XFACaption& caption = *item.caption;
    // A caption without a font of its own takes the item's; a missing paragraph has no such
    // fallback.
    DrawXFAText(this, caption.value, Reduced(rect, caption.margins), caption.font ? &*caption.font : font,
                caption.paragraph ? &*caption.paragraph : nullptr, true);
  }
  if (item.content) DrawContent(item, *item.content, rect);
}

void CD2DRendererXFA::DrawContent(const XFADrawable& item, const XFAContent& content, const tq_rect& rect) {
  if (!IsDrawable(rect)) return;
  const PDFXFA::XFAFont* font = item.font ? &*item.font : nullptr;
  const PDFXFA::XFAParagraph* paragraph = item.paragraph ? &*item.paragraph : nullptr;
  switch (content.kind) {
    case PDFXFA::XFAContentText:
    case PDFXFA::XFAContentRichText:
      DrawXFAText(this, content.text, rect, font, paragraph, true);
      break;
    case PDFXFA::XFAContentImage:
      DrawImage(content, rect);
      break;
    case PDFXFA::XFAContentLine: {
      // Without an edge the line is still drawn, with the default thickness that StrokeLine gives
      // a null edge.
      const XFAEdge* edge = content.edges.empty() ? nullptr : &content.edges[0];
      if (content.rising)
        StrokeLine(edge, Pt(rect.x, rect.y + rect.height), Pt(rect.x + rect.width, rect.y));
      else
        StrokeLine(edge, Pt(rect.x, rect.y), Pt(rect.x + rect.width, rect.y + rect.height));
      break;
    }
    case PDFXFA::XFAContentRectangle:
      // Filled before the edges are stroked, so the fill cannot cover the inner half of the lines.
      if (content.fill) {
        TComPtr<ID2D1Brush> brush = XFAFillBrush(m_deviceContext.Get(), *content.fill, rect);
        FillXFARectangle(this, rect, brush.Get());
      }
      StrokeEdges(content.edges, rect);
      break;
    case PDFXFA::XFAContentArc:
      DrawArc(content, rect);
      break;
    default:
      break;
  }
}

void CD2DRendererXFA::DrawImage(const XFAContent& content, const tq_rect& rect) {
  IBitmapData* image = content.image.Get();
  if (!image) return;
  const double w = image->GetWidth(), h = image->GetHeight();
  if (w <= 0 || h <= 0) return;
  double sx = 1, sy = 1;
  // A 200 by 100 image in a 100 by 100 rectangle becomes 100 by 100 under aspect 0, but 100 by 50
  // in the default case, which fits it whole. Aspects 3 and 4 match only the width or only the
  // height and may run past the rectangle.
  switch (content.aspect) {
    case 0:
      sx = rect.width / w;
      sy = rect.height / h;
      break;
    case 2: {
      // Without a resolution of its own an image has 72 pixels to the inch.
      const double resolution = content.resolution > 0 ? content.resolution : 72;
      // The size follows from the resolution alone: 300 pixels at 144 to the inch are scaled by
      // 0.5 and take 150 units.
      sx = sy = 72 / resolution;
      break;
    }
    case 3:
      sx = sy = rect.width / w;
      break;
    case 4:
      sx = sy = rect.height / h;
      break;
    default:
      sx = sy = std::min(rect.width / w, rect.height / h);
      break;
  }
  // An empty rectangle leads to a scale of 0 in the fitted cases, and nothing is drawn.
  if (!IsUsable(sx) || !IsUsable(sy) || sx <= 0 || sy <= 0) return;
  // The image hangs from the top-left corner; room left over stays at the right and bottom.
  const tq_matrix placement(sx, 0, 0, sy, rect.x, rect.y);
  m_contextEx->DrawBitmap(image, &placement, nullptr, 1, false);
}

void CD2DRendererXFA::DrawArc(const XFAContent& content, const tq_rect& rect) {
  const XFAEdge* edge = content.edges.empty() ? nullptr : &content.edges[0];
  const double width = edge ? edge->thickness : 0.5;
  const double start = content.startAngle, sweep = content.sweepAngle;
  if (!std::isfinite(start) || !std::isfinite(sweep) || std::fabs(start) > 1e6 || std::fabs(sweep) > 1e6)
    return;
  double rx = rect.width / 2, ry = rect.height / 2;
  // A circular arc takes the smaller radius and stays centred in the rectangle.
  if (content.circular) rx = ry = std::min(rx, ry);
  const double cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  XFAEdgePen pen;
  const bool stroke = EdgeDrawable(edge);
  if (stroke) MakeXFAEdgePen(pen, dc, edge);
  TComPtr<ID2D1Brush> fill;
  if (content.fill) fill = XFAFillBrush(dc, *content.fill, rect);
  // A full turn would start and end at the same point, which an arc segment cannot express, so it
  // is drawn as an ellipse.
  if (sweep >= 360) {
    const D2D1_ELLIPSE ellipse{Pt(cx, cy), static_cast<float>(rx), static_cast<float>(ry)};
    if (fill) {
      // The mode is changed for the fill alone and put back before the outline is drawn.
      const D2D1_ANTIALIAS_MODE saved = dc->GetAntialiasMode();
      dc->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
      dc->FillEllipse(ellipse, fill.Get());
      dc->SetAntialiasMode(saved);
    }
    if (stroke && pen.brush)
      dc->DrawEllipse(ellipse, pen.brush.Get(), static_cast<float>(width), pen.style.Get());
    return;
  }
  if (sweep == 0) return;
  // A start of 0 and a sweep of 90 run from the rightmost point (cx + rx, cy) to the topmost (cx,
  // cy - ry).
  const double a0 = start * std::numbers::pi / 180, a1 = (start + sweep) * std::numbers::pi / 180;
  // Counter-clockwise on the page: y grows downward on the device.
  const D2D1_POINT_2F from = Pt(cx + rx * std::cos(a0), cy - ry * std::sin(a0));
  const D2D1_POINT_2F to = Pt(cx + rx * std::cos(a1), cy - ry * std::sin(a1));
  // Two end points and two radii fit several arcs; the sweep's sign picks the direction, and its
  // size, above 180 or not, the longer or the shorter way round.
  const D2D1_ARC_SEGMENT arc{
      to,
      {static_cast<float>(rx), static_cast<float>(ry)},
      0,
      sweep > 0 ? D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE : D2D1_SWEEP_DIRECTION_CLOCKWISE,
      std::fabs(sweep) > 180 ? D2D1_ARC_SIZE_LARGE : D2D1_ARC_SIZE_SMALL};
  if (fill) {
    // The fill is a pie slice closed through the centre. The outline below is an open figure of
    // the arc alone, so the two radii are not stroked.
    TComPtr<ID2D1PathGeometry> pie = NewPath(dc, [&](ID2D1GeometrySink* sink) {
      sink->BeginFigure(Pt(cx, cy), D2D1_FIGURE_BEGIN_FILLED);
      sink->AddLine(from);
      sink->AddArc(arc);
      sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    });
    if (pie) dc->FillGeometry(pie.Get(), fill.Get());
  }
  if (stroke && pen.brush) {
    TComPtr<ID2D1PathGeometry> path = NewPath(dc, [&](ID2D1GeometrySink* sink) {
      sink->BeginFigure(from, D2D1_FIGURE_BEGIN_HOLLOW);
      sink->AddArc(arc);
      sink->EndFigure(D2D1_FIGURE_END_OPEN);
    });
    if (path) dc->DrawGeometry(path.Get(), pen.brush.Get(), static_cast<float>(width), pen.style.Get());
  }
}

// Splits the field into a caption strip and a rest for the widget, and draws both under a clip.
// The clip is popped on the last line, so an early return added in between would leave it on the
// stack.
void CD2DRendererXFA::DrawField(const XFADrawable& item, const tq_rect& bounds) {
  CTransformScope scope(m_deviceContext.Get());
  if (item.rotate != 0) {
    tq_matrix turn;
    turn.RotateAround(-item.rotate, tq_point(bounds.x, bounds.y), false);
    m_contextEx->Transform(turn, 2);
  }
  // Comes before the clip, which would otherwise cut off the part of the border's line lying
  // outside the bounds.
  DrawBorder(item.border ? &*item.border : nullptr, bounds);
  m_contextEx->PushClip(&bounds);
  tq_rect content = Reduced(bounds, item.margins);
  const PDFXFA::XFAFont* font = item.font ? &*item.font : nullptr;
  const PDFXFA::XFAParagraph* paragraph = item.paragraph ? &*item.paragraph : nullptr;
  const int32_t widgetKind = item.widget ? item.widget->kind : PDFXFA::XFAWidgetText;
  // Presence 2 removes the caption and its room. With any other value the strip is set aside, but
  // the text is drawn only for presence 0.
  if (item.caption && item.caption->presence != 2) {
    const PDFXFA::XFACaption& caption = *item.caption;
    const XFAMargins& m = caption.margins;
    const PDFXFA::XFAFont* captionFont = caption.font ? &*caption.font : font;
    const PDFXFA::XFAParagraph* captionPara = caption.paragraph ? &*caption.paragraph : nullptr;
    // A button has no strip: its caption gets the whole content area.
    if (widgetKind == PDFXFA::XFAWidgetButton) {
      if (caption.presence == 0)
        DrawXFAText(this, caption.value, Reduced(content, m), captionFont, captionPara, true);
    } else {
      const tq_rect F = content;
      tq_rect C = F;
      const double R = caption.reserve;
      // A given reserve fixes the strip's size. In a field 200 by 20 a reserve of 50 at placement
      // 0 gives the caption x 0 to 50 and leaves the widget 150 from x 50.
      if (R > 0 && IsUsable(R)) {
        switch (caption.placement) {
          case 0:
            C = tq_rect(F.x, F.y, R, F.height);
            break;
          case 1:
            C = tq_rect(F.x + F.width - R, F.y, R, F.height);
            break;
          case 2:
            C = tq_rect(F.x, F.y, F.width, R);
            break;
          case 3:
            C = tq_rect(F.x, F.y + F.height - R, F.width, R);
            break;
          default:
            break;
        }
      } else if (caption.placement <= 3) {
        // Without a reserve the text is measured. Empty or unmeasurable text leaves both sizes 0,
        // so the strip is made of the margins alone, stretched along the field's side.
        double mw = 0, mh = 0;
        if (caption.hasValue && !caption.value.empty()) {
          double available = F.width - m.left - m.right;
          // When the two margins leave less than nothing, the right one is disregarded.
          if (available < 0) available = std::max(0.0, F.width - m.left);
          XFATextStyle style;
          FillXFATextStyle(style, captionFont, nullptr);
          XFATextBox box;
          if (LayoutXFAText(style, caption.value, available, 0, available > 0, box)) {
            mw = box.width;
            // The strip is at least one font size high, even if the measured box is lower.
            mh = std::max(box.height, style.size);
          }
        }
        const double l = m.left, t = m.top, r = m.right, b = m.bottom;
        switch (caption.placement) {
          case 0:
          case 1:
            C = tq_rect(F.x, F.y, mw + l + r, std::max(mh + t + b, F.height));
            // The strip is built at the left edge and then moved to the right one, but only in a
            // field wider than the caption's two margins.
            if (caption.placement == 1 && F.width > l + r) C.x = F.x + F.width - C.width;
            break;
          case 2:
          case 3:
            C = tq_rect(F.x, F.y, std::max(mw + l + r, F.width), mh + t + b);
            if (caption.placement == 3 && F.height > t + b) C.y = F.y + F.height - C.height;
            break;
          default:
            break;
        }
      }
      // Takes the strip off the content area. The clamps keep the rest from turning negative: a
      // strip wider than the field leaves a width of 0, and the widget is then not drawn.
      switch (caption.placement) {
        case 0:
          content.x += std::min(C.width, content.width);
          content.width = std::max(0.0, content.width - C.width);
          break;
        case 1:
          content.width = std::max(0.0, content.width - C.width);
          break;
        case 2:
          content.y += std::min(C.height, content.height);
          content.height = std::max(0.0, content.height - C.height);
          break;
        case 3:
          content.height = std::max(0.0, content.height - C.height);
          break;
        default:
          break;
      }
      if (caption.presence == 0 && caption.hasValue)
        DrawXFAText(this, caption.value, Reduced(C, m), captionFont, captionPara, true);
    }
  }
  if (content.width > 0 && content.height > 0 && item.widget && IsDrawable(content)) {
    const PDFXFA::XFAFieldWidget& widget = *item.widget;
    // The widget's margins can still make this negative; the drawing methods refuse such a
    // rectangle themselves, and the direct image and text calls are guarded here.
    const tq_rect rect = Reduced(content, widget.margins);
    const XFABorder* border = widget.border ? &*widget.border : nullptr;
    switch (widget.kind) {
      case PDFXFA::XFAWidgetButton:
        DrawBorder(border, rect);
        break;
      case PDFXFA::XFAWidgetCheckButton:
        DrawCheckButton(item, rect);
        break;
      case PDFXFA::XFAWidgetChoiceList:
        DrawChoiceList(item, rect);
        break;
      case PDFXFA::XFAWidgetImageEdit:
        DrawBorder(border, rect);
        if (item.content && item.content->kind == PDFXFA::XFAContentImage && IsDrawable(rect))
          DrawImage(*item.content, rect);
        break;
      default:
        DrawBorder(border, rect);
        if (item.content && item.content->kind == PDFXFA::XFAContentText && IsDrawable(rect))
          DrawXFAText(this, item.content->text, rect, font, paragraph, widget.wrap);
        break;
    }
  }
  m_contextEx->PushClip(nullptr);
}

// Draws the frame and, when the button is on, its mark. `item` must have a widget, which DrawField
// has checked.
void CD2DRendererXFA::DrawCheckButton(const XFADrawable& item, const tq_rect& rect) {
  const PDFXFA::XFAFieldWidget& widget = *item.widget;
  if (!IsDrawable(rect) || !IsUsable(widget.size)) return;
  // The box is the largest square that fits, up to the widget's size, and is centred vertically at
  // the left edge. A rectangle 20 by 12 with size 10 gives a 10 by 10 box, 1 below the top.
  const double e = std::max(0.0, std::min({rect.width, rect.height, widget.size}));
  const tq_rect box(rect.x, rect.y + (rect.height - e) / 2, e, e);
  const XFABorder* border = widget.border ? &*widget.border : nullptr;
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  const double cx = box.x + e / 2, cy = box.y + e / 2;
  if (widget.round) {
    // A round button uses only the first edge of the border; without one the circle gets the
    // default thickness.
    const XFAEdge* edge = border && !border->edges.empty() ? &border->edges[0] : nullptr;
    if (EdgeDrawable(edge)) {
      XFAEdgePen pen;
      MakeXFAEdgePen(pen, dc, edge);
      if (pen.brush)
        dc->DrawEllipse({Pt(cx, cy), static_cast<float>(e / 2), static_cast<float>(e / 2)}, pen.brush.Get(),
                        static_cast<float>(edge ? edge->thickness : 0.5), pen.style.Get());
    }
  } else {
    DrawBorder(border, box);
  }
  if (!widget.on) return;
  TComPtr<ID2D1SolidColorBrush> black;
  dc->CreateSolidColorBrush({0, 0, 0, 1}, nullptr, black.ReleaseAndGetAddressOf());
  if (!black) return;
  char16_t mark = widget.mark;
  // Without a mark of its own a round button shows the filled circle and a square one the cross
  // drawn below.
  if (mark == 0 && widget.round) mark = 0x25CF;
  if (mark == 0x25CF) {
    dc->FillEllipse({Pt(cx, cy), static_cast<float>(e / 4), static_cast<float>(e / 4)}, black.Get());
  } else if (mark == 0x25A0 || mark == 0x25C6) {
    CTransformScope scope(dc);
    if (mark == 0x25C6) {
      tq_matrix turn;
      turn.RotateAround(45, tq_point(cx, cy), false);
      m_contextEx->Transform(turn, 2);
    }
    dc->FillRectangle({static_cast<float>(cx - e / 4), static_cast<float>(cy - e / 4),
                       static_cast<float>(cx + e / 4), static_cast<float>(cy + e / 4)},
                      black.Get());
  } else if (mark == 0) {
    dc->DrawLine(Pt(cx - e / 4, cy - e / 4), Pt(cx + e / 4, cy + e / 4), black.Get(), 1);
    dc->DrawLine(Pt(cx + e / 4, cy - e / 4), Pt(cx - e / 4, cy + e / 4), black.Get(), 1);
  } else {
    // Other marks are drawn as a single character, centred and sized at 0.7 of the box: 7 for a
    // box of 10.
    PDFXFA::XFAFont font;
    font.typeface = u"Arial";
    font.size = e * 0.7;
    PDFXFA::XFAParagraph centred;
    centred.horizontalAlign = 2;
    centred.verticalAlign = 2;
    DrawXFAText(this, WString(1, mark), box, &font, &centred, false);
  }
}

void CD2DRendererXFA::DrawChoiceList(const XFADrawable& item, const tq_rect& rect) {
  const PDFXFA::XFAFieldWidget& widget = *item.widget;
  DrawBorder(widget.border ? &*widget.border : nullptr, rect);
  const PDFXFA::XFAFont* font = item.font ? &*item.font : nullptr;
  const PDFXFA::XFAParagraph* paragraph = item.paragraph ? &*item.paragraph : nullptr;
  if (widget.dropDown) {
    // The last 10 units of the width belong to the arrow button; a narrower list leaves the text
    // no room instead of a negative one.
    const tq_rect text(rect.x, rect.y, std::max(0.0, rect.width - 10), rect.height);
    WString shown;
    // With a value list the shown text comes from it alone. Otherwise the index is used, with its
    // sign tested before the cast, since -1 would turn into a huge unsigned number.
    if (widget.hasValueList)
      shown = widget.firstSelected;
    else if (widget.selectedIndex >= 0 && static_cast<size_t>(widget.selectedIndex) < widget.items.size())
      shown = widget.items[static_cast<size_t>(widget.selectedIndex)].text;
    DrawXFAText(this, shown, text, font, paragraph, false);
    const tq_rect button(rect.x + rect.width - 10, rect.y, 10, rect.height);
    m_contextEx->DrawRectangle(button, Rgb(192, 192, 192), false, 0, 1, 1, nullptr, false);
    // Both sizes come from the button's width, so the arrow, 5 wide and a third of 10 high, keeps
    // its shape in a field of any height.
    const double w = button.width / 2, h = button.width / 3;
    const double cx = button.x + button.width / 2, cy = button.y + button.height / 2;
    ID2D1DeviceContext* dc = m_deviceContext.Get();
    TComPtr<ID2D1SolidColorBrush> black;
    dc->CreateSolidColorBrush({0, 0, 0, 1}, nullptr, black.ReleaseAndGetAddressOf());
    TComPtr<ID2D1PathGeometry> triangle = NewPath(dc, [&](ID2D1GeometrySink* sink) {
      sink->BeginFigure(Pt(cx - w / 2, cy - h / 2), D2D1_FIGURE_BEGIN_FILLED);
      sink->AddLine(Pt(cx + w / 2, cy - h / 2));
      sink->AddLine(Pt(cx, cy + h / 2));
      sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    });
    if (triangle && black) dc->FillGeometry(triangle.Get(), black.Get());
    return;
  }
  // Rows are as high as the font size, or 10 without a font. A size of 0 or NaN could not space
  // them out, so no row is drawn.
  const double rowHeight = font ? font->size : 10;
  if (!(rowHeight > 0)) return;
  bool marked = false;
  double y = rect.y;
  for (const PDFXFA::XFAChoiceItem& entry : widget.items) {
    // A row that begins inside the rectangle is drawn in full; the clip DrawField has pushed cuts
    // what hangs below the field.
    if (y >= rect.y + rect.height) break;
    const tq_rect row(rect.x, y, rect.width, rowHeight);
    // In a list that is not `multiple` only the first selected entry is highlighted, even if
    // several carry the flag. The bar is painted before the text so that it lies behind it.
    if (entry.selected && (!marked || widget.multiple)) {
      marked = true;
      m_contextEx->DrawRectangle(row, Rgb(153, 191, 191), false, 0, 1, 1, nullptr, false);
    }
    DrawXFAText(this, entry.text, row, font, paragraph, false);
    y += rowHeight;
  }
}

void CD2DRendererXFA::DrawBorder(const XFABorder* border, const tq_rect& bounds) {
  if (!border || border->hidden || ((m_flags & kXFAPrintFlags) && !border->printable)) return;
  tq_rect rect = Reduced(bounds, border->margins);
  if (!IsDrawable(rect)) return;
  // The fill covers the rectangle left by the margins; the shift by `hand` below moves only the
  // lines.
  if (border->fill) {
    TComPtr<ID2D1Brush> brush = XFAFillBrush(m_deviceContext.Get(), *border->fill, rect);
    FillXFARectangle(this, rect, brush.Get());
  }
  // Half thicknesses of the top, right, bottom and left sides.
  double half[4] = {0.5, 0.5, 0.5, 0.5};
  const auto& edges = border->edges;
  // One edge serves all four sides, otherwise each has its own.
  if (edges.size() == 1) {
    for (double& h : half) h = edges[0].thickness * 0.5;
  } else {
    for (size_t i = 0; i < edges.size() && i < 4; ++i) half[i] = edges[i].thickness * 0.5;
  }
  // Takes half thicknesses up to 500, matching the limit of 1000 in EdgeDrawable; NaN fails as
  // well. The fill has been painted by then, so only the lines are dropped.
  for (double h : half)
    if (!(h >= 0 && h <= kMaxLength / 2000)) return;
  // With edges 2 thick, a rectangle 100 by 50 at the origin becomes 102 by 52 at (-1, -1) for hand
  // 1, so the lines lie outside it, and 98 by 48 at (1, 1) for hand 2, so they lie inside.
  // Otherwise they are centred on it.
  if (border->hand == 1) {
    rect = tq_rect(rect.x - half[3], rect.y - half[0], rect.width + half[1] + half[3],
                   rect.height + half[0] + half[2]);
  } else if (border->hand == 2) {
    rect = tq_rect(rect.x + half[3], rect.y + half[0], rect.width - half[1] - half[3],
                   rect.height - half[0] - half[2]);
    if (rect.width < 0 || rect.height < 0) return;
  }
  StrokeEdges(edges, rect);
}

void CD2DRendererXFA::StrokeEdges(const std::vector<XFAEdge>& edges, const tq_rect& rect) {
  if (!IsDrawable(rect)) return;
  // Clockwise from the top left, so that side n runs from corner n to the next, in the edges'
  // order of top, right, bottom, left.
  const D2D1_POINT_2F corners[4] = {Pt(rect.x, rect.y), Pt(rect.x + rect.width, rect.y),
                                    Pt(rect.x + rect.width, rect.y + rect.height),
                                    Pt(rect.x, rect.y + rect.height)};
  // A single edge is stroked as one closed figure, which joins its corners; four separate lines
  // would only meet end to end.
  if (edges.size() <= 1) {
    const XFAEdge* edge = edges.empty() ? nullptr : &edges[0];
    if (!EdgeDrawable(edge)) return;
    XFAEdgePen pen;
    MakeXFAEdgePen(pen, m_deviceContext.Get(), edge);
    TComPtr<ID2D1PathGeometry> outline = NewPath(m_deviceContext.Get(), [&](ID2D1GeometrySink* sink) {
      sink->BeginFigure(corners[0], D2D1_FIGURE_BEGIN_HOLLOW);
      sink->AddLines(corners + 1, 3);
      sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    });
    if (outline && pen.brush)
      m_deviceContext->DrawGeometry(outline.Get(), pen.brush.Get(),
                                    static_cast<float>(edge ? edge->thickness : 0.5), pen.style.Get());
    return;
  }
  // The last side wraps round to the first corner. Sides past the end of the list get the default
  // line, so two edges still draw four sides; a hidden edge leaves its side out.
  for (size_t side = 0; side < 4; ++side)
    StrokeLine(side < edges.size() ? &edges[side] : nullptr, corners[side], corners[(side + 1) % 4]);
}

void CD2DRendererXFA::StrokeLine(const XFAEdge* edge, D2D1_POINT_2F from, D2D1_POINT_2F to) {
  if (!EdgeDrawable(edge)) return;
  XFAEdgePen pen;
  MakeXFAEdgePen(pen, m_deviceContext.Get(), edge);
  // Without a brush from MakeXFAEdgePen the line is left out silently.
  if (pen.brush)
    m_deviceContext->DrawLine(from, to, pen.brush.Get(), static_cast<float>(edge ? edge->thickness : 0.5),
                              pen.style.Get());
}

}  // namespace TQ::Graphics
