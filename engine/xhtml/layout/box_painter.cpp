/*
 * Turns styled boxes into vector and raster objects inside a page's collection. PaintBox handles
 * one box and PaintInlineBoxes the fragments of a line; both go through PaintBoxWith, which lays
 * down the colour, then the image, then the borders, and reports links and anchors to the
 * layouter. Position in the collection is stacking order, so insertion indexes are passed along
 * and moved past whatever was added. Box rectangles exclude the border, which is drawn around
 * them. Single border records take another way: they are filled from a style, merged with their
 * rivals, and drawn by PaintBorderSide centred on a line.
 */
#include "engine/xhtml/layout/box_painter.h"

#include <algorithm>
#include <cmath>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {

using Content::IRichCollectionEx;
using Content::IRichContentEx;

namespace {

// Below this a border is too thin for shading or a split into halves to show.
constexpr double kThinBorder = 0.75;
// Widths closer than this count as equal, so rounding noise neither decides a merge nor prevents
// the uniform border route.
constexpr double kWidthTolerance = 0.001;
// CSS pixels of a background image to points.
constexpr double kImageScale = 72.0 / 96.0;
// The walks up through parent styles go on while the display has this value and end at the first
// ancestor with another one.
constexpr int32_t kDisplayInline = 1;

// Any value other than none, X or Y is tiled in both directions by PaintBackgroundImage.
enum BackgroundRepeat : int32_t { RepeatNone = 0, RepeatBoth = 1, RepeatX = 2, RepeatY = 3 };

// Colours may come in different formats; after this conversion components 0 to 2 are the colour
// and component 3 is the alpha.
ColorRecord ToRGBA(const ColorRecord& color) {
  ColorRecord out;
  ColorToRGBAFloat(out, &color);
  return out;
}

float Alpha(const ColorRecord& color) { return ToRGBA(color).GetFloat(3); }

// None and hidden both draw nothing, yet they are opposites in MergeBorder, where hidden beats
// every other style and none gives way.
bool IsVisibleStyle(int32_t style) { return style != BorderNone && style != BorderHidden; }

// One side of a box's border as the style gives it.
struct Edge {
  int32_t style = BorderNone;
  double width = 0;
  ColorRecord color{};
  bool Draws() const { return IsVisibleStyle(style) && width > 0; }
};

// These values index the four-element width and edge arrays, whose initialisers are written in
// this order; reordering them would swap sides without a compile error.
enum Side { Top = 0, Right = 1, Bottom = 2, Left = 3 };

Edge ReadEdge(IStyle* style, Side side) {
  Edge edge;
  switch (side) {
    case Top:
      edge = {style->GetBorderTopStyle(), style->GetBorderTopWidth(), style->GetBorderTopColor()};
      break;
    case Right:
      edge = {style->GetBorderRightStyle(), style->GetBorderRightWidth(), style->GetBorderRightColor()};
      break;
    case Bottom:
      edge = {style->GetBorderBottomStyle(), style->GetBorderBottomWidth(), style->GetBorderBottomColor()};
      break;
    case Left:
      edge = {style->GetBorderLeftStyle(), style->GetBorderLeftWidth(), style->GetBorderLeftColor()};
      break;
  }
  // A negative, infinite or NaN width would spread into every rectangle computed from it, so it
  // becomes 0 and the side does not draw.
  if (!std::isfinite(edge.width) || edge.width < 0) edge.width = 0;
  return edge;
}

// Converting first lets the same colour stored in two formats match; the components are then
// compared exactly.
bool SameColor(const ColorRecord& a, const ColorRecord& b) {
  const ColorRecord x = ToRGBA(a), y = ToRGBA(b);
  for (int i = 0; i < 4; ++i) {
    if (x.GetFloat(i) != y.GetFloat(i)) return false;
  }
  return true;
}

// Paints into one collection at a moving insertion point.
class CPainter {
 public:
  // An index past the end is pulled back to the end. The group is held as a plain pointer and must
  // outlive the painter, while the content is kept by reference.
  CPainter(IRichCollectionEx* group, uint32_t index)
      : m_group(group), m_content(group->GetContentRef()), m_index(std::min(index, group->GetCount())) {}

  IRichContentEx* Content() const { return m_content.Get(); }
  uint32_t Index() const { return m_index; }

  // Each new object goes behind the previous one, so later calls paint on top and Index() ends up
  // just past the last object.
  Content::IRichVectorEx* NewVector() {
    return static_cast<Content::IRichVectorEx*>(
        m_group->CreateObjectAt(m_index++, Content::RichObjectVector));
  }

  Content::IBrush* Brush(const ColorRecord& color) { return MakeColorBrush(m_content.Get(), color); }

  // Takes the brush as given, so that colours and image patterns can share it; unlike the other
  // drawing helpers it adds its object without checking the brush.
  void FillRect(const tq_rect& rect, Content::IBrush* brush) {
    Content::IPath* path = m_content->CreatePath();
    path->AddRect(rect, false, true);
    Content::IRichVectorEx* vector = NewVector();
    vector->SetPath(path);
    vector->SetFillBrush(brush);
  }

