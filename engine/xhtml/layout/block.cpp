/*
 * Lays out one block-level box and paints it over as many pages as it needs. Arrange runs first:
 * it recurses through nested blocks and lines, places them from a running y and passes one pending
 * margin through the recursion so that adjoining margins collapse. Paint then walks the same
 * children page by page, adding the origin set by SetOrigin to the arranged boxes. Finished
 * children are released, and the resume index and output state tell the next call where to go on.
 * Boxes stored here are padding boxes, so borders lie outside them and are added or subtracted
 * separately.
 */
#include "engine/xhtml/layout/block.h"

#include <algorithm>
#include <cmath>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/paths/path.h"
#include "engine/xhtml/layout/box_painter.h"
#include "engine/xhtml/layout/line.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {

namespace {

// Here left and right are sums of margin, border and padding, while the vertical parts stay
// separate because margins collapse and borders lie outside the stored box.
struct Edges {
  double left = 0;
  double right = 0;
  double paddingLeft = 0;
  double paddingRight = 0;
  double paddingTop = 0;
  double paddingBottom = 0;
  double borderTop = 0;
  double borderBottom = 0;
  double marginTop = 0;
  double marginBottom = 0;
};

// The block's own edges against its width; none for a block without edges or style.
Edges EdgesOf(IStyle* style, double width, bool noEdges) {
  // Vertical paddings and margins are resolved against the width too, so a 10% top padding in a
  // block 300 wide is 30.
  Edges edges;
  if (!style || noEdges) return edges;
  edges.paddingLeft = ClampLength(style->GetPaddingLeft(&width));
  edges.paddingRight = ClampLength(style->GetPaddingRight(&width));
  edges.paddingTop = ClampLength(style->GetPaddingTop(&width));
  edges.paddingBottom = ClampLength(style->GetPaddingBottom(&width));
  edges.borderTop = ClampLength(style->GetBorderTopWidth());
  edges.borderBottom = ClampLength(style->GetBorderBottomWidth());
  edges.marginTop = ClampLength(style->GetMarginTop(&width));
  edges.marginBottom = ClampLength(style->GetMarginBottom(&width));
  edges.left = ClampLength(style->GetMarginLeft(&width)) + style->GetBorderLeftWidth() + edges.paddingLeft;
  edges.right =
      ClampLength(style->GetMarginRight(&width)) + style->GetBorderRightWidth() + edges.paddingRight;
  return edges;
}

// Distance from the top of a stored box up to its border's outer edge; a break above a block has
// to clear this as well.
double BorderTopOf(IHTMLObject* child) {
  IStyle* style = child->GetStyle();
  return style ? style->GetBorderTopWidth() : 0;
}

// Arranged boxes do not contain the paint origin, so it is added here before a comparison with the
// page.
tq_rect MovedBox(IHTMLObject* child, const tq_point& origin) {
  const HtmlBox* box = child->GetBox();
  return tq_rect(box->x + origin.x, box->y + origin.y, box->width, box->height);
}

}  // namespace

// The box starts with no height; Arrange replaces it with the real position and size.
CXHTMLBlock::CXHTMLBlock(IStyle* style, double top, double width, bool noEdges, bool body, IRefObject* owner)
    : m_style(style), m_width(width), m_noEdges(noEdges ? 1 : 0), m_body(body ? 1 : 0), m_owner(owner) {
  SetBox(HtmlBox{0, top, width, 0});
}

CXHTMLBlock::~CXHTMLBlock() = default;

// Width including margins, borders and padding. A style width near zero counts as automatic: with
// a reference of 400 and 20 of edges on each side, the content gets 360 and the result is 400
// again. The minimum is applied after the maximum and so wins when the two conflict, and a
// negative maximum means no limit.
double CXHTMLBlock::GetOuterWidth(double reference) const {
  IStyle* style = m_style.Get();
  if (!style) return reference;
  const Edges edges = EdgesOf(style, m_width, m_noEdges != 0);
  double w = ClampLength(style->GetWidth(&reference, false, false));
  if (std::abs(w) < 0.001) w = reference - edges.left - edges.right;
  w = std::max(w, 10.0);
  const double maxWidth = style->GetMaxWidth(&reference);
  if (maxWidth >= 0 && maxWidth < w) w = maxWidth;
  const double minWidth = style->GetMinWidth(&reference);
  if (minWidth > w) w = minWidth;
  return w + edges.left + edges.right;
}

