/*
 * Turns a rich text object's own line layout into indexed cells and answers caret, hit-test,
 * navigation and range queries from them. Update lays the text out and numbers the cells with one
 * running index across the lines. The queries read that snapshot, mostly through Find, so an edit
 * must be followed by Update, as InsertText and DeleteText do. Cell boxes stay in the text
 * object's coordinates: HitTest takes its point back through the matrix, while the other queries
 * return untransformed boxes.
 */
#include "engine/graphics/renderers/controls/rc_text_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/content/text/rich_text.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/regions/region.h"
#include "engine/os/sys_locale.h"

namespace TQ::Graphics {
namespace {

// The last cell of a line reaches this far to the right for hit tests: a point past the end of a
// line lands on it.
constexpr double kLineEndReach = 10000000;

// The upright box around the item's four corners, which may be turned. An infinite coordinate or a
// NaN in the first corner gives an empty box at the origin, so that it does not spread into the
// distance sums.
tq_rect BoundsOf(const Content::RCLineItem& item) {
  double left = item.quad[0].x, right = left, top = item.quad[0].y, bottom = top;
  for (const tq_point_f& p : item.quad) {
    left = std::min<double>(left, p.x), right = std::max<double>(right, p.x);
    top = std::min<double>(top, p.y), bottom = std::max<double>(bottom, p.y);
  }
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom))
    return tq_rect{0, 0, 0, 0};
  return tq_rect{left, top, right - left, bottom - top};
}

// All four edges count as inside, so a point on the border of two cells belongs to both and the
// caller's order decides.
bool Holds(const tq_rect& r, double x, double y) {
  return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

// The corners go row by row (top left, top right, bottom left, bottom right), not around the
// outline.
tq_quad QuadOf(const tq_rect& r) {
  tq_quad quad{};
  quad.p[0] = {r.x, r.y};
  quad.p[1] = {r.x + r.width, r.y};
  quad.p[2] = {r.x, r.y + r.height};
  quad.p[3] = {r.x + r.width, r.y + r.height};
  return quad;
}

}  // namespace

// No layout happens here: until Update runs there are no lines, and Find fails for every index.
CD2DRCTextLayout::CD2DRCTextLayout(Content::IObjectTrunk* entry) : m_entry(entry) {}

CD2DRCTextLayout::~CD2DRCTextLayout() = default;

Content::CRichText* CD2DRCTextLayout::GetRichText() const {
  return m_entry ? Content::AsRichText(m_entry->GetObject()) : nullptr;
}

// The old layout is dropped first, so an entry without text ends up empty rather than stale. Cells
// holding "a", "b" and nothing get the first indices 0, 1 and 2; the line's count is 2 and the
// next line starts at 2.
int32_t CD2DRCTextLayout::Update() {
  m_lines.clear();
  m_bounds = tq_rect{0, 0, 0, 0};
  m_text.clear();
  Content::CRichText* text = GetRichText();
  if (!text) return 0;
  Content::RCLineList lines;
  Content::RCTextLayoutContext context;
  // The context is given `lines` before the layout runs; LayoutText then fills it, and the bounds
  // are read after that.
  context.Init(text->GetContent(), nullptr, &lines);
  m_text = context.LayoutText(text, true);
  if (context.HasBounds()) m_bounds = context.GetBounds();
  int32_t index = 0;
  m_lines.reserve(lines.size());
  for (const ISmartPtr<Content::RCLine>& source : lines) {
    Line line;
    line.first = index;
    line.cells.reserve(source->GetItems().size());
    for (const Content::RCLineItem& item : source->GetItems()) {
      Cell cell;
      cell.text = item.text;
      cell.rect = BoundsOf(item);
      cell.first = index;
      cell.marked = item.glyph;
      // The cap keeps one oversized item from overflowing the conversion to a 32-bit index.
      index += static_cast<int32_t>(std::min<size_t>(item.text.size(), INT32_MAX / 2));
      line.cells.push_back(std::move(cell));
    }
    line.count = index - line.first;
    m_lines.push_back(std::move(line));
  }
  return 0;
}