  // Needs at least one point. For a fully transparent colour there is no brush, so no object is
  // added and the index stays where it was.
  void FillPolygon(const tq_point* points, size_t count, const ColorRecord& color) {
    Content::IBrush* brush = Brush(color);
    if (!brush) return;
    Content::IPath* path = m_content->CreatePath();
    ISmartPtr<Content::IPathBuilder> builder = path->CreateBuilder();
    builder->BeginFigure(points[0]);
    for (size_t i = 1; i < count; ++i) builder->LineTo(points[i]);
    builder->EndFigure(true);
    Content::IRichVectorEx* vector = NewVector();
    vector->SetPath(path);
    vector->SetFillBrush(brush);
  }

  // Dash and gap have the same length, scaled by the pen width: at width 2 a dotted line gets 2
  // and 2, a dashed one 6 and 6. Other styles leave the pen solid.
  Content::IPen* Pen(double width, int32_t style) {
    Content::IPen* pen = m_content->CreatePen(width);
    double dash = 0;
    if (style == BorderDotted) dash = width;
    if (style == BorderDashed) dash = 3 * width;
    if (dash > 0) {
      Content::IDashStyle* dashes = m_content->CreateDashStyle();
      dashes->AddDash(dash);
      dashes->AddDash(dash);
      pen->SetDashStyle(dashes);
    }
    return pen;
  }

  void StrokeLine(const tq_point& from, const tq_point& to, double width, int32_t style,
                  const ColorRecord& color) {
    Content::IBrush* brush = Brush(color);
    if (!brush) return;
    Content::IPath* path = m_content->CreatePath();
    path->AddLine(from, to);
    Content::IRichVectorEx* vector = NewVector();
    vector->SetPath(path);
    vector->SetPen(Pen(width, style));
    vector->SetStrokeBrush(brush);
  }

  void StrokeRect(const tq_rect& rect, double width, int32_t style, const ColorRecord& color) {
    Content::IBrush* brush = Brush(color);
    if (!brush) return;
    Content::IPath* path = m_content->CreatePath();
    path->AddRect(rect, true, false);
    Content::IRichVectorEx* vector = NewVector();
    vector->SetPath(path);
    vector->SetPen(Pen(width, style));
    vector->SetStrokeBrush(brush);
  }