// Gives back the padding box in `rect`, with height 0 when nothing inside took up space. The
// caller has already moved origin.y past this block's top border and padding. Example: the block
// starts at 100 with pending margin 10, top margin 16, border 1 and padding 5. The caller passes
// 106, the margins collapse to 16, and a 12 high line stands at 122 to 134. With equal padding and
// border below, rect runs from 117 to 139 and the caller goes on at 140.
void CXHTMLBlock::Arrange(const tq_point& origin, double& pendingMargin, tq_rect& rect) {
  IStyle* style = m_style.Get();
  // Lines that hold nothing and take no height are dropped: the line the walk opens after every
  // flush would otherwise take the margin between two blocks or keep a marker from its item.
  for (size_t i = m_children.Size(); i-- > 0;) {
    IHTMLObject* child = m_children.At(i);
    if (!child || child->GetLayoutKind() != LayoutLine) continue;
    auto* line = static_cast<CXHTMLLine*>(child);
    if (line->GetItems().Empty() && line->height == 0) m_children.Erase(i);
  }

  // A list marker does not stand on a line of its own: it joins the line or block after it.
  if (m_children.Size() > 1 && m_children.At(0) && m_children.At(0)->GetLayoutKind() == LayoutLine) {
    auto* marker = static_cast<CXHTMLLine*>(m_children.At(0));
    IHTMLObject* next = m_children.At(1);
    if (marker->IsMarkerLine() && next) {
      if (next->GetLayoutKind() == LayoutBlock) {
        // The extra reference keeps the marker alive between its removal here and its insertion
        // into the next block. That block's own Arrange then finds it as first child and passes it
        // on in the same way.
        ISmartPtr<IHTMLObject> held(marker);
        m_children.Erase(0);
        static_cast<CXHTMLBlock*>(next)->GetChildren().Insert(0, held.Get());
      } else if (next->GetLayoutKind() == LayoutLine && !static_cast<CXHTMLLine*>(next)->IsMarkerLine()) {
        static_cast<CXHTMLLine*>(next)->MergeMarker(*marker);
        m_children.Erase(0);
      }
    }
  }

  const Edges edges = EdgesOf(style, m_width, m_noEdges != 0);
  rect = tq_rect(0, -1, GetOuterWidth(m_width), 0);
  // Collapsing keeps the larger margin instead of the sum: 10 pending and 16 here leave 16.
  if (!m_noEdges) pendingMargin = std::max(pendingMargin, edges.marginTop);
  const double contentWidth = rect.width - edges.left - edges.right;
  // A top border or padding separates this block's margin from those of its children, so the
  // pending margin is spent before the first child instead of collapsing with the child's.
  const bool topStops = style && (style->GetBorderTopStyle() != 0 || style->GetPaddingTop(&m_width) > 0);
  const bool bottomStops =
      style && (style->GetBorderBottomStyle() != 0 || style->GetPaddingBottom(&m_width) > 0);
  double y = origin.y;
  if (topStops) {
    y += pendingMargin;
    pendingMargin = 0;
  }
  const double x = origin.x + edges.left;
  bool hasContent = false;
  double contentTop = 0;
  bool afterBlock = true;
  for (size_t i = 0; i < m_children.Size(); ++i) {
    IHTMLObject* child = m_children.At(i);
    if (!child) continue;
    if (child->GetLayoutKind() == LayoutBlock) {
      auto* block = static_cast<CXHTMLBlock*>(child);
      IStyle* childStyle = block->GetStyle();
      const Edges own = EdgesOf(childStyle, block->GetWidth(), block->HasNoEdges());
      // Remembered because a child without height must not leave its border and padding behind in
      // y; the margin it carried stays pending for the next sibling.
      const double before = y;
      y += own.borderTop + own.paddingTop;
      tq_rect childRect(0, 0, 0, 0);
      block->Arrange(tq_point(x, y), pendingMargin, childRect);
      if (childRect.height > 0) {
        if (!hasContent) {
          hasContent = true;
          // childRect starts at the child's padding, so its border is taken off to find where this
          // block's content begins. When the top is closed, the child's margin belongs inside this
          // block too.
          contentTop = childRect.y - own.borderTop - (topStops ? own.marginTop : 0);
        }
        // The returned rectangle ends at the child's padding, hence the bottom border on top of
        // it. Its bottom margin is still pending.
        y = childRect.y + childRect.height + own.borderBottom;
        m_baseline = block->GetBaseline();
      } else {
        y = before;
      }
      afterBlock = true;
    } else if (child->GetLayoutKind() == LayoutLine) {
      auto* line = static_cast<CXHTMLLine*>(child);
      // Margin goes in front of the first line after a block or at the start; lines that follow
      // one another stand without a gap.
      if (afterBlock) {
        y += pendingMargin;
        if (!hasContent) {
          hasContent = true;
          contentTop = y;
        }
      }
      pendingMargin = 0;
      const double height = line->GetHeight();
      line->SetBox(HtmlBox{x, y, contentWidth, height});
      m_baseline = y + line->ascent;
      y += height;
      afterBlock = false;
    }
  }
  // With a bottom border or padding the last child's margin stays inside this box. Otherwise it
  // merges with this block's bottom margin below and leaves through pendingMargin.
  if (bottomStops) {
    y += pendingMargin;
    pendingMargin = 0;
  }
  const double contentHeight = hasContent ? y - contentTop : 0;
  if (!m_noEdges) pendingMargin = std::max(pendingMargin, edges.marginBottom);
  // Margin and border are skipped on the left, so the rectangle begins at the padding.
  rect.x = m_noEdges ? origin.x : origin.x + edges.left - edges.paddingLeft;
  rect.width = contentWidth + edges.paddingLeft + edges.paddingRight;
  if (hasContent) {
    rect.y = contentTop - edges.paddingTop;
    rect.height = contentHeight + edges.paddingTop + edges.paddingBottom;
  } else {
    rect.y = y;
    rect.height = 0;
  }
  SetBox(HtmlBox{rect.x, rect.y, rect.width, rect.height});
}