// Reads the characters afresh from the text object and replaces m_text, whose address is returned;
// the next call or Update changes what the caller sees.
WString* CD2DRCTextLayout::GetText() {
  Content::CRichText* text = GetRichText();
  ISmartPtr<IStr> chars = text ? text->GetText() : nullptr;
  m_text = chars ? GetRefStringText(chars.Get()) : WString();
  return &m_text;
}

// Lines are numbered without gaps, so the last line's end is the index after the last character.
int32_t CD2DRCTextLayout::TextEnd() const {
  return m_lines.empty() ? 0 : m_lines.back().first + m_lines.back().count;
}

// Searches in reading order, so where an empty cell shares its index with the next line's first
// cell, the empty one wins. On false, line and cell are left unchanged.
bool CD2DRCTextLayout::Find(int32_t index, size_t& line, size_t& cell) const {
  for (size_t l = 0; l < m_lines.size(); ++l) {
    const tq_vector<Cell>& cells = m_lines[l].cells;
    for (size_t c = 0; c < cells.size(); ++c) {
      const int32_t first = cells[c].first, count = static_cast<int32_t>(cells[c].text.size());
      // A cell without characters (the line's end) holds the index it stands at.
      if (index == first || (index > first && index < first + count)) {
        line = l;
        cell = c;
        return true;
      }
    }
  }
  return false;
}

// The locale object is made on first use and kept. A character whose type cannot be read counts as
// left to right.
bool CD2DRCTextLayout::IsRightToLeft(char16_t c) {
  if (!m_locale) m_locale = MakeRef<OS::CSysLocale>();
  tq_array<uint16_t> types;
  if (!m_locale->GetCharTypes(&c, 1, types) || types.Count() < 1) return false;
  return types[0] == OS::CharLayoutRightToLeft;
}

// Gives the cell the caret attaches to and which of its sides to use. In a left-to-right line
// "ab", index 1 yields the box of "a" with rightEdge true. An index that no cell holds leaves both
// outputs as the caller set them.
void CD2DRCTextLayout::GetCaretRect(int32_t index, tq_rect& rect, bool& rightEdge) {
  size_t l = 0, c = 0;
  if (!Find(index, l, c)) return;
  const tq_vector<Cell>& cells = m_lines[l].cells;
  if (c > 0) {
    // The caret stands after the previous character, on its cell's trailing edge.
    const Cell& previous = cells[c - 1];
    rect = previous.rect;
    rightEdge = previous.marked || previous.text.empty() || !IsRightToLeft(previous.text[0]);
    return;
  }
  // At the start of a line there is no previous cell, so the caret takes this one's leading side:
  // the right for right-to-left text, otherwise the left.
  const Cell& cell = cells[c];
  rect = cell.rect;
  rightEdge = !cell.marked && index < static_cast<int32_t>(m_text.size()) && index < TextEnd() &&
              !cell.text.empty() && IsRightToLeft(cell.text[0]);
}

int32_t CD2DRCTextLayout::HitTest(double x, double y, bool advance) {
  tq_point point{x, y};
  tq_matrix inverse;
  // Brings the point into the cells' coordinates; a matrix without an inverse leaves it as it is.
  if (m_matrix.GetInverse(inverse)) inverse.TransformPoint(point);
  double nearest = std::numeric_limits<double>::infinity();
  int32_t answer = -1;
  for (const Line& line : m_lines) {
    for (size_t c = 0; c < line.cells.size(); ++c) {
      const Cell& cell = line.cells[c];
      // A line's last cell takes no part in the exact or nearest tests; it answers only through
      // its long reach, and only with `advance`.
      if (c + 1 == line.cells.size()) {
        tq_rect reach = cell.rect;
        reach.width = kLineEndReach;
        if (advance && Holds(reach, point.x, point.y)) {
          answer = cell.first;
          // No later distance can be below zero, so a mere nearest cell cannot replace this
          // answer; a direct hit or another line's reach still can.
          nearest = 0;
        }
        continue;
      }
      if (Holds(cell.rect, point.x, point.y)) {
        // Past the middle, the caret goes behind the cell: with x = 10, width 8 and first = 4, a
        // one-character cell hit at 15 gives 5, and at 13 gives 4.
        const bool after = advance && point.x > cell.rect.x + cell.rect.width / 2;
        return after ? cell.first + static_cast<int32_t>(cell.text.size()) : cell.first;
      }
      const double dx = cell.rect.x + cell.rect.width / 2 - point.x;
      const double dy = cell.rect.y + cell.rect.height / 2 - point.y;
      const double distance = dx * dx + dy * dy;
      if (distance < nearest) {
        nearest = distance;
        answer = cell.first;
      }
    }
  }
  return answer;
}