 private:
  IRichCollectionEx* m_group;
  ISmartPtr<IRichContentEx> m_content;
  uint32_t m_index;
};

// The rectangle grown by the four amounts (top, right, bottom, left).
tq_rect Grow(const tq_rect& rect, const double (&by)[4], double factor) {
  // A negative factor shrinks: with 3 on every side, -0.5 moves each edge inwards by 1.5, which
  // turns the outer border rectangle into the centre line of the border.
  return tq_rect(rect.x - by[Left] * factor, rect.y - by[Top] * factor,
                 rect.width + (by[Left] + by[Right]) * factor, rect.height + (by[Top] + by[Bottom]) * factor);
}

// The mitred band of one side between an outer and an inner rectangle.
void SideQuad(Side side, const tq_rect& outer, const tq_rect& inner, tq_point (&q)[4]) {
  // Points 0 and 1 run along the outer edge from left to right or top to bottom, and points 2 and
  // 3 come back along the inner one. So 0 and 3 form the starting corner and 1 and 2 the ending
  // one, which the corner triangles in PaintEdge depend on.
  switch (side) {
    case Top:
      q[0] = outer.TopLeft(), q[1] = outer.TopRight(), q[2] = inner.TopRight(), q[3] = inner.TopLeft();
      break;
    case Right:
      q[0] = outer.TopRight(), q[1] = outer.BottomRight(), q[2] = inner.BottomRight(),
      q[3] = inner.TopRight();
      break;
    case Bottom:
      q[0] = outer.BottomLeft(), q[1] = outer.BottomRight(), q[2] = inner.BottomRight(),
      q[3] = inner.BottomLeft();
      break;
    case Left:
      q[0] = outer.TopLeft(), q[1] = outer.BottomLeft(), q[2] = inner.BottomLeft(), q[3] = inner.TopLeft();
      break;
  }
}

// Whether the outer (or inner) half of a grooved or ridged side is the dark one.
bool DarkHalf(int32_t style, Side side, bool outerHalf) {
  // A groove is dark on the outer half at the top and left and on the inner half at the bottom and
  // right, as if lit from the top left. A ridge is the exact reverse.
  const bool topOrLeft = side == Top || side == Left;
  const bool grooveDark = topOrLeft ? outerHalf : !outerHalf;
  return style == BorderGroove ? grooveDark : !grooveDark;
}

// Inset darkens the top and left sides, outset the bottom and right ones; every other style keeps
// its own colour over the whole side.
bool DarkWhole(int32_t style, Side side) {
  const bool topOrLeft = side == Top || side == Left;
  return (style == BorderInset && topOrLeft) || (style == BorderOutset && !topOrLeft);
}

// `widths` holds the drawn widths, 0 for a side that is cut off, whereas `edges` holds what the
// style says. `outer` and `inner` differ by exactly `widths`, so neighbouring sides meet along the
// same diagonal.
void PaintEdge(CPainter& painter, Side side, const Edge& edge, const Edge (&edges)[4], const tq_rect& outer,
               const tq_rect& inner, const double (&widths)[4]) {
  tq_point q[4];
  const ColorRecord dark = DarkenColor(edge.color);
  switch (edge.style) {
    case BorderGroove:
    case BorderRidge: {
      // Too thin to show two halves, so one band is drawn: dark for a groove, in the plain colour
      // for a ridge.
      if (edge.width < kThinBorder) {
        SideQuad(side, outer, inner, q);
        painter.FillPolygon(q, 4, edge.style == BorderGroove ? dark : edge.color);
        break;
      }
      const tq_rect middle = Grow(outer, widths, -0.5);
      SideQuad(side, outer, middle, q);
      painter.FillPolygon(q, 4, DarkHalf(edge.style, side, true) ? dark : edge.color);
      SideQuad(side, middle, inner, q);
      painter.FillPolygon(q, 4, DarkHalf(edge.style, side, false) ? dark : edge.color);
      break;
    }
    case BorderDouble: {
      // The outer and the inner third are filled and the middle one is left open; a width of 3
      // gives 1 line, 1 gap, 1 line.
      SideQuad(side, outer, Grow(outer, widths, -1.0 / 3), q);
      painter.FillPolygon(q, 4, edge.color);
      SideQuad(side, Grow(inner, widths, 1.0 / 3), inner, q);
      painter.FillPolygon(q, 4, edge.color);
      break;
    }
    case BorderDotted:
    case BorderDashed: {
      // The straight part carries the pattern; the mitred corners stay solid where a
      // neighbouring side meets them.
      const tq_rect middle = Grow(outer, widths, -0.5);
      const bool horizontal = side == Top || side == Bottom;
      tq_point from, to;
      if (horizontal) {
        const double y = side == Top ? middle.Top() : middle.Bottom();
        from = {inner.Left(), y}, to = {inner.Right(), y};
      } else {
        const double x = side == Left ? middle.Left() : middle.Right();
        from = {x, inner.Top()}, to = {x, inner.Bottom()};
      }
      painter.StrokeLine(from, to, edge.width, edge.style, edge.color);
      SideQuad(side, outer, inner, q);
      const Side before = horizontal ? Left : Top;
      const Side after = horizontal ? Right : Bottom;
      // A corner exists only where the neighbouring side has a width. Its square is split along
      // the diagonal and this side fills its own triangle: with the outer corner at (0,0) and the
      // inner one at (4,2), the top side fills (0,0), (4,0), (4,2) and the left side has the other
      // half.
      if (edges[before].width > 0 && widths[before] > 0) {
        const tq_point corner[3] = {q[0], horizontal ? tq_point{q[3].x, q[0].y} : tq_point{q[0].x, q[3].y},
                                    q[3]};
        painter.FillPolygon(corner, 3, edge.color);
      }
      if (edges[after].width > 0 && widths[after] > 0) {
        const tq_point corner[3] = {q[1], horizontal ? tq_point{q[2].x, q[1].y} : tq_point{q[1].x, q[2].y},
                                    q[2]};
        painter.FillPolygon(corner, 3, edge.color);
      }
      break;
    }
    default:
      // Solid, inset and outset sides are a single mitred band.
      SideQuad(side, outer, inner, q);
      painter.FillPolygon(q, 4, DarkWhole(edge.style, side) ? dark : edge.color);
      break;
  }
}

// A background image counts by its reference alone, before it is known whether the layouter can
// supply it.
bool AnyVisible(IStyle* style, bool ignoreBorders) {
  if (Alpha(style->GetBackgroundColor()) > 0) return true;
  if (!ignoreBorders && style->HasBorder()) return true;
  const char16_t* image = style->GetBackgroundImage();
  return image && *image;
}

// A link area is added for every piece of the element, but the name is cleared after its first
// report, so an element split over several pages is registered once, where it begins.
void ReportAnchor(CAnchor* anchor, const tq_rect& rect, ILayouter* layouter) {
  if (!anchor || !layouter) return;
  if (!anchor->GetTarget().empty()) layouter->AddLink(rect, anchor->GetTarget());
  if (!anchor->GetName().empty()) {
    layouter->AddAnchor(rect.TopLeft(), anchor->GetName());
    anchor->ClearName();
  }
}

// The one route of box painting: `layouter` serves background images, `anchors` reports the
// box's anchor through it.
// `backgroundEnd` receives the insertion index after the background objects.
void PaintBoxWith(IRichCollectionEx* group, PlacedBox& box, ILayouter* layouter, bool anchors, uint32_t edges,
                  bool keepIndex, bool forceBackground, uint32_t* backgroundEnd = nullptr) {
  IStyle* style = box.style.Get();
  // Set up front so that the caller gets a usable index even when nothing is painted.
  if (backgroundEnd) *backgroundEnd = box.index;
  if (box.visible && style && group) {
    const ColorRecord& background = style->GetBackgroundColor();
    const bool colored = Alpha(background) > 0;
    const char16_t* image = style->GetBackgroundImage();
    const bool hasImage = image && *image;
    if (colored || forceBackground || hasImage) {
      // A side cut off by a page or line break counts as 0, which keeps the background from
      // reaching past the cut.
      const double widths[4] = {(edges & EdgeTop) ? style->GetBorderTopWidth() : 0,
                                (edges & EdgeRight) ? style->GetBorderRightWidth() : 0,
                                (edges & EdgeBottom) ? style->GetBorderBottomWidth() : 0,
                                (edges & EdgeLeft) ? style->GetBorderLeftWidth() : 0};
      const tq_rect grown = Grow(box.rect, widths, 1);
      if (colored || forceBackground) {
        CPainter painter(group, box.index);
        tq_rect area = grown;
        // The colour is drawn 0.1 inside the border's outer edge, while the image below is placed
        // against the full rectangle.
        area.Deflate(0.1, 0.1);
        painter.FillRect(area, painter.Brush(background));
        box.index = painter.Index();
      }
      // Starts at the index left behind by the colour, so the image lies above the colour and
      // still beneath the content.
      if (hasImage) box.index = PaintBackgroundImage(box.index, group, style, grown, layouter);
    }
    if (backgroundEnd) *backgroundEnd = box.index;
    // A forced background suppresses the borders, even if the style has some.
    if (style->HasBorder() && !forceBackground) {
      // Without keepIndex the borders go to the end of the group and so above the box's content,
      // which was added after box.index was taken.
      if (!keepIndex) box.index = group->GetCount();
      // PaintBorders does not tell how much it added, so the growth of the group is measured to
      // move the index on.
      const uint32_t before = group->GetCount();
      PaintBorders(group, box, style, box.index, edges);
      box.index += group->GetCount() - before;
    }
  }
  if (anchors) ReportAnchor(box.anchor.Get(), box.rect, layouter);
}

// The style followed by those inline ancestors that paint something, outermost first.
void FillChain(PlacedBox& box) {
  // Walking upwards and inserting at the front puts the outermost ancestor first, so its
  // background is painted first and lies beneath the inner ones. The box's own style is in the
  // chain even if it paints nothing. A chain that is already filled is kept.
  if (!box.chain.empty() || !box.style) return;
  box.chain.push_back(box.style);
  for (IStyle* parent = box.style->GetParentStyle(); parent && parent->GetDisplay() == kDisplayInline;
       parent = parent->GetParentStyle()) {
    if (HasVisibleBox(parent, false, false)) box.chain.insert(box.chain.begin(), ISmartPtr<IStyle>(parent));
  }
}

bool ChainHolds(const PlacedBox& box, IStyle* style) {
  for (const ISmartPtr<IStyle>& s : box.chain) {
    if (s.Get() == style) return true;
  }
  return false;
}

// Height becomes the union of both, but the right edge is simply taken over from `by` and the left
// one stays. The pieces therefore have to come in order from left to right.
void Extend(tq_rect& rect, const tq_rect& by) {
  const double top = std::min(rect.Top(), by.Top());
  const double bottom = std::max(rect.Bottom(), by.Bottom());
  rect.y = top;
  rect.height = bottom - top;
  rect.SetRight(by.Right());
}

}  // namespace