// Narrows the widths after layout without moving anything. A line's available width is only ever
// lowered, and nested blocks receive the new width less this block's edges.
void CXHTMLBlock::ShrinkToWidth(double limit, double newWidth) {
  m_width = newWidth;
  const double m = std::min(GetBox()->width, limit);
  const Edges edges = EdgesOf(m_style.Get(), m_width, m_noEdges != 0);
  for (size_t i = 0; i < m_children.Size(); ++i) {
    IHTMLObject* child = m_children.At(i);
    if (!child) continue;
    if (child->GetLayoutKind() == LayoutLine) {
      auto* line = static_cast<CXHTMLLine*>(child);
      line->available = std::min(line->available, m);
    } else if (child->GetLayoutKind() == LayoutBlock) {
      static_cast<CXHTMLBlock*>(child)->ShrinkToWidth(m, newWidth - edges.left - edges.right);
    }
  }
}

// Left takes precedence over right and top over bottom; a right or bottom value pushes the other
// way, so right 10 gives an x offset of -10. Other kinds of positioning give no offset.
tq_point CXHTMLBlock::GetRelativeOffset(IHTMLObject* object, double reference) {
  IStyle* style = object ? object->GetStyle() : nullptr;
  if (!style || style->GetPositioning() != 2) return tq_point(0, 0);
  double value = 0;
  tq_point offset(0, 0);
  if (style->GetLeft(&reference, &value))
    offset.x = value;
  else if (style->GetRight(&reference, &value))
    offset.x = -value;
  if (style->GetTop(&reference, &value))
    offset.y = value;
  else if (style->GetBottom(&reference, &value))
    offset.y = -value;
  return tq_point(ClampLength(offset.x), ClampLength(offset.y));
}

// Parents call this with their own origin right before painting a child, so relative offsets add
// up through nested blocks.
void CXHTMLBlock::SetOrigin(const tq_point& origin) {
  m_origin = origin;
  if (m_body || IsShrinkToFit(m_style.Get())) return;
  const tq_point offset = GetRelativeOffset(this, m_width);
  m_origin.x += offset.x;
  m_origin.y += offset.y;
}

