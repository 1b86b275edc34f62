/*
 * Builds the block and line tree of one independent box and measures it at the end. Blocks, floats
 * and lines all work on the same running position and the same list of bands, whose last entry
 * gives the next line its left edge and width. Opening and closing blocks must pair up, since
 * closing one undoes what opening it did to the bands. Finish comes last: it arranges the tree and
 * reports a size taken from the fixed width or, without one, the widest line.
 */
#include "engine/xhtml/layout/place_context.h"

#include <algorithm>
#include <limits>

#include "engine/xhtml/entity.h"
#include "engine/xhtml/layout/block.h"
#include "engine/xhtml/layout/line.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {

namespace {

// Margin, border and padding of one side.
double LeftEdge(IStyle* style, double reference) {
  // Each part is clamped before adding, so a NaN or infinite value can't spoil the sum; the sum is
  // clamped again because three parts may together pass the limit.
  return ClampLength(ClampLength(style->GetMarginLeft(&reference)) +
                     ClampLength(style->GetBorderLeftWidth()) +
                     ClampLength(style->GetPaddingLeft(&reference)));
}

double RightEdge(IStyle* style, double reference) {
  return ClampLength(ClampLength(style->GetMarginRight(&reference)) +
                     ClampLength(style->GetBorderRightWidth()) +
                     ClampLength(style->GetPaddingRight(&reference)));
}

CXHTMLLine* LastLineOf(CXHTMLBlock* block) {
  if (!block) return nullptr;
  IHTMLObject* last = block->GetChildren().Back();
  return last && last->GetLayoutKind() == LayoutLine ? static_cast<CXHTMLLine*>(last) : nullptr;
}

// The lowest bottom edge of the floats on the arranged lines of a block: a float stands at the top
// of its line. The running position the walk keeps counts list-marker lines that arranging merges
// away, so only the arranged boxes say where the floats ended up.
double ArrangedFloatBottom(CXHTMLBlock& block) {
  double bottom = 0;
  CXHTMLVector& children = block.GetChildren();
  for (size_t i = 0; i < children.Size(); ++i) {
    IHTMLObject* child = children.At(i);
    if (!child) continue;
    if (child->GetLayoutKind() == LayoutBlock) {
      bottom = std::max(bottom, ArrangedFloatBottom(*static_cast<CXHTMLBlock*>(child)));
      continue;
    }
    if (child->GetLayoutKind() != LayoutLine) continue;
    const double top = child->GetBox()->y;
    CXHTMLVector& items = static_cast<CXHTMLLine*>(child)->GetItems();
    for (size_t j = 0; j < items.Size(); ++j) {
      IHTMLObject* item = items.At(j);
      IStyle* style = item ? item->GetStyle() : nullptr;
      // Text items are passed over even when their style floats. A line at y 40 holding a float 60
      // high gives 100.
      if (style && style->GetFloat() != 0 && item->GetLayoutKind() != LayoutTextItem)
        bottom = std::max(bottom, top + item->GetBox()->height);
    }
  }
  return bottom;
}

}  // namespace

bool IsShrinkToFit(IStyle* style) {
  if (!style) return false;
  const int32_t position = style->GetPositioning();
  return position == 0 || position == 1 || style->GetDisplay() == 4 || style->GetFloat() != 0;
}

double ClampLength(double length) {
  constexpr double kLimit = 1e6;
  // The test must come before std::clamp, which would hand a NaN straight back.
  if (!(length == length)) return 0;  // NaN
  return std::clamp(length, -kLimit, kLimit);
}