// Starts in the float format that FillBorderFromStyle also stores, with full opacity, because the
// comparison reads the components without converting them.
BorderRecord::BorderRecord() {
  color.tag = ColorTagRGBAFloat;
  color.SetFloat(3, 1.0f);
}

// Looks at style, width and colour only. The flags are left out, so equal borders from different
// sides or with different ranks compare as equal.
bool BorderRecord::operator==(const BorderRecord& other) const {
  if (style != other.style || std::fabs(width - other.width) >= kWidthTolerance) return false;
  for (int i = 0; i < 4; ++i) {
    if (color.GetFloat(i) != other.color.GetFloat(i)) return false;
  }
  return true;
}

// One side bit is expected; if several are set, bottom wins over top, top over right, and no match
// means left. Only the low four flag bits are replaced, so the others survive. Without a style the
// record stays unchanged.
void FillBorderFromStyle(BorderRecord& record, IStyle* style, uint32_t side) {
  if (!style) return;
  Side which = Left;
  if (side & BorderRecord::SideRight) which = Right;
  if (side & BorderRecord::SideTop) which = Top;
  if (side & BorderRecord::SideBottom) which = Bottom;
  const Edge edge = ReadEdge(style, which);
  record.style = edge.style;
  record.color = ToRGBA(edge.color);
  record.width = edge.width;
  record.flags = (record.flags & ~0xFu) | (side & 0xFu);
}