// Directions 0 to 5 are line up, line down, previous cell, next cell, line start and line end.
// Another direction returns the index unchanged, and an index that no cell holds returns 0.
int32_t CD2DRCTextLayout::Navigate(int32_t index, int32_t direction) {
  size_t l = 0, c = 0;
  if (!Find(index, l, c)) return 0;
  if (direction < 0 || direction > 5) return index;
  const Line& line = m_lines[l];
  const double x = line.cells[c].rect.x;
  // Picks the cell whose left edge is closest to the current cell's; on a tie the earlier one
  // stays.
  auto nearestIn = [x](const Line& other) {
    int32_t best = other.first;
    double distance = std::numeric_limits<double>::infinity();
    for (const Cell& cell : other.cells) {
      const double d = std::fabs(cell.rect.x - x);
      if (d < distance) distance = d, best = cell.first;
    }
    return best;
  };
  switch (direction) {
    case 0:
      return l == 0 ? 0 : nearestIn(m_lines[l - 1]);
    case 1:
      return l + 1 >= m_lines.size() ? TextEnd() : nearestIn(m_lines[l + 1]);
    case 2:
      if (c > 0) return line.cells[c - 1].first;
      return l == 0 ? index : m_lines[l - 1].cells.back().first;
    case 3:
      if (c + 1 < line.cells.size()) return line.cells[c + 1].first;
      return l + 1 < m_lines.size() ? m_lines[l + 1].cells.front().first : TextEnd();
    case 4:
      return line.first;
    default:
      // The index of the line's last character, not the one after it: first = 10 and count = 6
      // give 15. An empty line gives its own start.
      return std::max(line.first + line.count - 1, line.first);
  }
}

tq_size CD2DRCTextLayout::GetSize() { return tq_size{m_bounds.width, m_bounds.height}; }

void CD2DRCTextLayout::InsertText(int32_t index, const char16_t* text, int32_t length) {
  Content::CRichText* rich = GetRichText();
  if (!rich || !text || length <= 0 || index < 0) return;
  // The copy adds the terminator that `text` need not have, since InsertText receives no length.
  const WString chars(text, static_cast<size_t>(length));
  rich->InsertText(static_cast<uint32_t>(index), chars.c_str(), nullptr);
  Update();
}

void CD2DRCTextLayout::DeleteText(int32_t index, int32_t count) {
  Content::CRichText* rich = GetRichText();
  if (!rich || count <= 0 || index < 0) return;
  rich->DeleteText(static_cast<uint32_t>(index), static_cast<uint32_t>(count));
  Update();
}

// Covers the half-open range from start to end in whole cells: with one-character cells, 2 to 4
// adds the boxes of 2 and 3. An empty range gives null, while a start that is not found gives a
// region without quads. The caller owns the returned reference.
Graphics::IRegion* CD2DRCTextLayout::GetRangeShape(int32_t start, int32_t end) {
  if (start >= end) return nullptr;
  ISmartPtr<Graphics::IRegionEx> region = CApp::Instance()->GetFactory()->CreateRegion();
  size_t l = 0, c = 0;
  if (Find(start, l, c)) {
    int32_t index = m_lines[l].cells[c].first;
    // The inner loop begins at the found cell on the first line and at cell 0 on the lines after
    // it.
    for (; l < m_lines.size() && index < end; ++l, c = 0) {
      for (; c < m_lines[l].cells.size() && index < end; ++c) {
        const Cell& cell = m_lines[l].cells[c];
        region->Add(QuadOf(cell.rect));
        index = cell.first + static_cast<int32_t>(cell.text.size());
      }
    }
  }
  return region.Detach();
}

}  // namespace TQ::Graphics