CXHTMLPlaceContext::CXHTMLPlaceContext(double width, IStyle* style, CEntity* entity)
    : m_width(width), m_style(style), m_entity(entity) {
  width = ClampLength(width);
  m_width = width;
  bool noEdges = true;
  double left = 0, right = 0;
  const int32_t kind = entity ? entity->GetKind() : -1;
  m_shrink = IsShrinkToFit(style) ? 1 : 0;
  // Cells, the body and shrink-to-fit boxes leave their edges out, so their band starts at 0 over
  // the full width. For other boxes a width of 600 with edges of 20 and 30 gives a band at x 20,
  // 550 wide.
  if (style && entity && kind != KindTableCell && kind != KindTableHeaderCell && kind != KindBody &&
      !m_shrink) {
    noEdges = false;
    left = LeftEdge(style, width);
    right = RightEdge(style, width);
    m_pendingMargin = ClampLength(style->GetMarginTop(&width));
  }
  double used = width;
  if (m_shrink) {
    m_fixedWidth = ClampLength(style->GetWidth(&width, false, false));
    used = m_fixedWidth > 0 ? m_fixedWidth : width;
    const double maxWidth = style->GetMaxWidth(&width);
    // With a fixed width of 400 and a maximum of 300, both values become 300. Without a fixed
    // width only the band narrows, and m_fixedWidth stays 0 so that Finish still measures the
    // content.
    if (maxWidth > 0 && maxWidth < used) {
      used = maxWidth;
      if (m_fixedWidth > 0) m_fixedWidth = maxWidth;
    }
  }
  m_root = MakeRef<CXHTMLBlock>(style, 0.0, used, noEdges, kind == KindBody, nullptr);
  m_current = m_root.Get();
  PlaceBand band;
  band.x = left;
  band.y = 0;
  band.width = used - left - right;
  band.height = std::numeric_limits<double>::max();
  band.previousWidth = m_root->GetWidth();
  band.owner = m_root.Get();
  // This band stays at index 0 for good: the loops that erase bands stop at index 1, so
  // m_bands.back() is valid throughout.
  m_bands.push_back(band);
}

CXHTMLPlaceContext::~CXHTMLPlaceContext() = default;

double CXHTMLPlaceContext::GetContentWidth() const { return m_current->GetWidth(); }

double CXHTMLPlaceContext::GetLeftEdge() const { return m_bands.back().x; }

double CXHTMLPlaceContext::GetAvailableWidth() const { return m_bands.back().width; }

IStyle* CXHTMLPlaceContext::GetCurrentStyle() const { return m_current->GetStyle(); }

CXHTMLLine* CXHTMLPlaceContext::GetCurrentLine() const { return LastLineOf(m_current); }

void CXHTMLPlaceContext::UpdateWidest() {
  if (CXHTMLLine* line = GetCurrentLine()) m_widest = std::max(m_widest, line->GetWidth(true));
}

void CXHTMLPlaceContext::EnsureLine() {
  if (GetCurrentLine()) return;
  // The top margin waits until a line really opens, so blocks nested without text between them
  // share one margin: 10 and 16 give 16, not 26. NewLine doesn't apply it.
  m_y += m_pendingMargin;
  m_pendingMargin = 0;
  NewLine(false, 0);
}

void CXHTMLPlaceContext::NewLine(bool forced, double height) {
  if (CXHTMLLine* line = GetCurrentLine()) {
    line->height = std::max(line->height, height);
    // From here on the height is that of the line being left, not just the value passed in; the
    // position moves down by it.
    height = line->GetHeight();
    m_widest = std::max(m_widest, line->GetWidth(true));
  }
  m_y += height;

  // Float bands that the running position has passed give their width back, but only once no
  // later float on the same side still holds the lines in.
  for (size_t i = m_bands.size(); i-- > 1;) {
    const PlaceBand& band = m_bands[i];
    // Bands of blocks don't run out with the position; PopBlock removes them.
    if (band.owner || band.y + band.height > m_y) continue;
    const PlaceBand& before = m_bands[i - 1];
    if (band.leftFloat > 0) {
      bool held = false;
      // If two left floats end at 50 and 80, the first band stays at position 60 because the
      // second still holds the lines in. At 80 both go, the later one first.
      for (size_t j = i + 1; j < m_bands.size(); ++j) held = held || m_bands[j].leftFloat > 0;
      if (held) continue;
      const double x = before.x;
      for (size_t j = i + 1; j < m_bands.size(); ++j) {
        // The width has to grow before x is overwritten, as it needs the old x: a band at 100, 300
        // wide, moves to 0 and becomes 400 wide.
        m_bands[j].width += m_bands[j].x - x;
        m_bands[j].x = x;
      }
      m_bands.erase(m_bands.begin() + static_cast<ptrdiff_t>(i));
    } else if (band.rightFloat > 0) {
      bool held = false;
      for (size_t j = i + 1; j < m_bands.size(); ++j) held = held || m_bands[j].rightFloat > 0;
      if (held) continue;
      const double end = before.x + before.width;
      for (size_t j = i + 1; j < m_bands.size(); ++j) m_bands[j].width = end - m_bands[j].x;
      m_bands.erase(m_bands.begin() + static_cast<ptrdiff_t>(i));
    }
  }

  // Width and left edge come from the last band, so the expired bands must be gone by now.
  auto line = MakeRef<CXHTMLLine>(m_bands.back().width, m_bands.back().x);
  if (forced) {
    line->height = std::max(line->height, height);
    m_lineStart = 1;
  }
  m_current->GetChildren().Append(line.Get());
}