// Decides which of two borders competing for one line is kept, leaving the winner in `current`.
// The tests run from strongest to weakest: hidden, none, width, style, rank, side. Taking the
// candidate copies its style, colour, width and rank, but `current` is not given the candidate's
// side.
void MergeBorder(BorderRecord& current, const BorderRecord& candidate) {
  const auto take = [&] {
    current.style = candidate.style;
    current.color = candidate.color;
    current.width = candidate.width;
    current.SetRank(candidate.GetRank());
  };
  if (current.style == BorderHidden) return;
  if (candidate.style == BorderHidden) return take();
  if (current.style == BorderNone && candidate.style != BorderNone) return take();
  // A 3 wide dashed border beats a 1 wide solid one here, before style is looked at.
  const double difference = candidate.width - current.width;
  if (difference >= kWidthTolerance) return take();
  if (difference <= -kWidthTolerance) return;
  // Styles are ranked by their numeric values, so the order of the border style constants is part
  // of this rule.
  if (candidate.style != current.style) {
    if (candidate.style > current.style) take();
    return;
  }
  if (candidate.GetRank() != current.GetRank()) {
    if (candidate.GetRank() > current.GetRank()) take();
    return;
  }
  // Last resort for borders equal in width, style and rank: a right side replaces a left one and a
  // bottom side replaces a top one. The shared line thus goes to the box on its left or above it.
  const uint32_t was = current.GetSide(), is = candidate.GetSide();
  if ((was == BorderRecord::SideLeft && is == BorderRecord::SideRight) ||
      (was == BorderRecord::SideTop && is == BorderRecord::SideBottom))
    take();
}

// True if b is visible and a is not, if b is wider, or if both are equally wide and b's style
// value is higher. Colour, rank and side play no part, and hidden counts as invisible here instead
// of winning as it does in MergeBorder.
bool BorderPrecedes(const BorderRecord& a, const BorderRecord& b) {
  if (!IsVisibleStyle(a.style) && IsVisibleStyle(b.style)) return true;
  if (b.width - a.width >= kWidthTolerance) return true;
  return std::fabs(a.width - b.width) < kWidthTolerance && a.style < b.style;
}

// With ancestors, an inline element without a look of its own still counts when an enclosing
// inline one paints something. FillChain asks without them because it does that walk itself.
bool HasVisibleBox(IStyle* style, bool ignoreBorders, bool withAncestors) {
  if (!style) return false;
  if (AnyVisible(style, ignoreBorders)) return true;
  if (!withAncestors) return false;
  for (IStyle* parent = style->GetParentStyle(); parent && parent->GetDisplay() == kDisplayInline;
       parent = parent->GetParentStyle()) {
    if (AnyVisible(parent, ignoreBorders)) return true;
  }
  return false;
}

// Scales the three colour components and keeps the alpha, so 1.0 becomes 0.67. Black stays black,
// which leaves the two halves of a black groove alike.
ColorRecord DarkenColor(const ColorRecord& color) {
  ColorRecord out = ToRGBA(color);
  for (int i = 0; i < 3; ++i) out.SetFloat(i, out.GetFloat(i) * 0.67f);
  return out;
}

// The brush colour carries no alpha; partial transparency is set as the brush's opacity instead.
// Null means nothing to draw, and the negated comparison also catches an alpha that is NaN.
Content::IBrush* MakeColorBrush(IRichContentEx* content, const ColorRecord& color) {
  const ColorRecord rgba = ToRGBA(color);
  const float alpha = rgba.GetFloat(3);
  if (!content || !(alpha > 0)) return nullptr;
  ColorRecord rgb{};
  rgb.tag = ColorTagRGBFloat;
  for (int i = 0; i < 3; ++i) rgb.SetFloat(i, rgba.GetFloat(i));
  Content::IBrush* brush = content->CreateSolidBrush(rgb);
  if (alpha < 1) brush->SetOpacity(alpha);
  return brush;
}

// Moves box.index past the objects it added there, so the caller can go on from it. The anchor is
// reported even if the box is invisible or has no style.
void PaintBox(IRichCollectionEx* group, PlacedBox& box, ILayouter* layouter, uint32_t edges, bool keepIndex,
              bool forceBackground) {
  PaintBoxWith(group, box, layouter, true, edges, keepIndex, forceBackground);
}