// Works through the children from m_resume. Each child is painted, skipped because it lies above
// the page, or stops the loop and lowers breakY to where the page should end. Released children
// leave null slots, so indexes stay valid from one page to the next.
int32_t CXHTMLBlock::Paint(const tq_rect& page, Content::IRichCollectionEx* group, OS::CSysLocale* classifier,
                           ILayouter* layouter, double& breakY, double& bottom, bool last) {
  // Zero or less means that no break has been proposed yet, so the first proposal is taken as it
  // is.
  auto lower = [&breakY](double y) {
    if (breakY <= 0 || y < breakY) breakY = y;
  };
  IStyle* style = m_style.Get();
  const size_t count = m_children.Size();
  // A forced break before the body applies only while nothing of it is out and the page already
  // holds something. The state is left untouched, so the next call tests again and goes on once
  // the page is unused.
  if (m_body && layouter && layouter->IsPageUsed() && GetState() == OutputNothing && m_resume == 0 && style &&
      style->GetPageBreakBefore() == 1) {
    lower(GetBox()->y + m_origin.y - style->GetBorderTopWidth());
    return OutputNothing;
  }
  Content::IRichCollectionEx* target = group;
  // Each call with children left makes its own clip group, since a group made for an earlier page
  // cannot take this page's objects.
  if (m_clip && m_resume < count && group) {
    Content::IRichObject* clipped = group->CreateObjectAt(group->GetCount(), Content::RichObjectGroup);
    if (Content::IRichContentEx* content = group->GetContent()) {
      const HtmlBox* box = GetBox();
      Content::IPath* path = content->CreatePath();
      path->AddRect(tq_rect(box->x + m_origin.x, box->y + m_origin.y, box->width, box->height), false, true);
      clipped->SetClip(path);
    }
    target = static_cast<Content::IRichGroupEx*>(clipped)->GetChildren();
  }

  const double pageBottom = page.y + page.height;
  bool painted = false;
  bool resumeSet = false;
  size_t stop = count;
  for (size_t i = m_resume; i < count; ++i) {
    IHTMLObject* child = m_children.At(i);
    if (!child) continue;
    const int32_t kind = child->GetLayoutKind();
    const tq_rect rect = MovedBox(child, m_origin);
    // Touching is not overlapping: a child that ends exactly at the page top is not on this page.
    // A child without height counts when its y lies from the top up to, but not including, the
    // bottom.
    const bool meets = rect.height > 0 ? rect.y < pageBottom && rect.y + rect.height > page.y
                                       : rect.y >= page.y && rect.y < pageBottom;
    // A partly painted child is continued even if its arranged box no longer meets the page.
    if (!meets && child->GetState() != OutputPartial) {
      if (rect.y + rect.height > pageBottom) {
        lower(kind == LayoutBlock ? rect.y - BorderTopOf(child) : rect.y);
        stop = i;
        break;
      }
      continue;
    }
    if (kind == LayoutBlock) {
      auto* block = static_cast<CXHTMLBlock*>(child);
      block->SetOrigin(m_origin);
      // Taken before the children are painted, so that the block's background can later be
      // inserted beneath them.
      const uint32_t index = target ? target->GetCount() : 0;
      const bool childLast = last && i + 1 == count;
      const int32_t result = block->Paint(page, target, classifier, layouter, breakY, bottom, childLast);
      IStyle* childStyle = block->GetStyle();
      // A block with an owner goes through PaintBox even if nothing of its box shows, because its
      // anchor is reported there.
      if (result != OutputNothing && !block->IsRule() && childStyle && target &&
          (block->GetOwner() || HasVisibleBox(childStyle, false, false))) {
        PlacedBox box;
        const HtmlBox* own = block->GetBox();
        box.rect =
            tq_rect(own->x + block->GetOrigin().x, own->y + block->GetOrigin().y, own->width, own->height);
        box.style = ISmartPtr<IStyle>(childStyle);
        // The walk opens blocks with the anchor of their element as owner.
        box.anchor = ISmartPtr<CAnchor>(dynamic_cast<CAnchor*>(block->GetOwner()));
        box.index = index;
        box.visible = true;
        box.edges = FragmentObject;
        // The edge on which the page cuts the box loses its border, so a split block stays open at
        // the break.
        const uint32_t edges = ClipBox(box.rect, page);
        PaintBox(target, box, layouter, edges, false, false);
      }
      if (result == OutputNothing) {
        lower(rect.y - BorderTopOf(child));
        stop = i;
        break;
      }
      painted = true;
      if (result == OutputPartial) {
        stop = i;
        break;
      }
      m_children.ReleaseAt(i);
      if (m_body && !childLast && childStyle && childStyle->GetPageBreakAfter() == 1) {
        // The page ends below the child's bottom border, measured from the page bottom at the
        // latest, and the next page resumes with the following child.
        lower(std::min(rect.y + rect.height, pageBottom) + childStyle->GetBorderBottomWidth());
        stop = i + 1;
        break;
      }
    } else if (kind == LayoutLine) {
      auto* line = static_cast<CXHTMLLine*>(child);
      const int32_t result =
          line->Paint(target, m_origin, m_width, page, classifier, layouter, breakY, bottom);
      if (result == OutputDone) {
        bottom = std::max(bottom, rect.y + rect.height);
        m_children.ReleaseAt(i);
        painted = true;
      } else if (result == OutputPartial) {
        painted = true;
        // The first partial line fixes the resume index, but the loop goes on so that later
        // children can still reach this page. A second partial line ends it. On the next page the
        // children finished meanwhile are null and are passed over.
        if (resumeSet) {
          stop = i;
          break;
        }
        resumeSet = true;
        m_resume = static_cast<uint32_t>(i);
      } else {
        stop = i;
        break;
      }
    } else {
      stop = i;
      break;
    }
  }
  if (!resumeSet) m_resume = static_cast<uint32_t>(stop);
  // Null slots do not count as work left, so a block whose remaining children were all released is
  // done.
  bool remaining = false;
  for (size_t i = m_resume; i < count && !remaining; ++i) remaining = m_children.At(i) != nullptr;
  int32_t state = OutputDone;
  // Nothing is reported only when no child was painted or passed; the parent then moves the whole
  // block to the next page.
  if (m_resume == 0 && !painted && count > 0 && remaining)
    state = OutputNothing;
  else if (remaining)
    state = OutputPartial;
  SetState(state);
  return state;
}

}  // namespace TQ::XHTML