void CXHTMLPlaceContext::PushBlock(IStyle* style, IRefObject* owner) {
  if (!style) {
    PopBlock();
    return;
  }
  // The last line has to be measured before the new block is appended, since after that it is no
  // longer the current line.
  UpdateWidest();
  size_t found = 0;
  // Percentages refer to the enclosing block, not to the room floats leave, so float bands are
  // skipped. The root's band ends the search at the latest.
  for (size_t i = m_bands.size(); i-- > 0;) {
    if (m_bands[i].owner) {
      found = i;
      break;
    }
  }
  const double reference = m_bands[found].width;
  m_pendingMargin = std::max(m_pendingMargin, ClampLength(style->GetMarginTop(&reference)));
  m_y += ClampLength(style->GetPaddingTop(&reference));

  auto block = MakeRef<CXHTMLBlock>(style, m_y, reference, false, m_root->IsBody(), owner);
  m_current->GetChildren().Append(block.Get());
  m_blockStack.push_back(m_current);
  m_current = block.Get();

  PlaceBand band = m_bands[found];
  band.width = block->GetOuterWidth(reference);
  const double left = LeftEdge(style, reference);
  const double right = RightEdge(style, reference);
  band.x += left;
  band.width -= left + right;
  band.owner = block.Get();
  const double bandLeft = band.x;
  const double bandRight = band.x + band.width;
  // The block's band goes in below the float bands, so the last band is still one narrowed by the
  // floats.
  m_bands.insert(m_bands.begin() + static_cast<ptrdiff_t>(found + 1), band);
  // An entry is added even when there are no floats, because PopBlock removes one for each block.
  tq_vector<PlaceBand>& clipped = m_clipped.emplace_back();
  for (size_t j = found + 2; j < m_bands.size(); ++j) {
    PlaceBand& later = m_bands[j];
    if (!later.owner) clipped.push_back(later);
    // A float band from 100 to 400 inside a block from 50 to 250 becomes 100 to 250; one wholly
    // outside gets width 0.
    const double end = std::min(later.x + later.width, bandRight);
    later.x = std::max(later.x, bandLeft);
    later.width = std::max(0.0, end - later.x);
  }
  m_blockStart = 1;
  m_lineStart = 1;
}

void CXHTMLPlaceContext::PopBlock() {
  // The root block isn't on the stack, so a surplus close changes nothing.
  if (m_blockStack.empty()) return;
  UpdateWidest();
  for (size_t i = m_bands.size(); i-- > 1;) {
    if (m_bands[i].owner == m_current) {
      m_bands.erase(m_bands.begin() + static_cast<ptrdiff_t>(i));
      break;
    }
  }
  // Floats that stood beside the block before it opened regain the width it took from them.
  if (!m_clipped.empty()) {
    for (const PlaceBand& saved : m_clipped.back()) {
      for (PlaceBand& band : m_bands) {
        // Bands are matched by what clipping leaves alone, not by index, since others may have
        // come or gone. A float band that has run out meanwhile finds no match.
        if (!band.owner && band.y == saved.y && band.height == saved.height &&
            band.leftFloat == saved.leftFloat && band.rightFloat == saved.rightFloat) {
          band.x = saved.x;
          band.width = saved.width;
          break;
        }
      }
    }
    m_clipped.pop_back();
  }
  m_current = m_blockStack.back();
  m_blockStack.pop_back();
}