// Paints each style once per line, as one run from the first fragment that has it in its chain to
// the last, so that an element broken into several fragments gets one continuous background and
// border. The indexes in `boxes` are changed on the way.
void PaintInlineBoxes(IRichCollectionEx* group, tq_vector<PlacedBox>& boxes, ILayouter* layouter) {
  tq_vector<IStyle*> painted;
  // All chains must be complete before the first run is built, since a run looks ahead into the
  // chains of later fragments.
  for (PlacedBox& box : boxes) FillChain(box);
  for (size_t i = 0; i < boxes.size(); ++i) {
    for (size_t c = 0; c < boxes[i].chain.size(); ++c) {
      IStyle* style = boxes[i].chain[c].Get();
      if (std::find(painted.begin(), painted.end(), style) != painted.end()) continue;
      painted.push_back(style);
      PlacedBox run;
      run.rect = boxes[i].rect;
      run.style = boxes[i].chain[c];
      run.index = boxes[i].index;
      run.visible = boxes[i].visible;
      // Start and end flags count only from fragments whose own style this is; a nested element's
      // beginning says nothing about where its ancestor begins.
      uint32_t flags = boxes[i].style.Get() == style ? boxes[i].edges : 0;
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        if (!ChainHolds(boxes[j], style)) continue;
        Extend(run.rect, boxes[j].rect);
        if (boxes[j].style.Get() == style) flags |= boxes[j].edges;
      }
      // Top and bottom are drawn on every line, but left and right only where the element really
      // starts or ends. An element that wraps stays open at the end of one line and at the start
      // of the next.
      uint32_t mask = EdgeTop | EdgeBottom;
      if (flags & FragmentStartEdge) mask |= EdgeLeft;
      if (flags & FragmentEndEdge) mask |= EdgeRight;
      // Without a group nothing is painted, but the link areas below are still reported.
      if (!group) continue;
      run.index = std::min(run.index, group->GetCount());
      const uint32_t at = run.index;
      uint32_t backgroundEnd = at;
      // Background images come through the layouter; the line's link areas are reported below.
      PaintBoxWith(group, run, layouter, false, mask, false, false, &backgroundEnd);
      // Backgrounds inserted at or before a record's own place move that place on; borders go
      // to the end of the group.
      const uint32_t added = backgroundEnd - at;
      // With indexes 2, 2 and 5, one background object inserted at 2 for the first record moves
      // the other two to 3 and 6, so they still point at their own content.
      for (size_t k = 0; k < boxes.size(); ++k) {
        if (k != i && boxes[k].index >= at) boxes[k].index += added;
      }
      // The next style in this chain is an inner one, so it has to start above the background just
      // added.
      boxes[i].index = backgroundEnd;
    }
  }
  if (!layouter) return;
  tq_vector<CAnchor*> handled;
  for (size_t i = 0; i < boxes.size(); ++i) {
    CAnchor* anchor = boxes[i].anchor.Get();
    if (!anchor || std::find(handled.begin(), handled.end(), anchor) != handled.end()) continue;
    handled.push_back(anchor);
    // One rectangle covers all fragments of the anchor on this line, so a link made of several
    // pieces becomes a single area.
    tq_rect rect = boxes[i].rect;
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      if (boxes[j].anchor.Get() == anchor) Extend(rect, boxes[j].rect);
    }
    ReportAnchor(anchor, rect, layouter);
  }
}

// Takes one of two routes. Four equal sides that are invisible, inset or very thin need at most
// one stroked rectangle; everything else is drawn side by side in a group of its own. Either way
// at most one object is added to `group`.
void PaintBorders(IRichCollectionEx* group, const PlacedBox& box, IStyle* style, uint32_t index,
                  uint32_t edges) {
  if (!group || !style) return;
  Edge edge[4];
  for (Side side : {Top, Right, Bottom, Left}) edge[side] = ReadEdge(style, side);
  const Edge& left = edge[Left];
  // A box with a missing edge cannot be a closed rectangle, so it goes through the per-side route
  // even if all sides look alike.
  bool uniform = edges == EdgeAll;
  for (Side side : {Top, Right, Bottom}) {
    uniform = uniform && edge[side].style == left.style &&
              std::fabs(edge[side].width - left.width) < kWidthTolerance &&
              SameColor(edge[side].color, left.color);
  }
  if (uniform && (!IsVisibleStyle(left.style) || left.style == BorderInset || left.width < kThinBorder)) {
    // Hidden, none and zero-width borders draw nothing, not a hairline.
    if (!left.Draws()) return;
    const double width = left.width;
    // The stroke lies on the band the per-side route fills: around the box, not over it.
    tq_rect path = box.rect;
    // A stroke spreads evenly to both sides of its path. With a width of 0.5 the path lies 0.25
    // outside the box and the ink covers 0 to 0.5 outside it.
    path.Inflate(width / 2, width / 2);
    const int32_t pattern =
        left.style == BorderDotted || left.style == BorderDashed ? left.style : BorderSolid;
    const ColorRecord color = left.style == BorderGroove ? DarkenColor(left.color) : left.color;
    CPainter painter(group, index);
    painter.StrokeRect(path, width, pattern, color);
    return;
  }
  tq_rect inner = box.rect;
  // Where the top is cut off, the inner rectangle is extended by the width of the missing border,
  // so the left and right bands run straight through that strip: a box at y 100 with a top border
  // of 4 gets bands from 96.
  if (!(edges & EdgeTop)) {
    inner.y -= edge[Top].width;
    inner.height += edge[Top].width;
  }
  if (!(edges & EdgeBottom)) inner.height += edge[Bottom].width;
  const double widths[4] = {
      (edges & EdgeTop) ? edge[Top].width : 0, (edges & EdgeRight) ? edge[Right].width : 0,
      (edges & EdgeBottom) ? edge[Bottom].width : 0, (edges & EdgeLeft) ? edge[Left].width : 0};
  const tq_rect outer = Grow(inner, widths, 1);
  bool any = false;
  // Checked before the group is created, so that no empty group is left behind.
  for (Side side : {Top, Right, Bottom, Left}) any = any || (widths[side] > 0 && edge[side].Draws());
  if (!any) return;
  IRichCollectionEx* children = Content::GetChildCollection(
      group->CreateObjectAt(std::min(index, group->GetCount()), Content::RichObjectGroup));
  if (!children) return;
  // The sides are added to the new group from index 0, so `index` in the outer collection concerns
  // the group alone.
  CPainter painter(children, 0);
  const struct {
    Side side;
    uint32_t bit;
  } order[] = {{Top, EdgeTop}, {Right, EdgeRight}, {Left, EdgeLeft}, {Bottom, EdgeBottom}};
  for (const auto& o : order) {
    // A side that does not draw but has a width still took part in `outer`, so its neighbours keep
    // their slanted corners towards it.
    if ((edges & o.bit) && edge[o.side].Draws())
      PaintEdge(painter, o.side, edge[o.side], edge, outer, inner, widths);
  }
}

// Returns the index after the inserted object, or the unchanged index when there is no image, the
// image is empty, or it falls outside the rectangle.
uint32_t PaintBackgroundImage(uint32_t index, IRichCollectionEx* group, IStyle* style, const tq_rect& rect,
                              ILayouter* layouter) {
  if (!group || !style || !layouter) return index;
  const char16_t* reference = style->GetBackgroundImage();
  if (!reference || !*reference) return index;
  ISmartPtr<Content::ISharedBitmap> bitmap = layouter->GetBackgroundImage(WString(reference));
  if (!bitmap) return index;
  uint32_t pixelWidth = 0, pixelHeight = 0;
  bitmap->GetSize(pixelWidth, pixelHeight);
  if (pixelWidth == 0 || pixelHeight == 0) return index;
  // An image 96 pixels wide becomes 72 points wide.
  const tq_size tile{pixelWidth * kImageScale, pixelHeight * kImageScale};
  // The style receives the free space left beside the tile, which is negative when the image is
  // larger than the box.
  const tq_point offset =
      style->GetBackgroundOffset(tq_size{rect.width - tile.width, rect.height - tile.height});
  const tq_point origin{rect.x + offset.x, rect.y + offset.y};
  CPainter painter(group, index);
  IRichContentEx* content = painter.Content();
  const int32_t repeat = style->GetBackgroundRepeat();
  if (repeat == RepeatNone) {
    auto* raster = static_cast<Content::IRichRasterEx*>(
        group->CreateObjectAt(painter.Index(), Content::RichObjectRaster));
    raster->SetSharedBitmap(bitmap.Get());
    raster->SetMatrix(tq_matrix(kImageScale, 0, 0, kImageScale, origin.x, origin.y));
    const tq_rect placed(origin.x, origin.y, tile.width, tile.height);
    if (!rect.Contains(placed)) {
      // The clip is given in the image's own coordinates, so the offset is removed and the scale
      // divided out. With rect.x 10 and origin.x 40 the clip starts at -30 / 0.75 = -40.
      Content::IPath* clip = content->CreatePath();
      clip->AddRect(tq_rect((rect.x - origin.x) / kImageScale, (rect.y - origin.y) / kImageScale,
                            rect.width / kImageScale, rect.height / kImageScale),
                    false, true);
      raster->SetClip(clip);
    }
    return painter.Index() + 1;
  }
  // Repeating along one axis limits the area to a strip one tile thick at the image's position;
  // otherwise the whole rectangle is filled.
  tq_rect area = rect;
  if (repeat == RepeatX) area = tq_rect(rect.x, origin.y, rect.width, tile.height);
  if (repeat == RepeatY) area = tq_rect(origin.x, rect.y, tile.width, rect.height);
  // An offset can push the strip completely out of the box, and then there is nothing to paint.
  if (!area.Intersects(rect)) return index;
  area.Intersect(rect);
  if (area.IsEmpty()) return index;
  // One tile becomes a small page of its own that serves as the brush pattern. The step equals the
  // tile size, so the copies join without gaps, and the brush matrix alone holds the origin, which
  // is why the raster sits at 0,0 in the cell.
  ISmartPtr<IRichContentEx> cell = content->CreatePage(tile.width, tile.height);
  IRichCollectionEx* cellObjects = cell->GetRootCollection();
  auto* raster =
      static_cast<Content::IRichRasterEx*>(cellObjects->CreateObjectAt(0, Content::RichObjectRaster));
  raster->SetSharedBitmap(bitmap.Get());
  raster->SetMatrix(tq_matrix(kImageScale, 0, 0, kImageScale, 0, 0));
  auto* brush = static_cast<Content::IPatternBrushEx*>(content->CreateBrush(Content::BrushPattern));
  brush->SetPatternContent(cell.Get());
  brush->SetStep(tq_point{tile.width, tile.height});
  brush->SetMatrix(tq_matrix(1, 0, 0, 1, origin.x, origin.y));
  painter.FillRect(area, brush);
  return painter.Index();
}