void CXHTMLPlaceContext::AppendFragment(CContentFragment* fragment) {
  if (fragment) m_pending.emplace_back(fragment);
}

void CXHTMLPlaceContext::ReleaseFragmentRoom() {
  // Swapping with an empty vector gives the memory back, which clear() would not. Fragments still
  // waiting keep the list as it is.
  if (m_pending.empty()) tq_vector<ISmartPtr<CContentFragment>>().swap(m_pending);
}

CContentFragment* CXHTMLPlaceContext::GetLastFragment() const {
  return m_pending.empty() ? nullptr : m_pending.back().Get();
}

void CXHTMLPlaceContext::PushInlineStyle(IStyle* style) { m_inlineStyles.emplace_back(style); }

void CXHTMLPlaceContext::PopInlineStyle() {
  if (!m_inlineStyles.empty()) m_inlineStyles.pop_back();
}

IStyle* CXHTMLPlaceContext::GetInlineStyle() const {
  return m_inlineStyles.empty() ? nullptr : m_inlineStyles.back().Get();
}

void CXHTMLPlaceContext::MarkClipped() { m_root->MarkClipped(); }

void CXHTMLPlaceContext::AddFloatBand(IStyle* style, double w, double h) {
  // This reference is valid only until push_back below, which may move the bands.
  const PlaceBand& last = m_bands.back();
  // A null style or any other float value counts as a right float. In a band at 0, 400 wide, a
  // float of 100 leaves 100 to 400 on the left side or 0 to 300 on the right.
  const bool left = style && style->GetFloat() == 3;
  PlaceBand band;
  band.leftFloat = left ? w : 0;
  band.rightFloat = left ? 0 : w;
  band.x = last.x + band.leftFloat;
  band.y = m_y;
  band.width = last.width - band.leftFloat - band.rightFloat;
  band.height = h;
  band.previousWidth = last.width;
  band.owner = nullptr;
  m_floatBottom = std::max(m_floatBottom, m_y + h);
  m_bands.push_back(band);
}

void CXHTMLPlaceContext::Finish(tq_size& size) {
  UpdateWidest();
  double pending = 0;
  tq_rect rect(0, 0, 0, 0);
  m_root->Arrange(tq_point(0, 0), pending, rect);
  // The running float bottom only tells that there were floats; their real end is read from the
  // boxes, so this must follow Arrange.
  if (m_floatBottom > 0) rect.height = std::max(rect.height, ArrangedFloatBottom(*m_root));
  const double content = m_fixedWidth > 0 ? m_fixedWidth : m_widest;
  IStyle* style = m_style.Get();
  double width = m_width;
  size.width = content;
  if (style && !m_root->HasNoEdges())
    size.width += ClampLength(style->GetLeftExtent(&width)) + ClampLength(style->GetRightExtent(&width));
  size.height = rect.y + rect.height + pending;
  if (m_shrink && style) {
    // The root was built without edges, so they are added to the reported size only here. Content
    // 120 wide with extents of 5 and 7 reports 132, while the box stays 120.
    m_root->ShrinkToWidth(content, content);
    rect = tq_rect(0, 0, content, rect.height);
    size.height += ClampLength(style->GetTopExtent(&width)) + ClampLength(style->GetBottomExtent(&width));
    size.width += ClampLength(style->GetLeftExtent(&width)) + ClampLength(style->GetRightExtent(&width));
  }
  const HtmlBox box{rect.x, rect.y, rect.width, rect.height};
  m_root->SetBox(box);
  SetBox(box);
}

}  // namespace TQ::XHTML