// Draws one border lying on a line, half its width on each side, in contrast to PaintBorders,
// which draws outside a box. Of `rect` only the position and the length along the side matter. The
// objects go to the end of the group.
void PaintBorderSide(const BorderRecord& border, const tq_rect& rect, IRichCollectionEx* group) {
  if (!group || !IsVisibleStyle(border.style) || !(border.width > 0)) return;
  const double w = border.width;
  // A record without a side is judged by its shape: a rectangle at least as wide as high counts as
  // a top side, any other as a left side.
  uint32_t side = border.GetSide();
  if (side == 0)
    side = std::fabs(rect.width) >= std::fabs(rect.height) ? BorderRecord::SideTop : BorderRecord::SideLeft;
  const bool horizontal = (side & (BorderRecord::SideTop | BorderRecord::SideBottom)) != 0;
  const Side which = (side & BorderRecord::SideTop)      ? Top
                     : (side & BorderRecord::SideBottom) ? Bottom
                     : (side & BorderRecord::SideRight)  ? Right
                                                         : Left;
  // Along the side from its start to its end, with the corner joins added.
  double start = horizontal ? rect.x : rect.y;
  double end = horizontal ? rect.Right() : rect.Bottom();
  const double line = horizontal ? rect.y : rect.x;
  // Half a width more at an end fills the corner where lines cross: at a width of 4 the line
  // starts 2 earlier.
  if (border.flags & BorderRecord::ExtendStart) start -= w / 2;
  if (border.flags & BorderRecord::ExtendEnd) end += w / 2;
  // Offsets across the side count outwards: up for a top side, left for a left side.
  const double outward = (which == Top || which == Left) ? -1 : 1;
  // For a top side on the line y = 50, an outward distance of 2 gives y = 48; for a bottom side it
  // gives 52.
  const auto at = [&](double along, double across) {
    const double c = line + outward * across;
    return horizontal ? tq_point{along, c} : tq_point{c, along};
  };
  CPainter painter(group, group->GetCount());
  const ColorRecord dark = DarkenColor(border.color);
  switch (border.style) {
    case BorderDotted:
    case BorderDashed:
      painter.StrokeLine(at(start, 0), at(end, 0), w, border.style, border.color);
      break;
    case BorderDouble:
      // Two lines a third of the width thick, centred a third away from the middle: at width 3
      // they cover 0.5 to 1.5 on each side and leave a gap of 1.
      painter.StrokeLine(at(start, w / 3), at(end, w / 3), w / 3, BorderSolid, border.color);
      painter.StrokeLine(at(start, -w / 3), at(end, -w / 3), w / 3, BorderSolid, border.color);
      break;
    default: {
      // The band is drawn as two halves for solid styles as well; they simply get the same colour
      // unless the style is a groove or a ridge.
      bool darkOuter = false, darkInner = false;
      if (border.style == BorderGroove || border.style == BorderRidge) {
        darkOuter = DarkHalf(border.style, which, true);
        darkInner = DarkHalf(border.style, which, false);
      } else if (DarkWhole(border.style, which)) {
        darkOuter = darkInner = true;
      }
      const tq_point outerHalf[4] = {at(start, w / 2), at(end, w / 2), at(end, 0), at(start, 0)};
      const tq_point innerHalf[4] = {at(start, 0), at(end, 0), at(end, -w / 2), at(start, -w / 2)};
      painter.FillPolygon(outerHalf, 4, darkOuter ? dark : border.color);
      painter.FillPolygon(innerHalf, 4, darkInner ? dark : border.color);
      break;
    }
  }
}

// Cuts the rectangle down to the clip and answers which borders remain. A box from 700 to 900 on a
// page ending at 800 becomes 700 to 800 without its bottom edge. Left and right stay set even if
// the box is cut there.
uint32_t ClipBox(tq_rect& rect, const tq_rect& clip) {
  uint32_t edges = EdgeAll;
  if (rect.Top() < clip.Top()) edges &= ~uint32_t(EdgeTop);
  if (rect.Bottom() > clip.Bottom()) edges &= ~uint32_t(EdgeBottom);
  // Has to come after the comparisons, which need the uncut rectangle.
  rect.Intersect(clip);
  return edges;
}

}  // namespace TQ::XHTML
