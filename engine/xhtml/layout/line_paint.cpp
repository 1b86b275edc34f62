/*
 * Paints one laid-out line into a rich content group and reports whether all, part or none of it
 * was placed. One pass walks the items from left to right, moving a pen position along while it
 * adds text runs, places images, rules, tables and nested contexts, and collects boxes,
 * decorations and word gaps. Only when the whole line is known does it share out the room for
 * justification, because that moves what was already placed. Decorations, deferred nested content
 * and inline boxes follow, since they depend on the final positions. Finished items are released
 * last, so a later call sees only what is left.
 */
#include <algorithm>
#include <cmath>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/color_record.h"
#include "engine/xhtml/layout/block.h"
#include "engine/xhtml/layout/box_painter.h"
#include "engine/xhtml/layout/line.h"
#include "engine/xhtml/layout/table.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {

namespace {

// Text and its decorations take the colour without its alpha.
ColorRecord OpaqueColor(const ColorRecord& color) {
  ColorRecord rgb{};
  ColorToRGB(rgb, &color);
  return rgb;
}

// A text style of the rich content for a computed style: its font face when one was loaded for
// it, else the family by name.
Content::ITextStyle* MakeTextStyle(Content::IRichContentEx* content, IStyle* style, double extraRise) {
  // The style is built for one run at a time, because the rise also depends on how far the run is
  // displaced from its text object.
  Content::ITextStyle* text = content->CreateTextStyle(nullptr);
  const double size = style->GetFontSize();
  bool fontSet = false;
  if (IRefObject* font = style->GetFont()) {
    // A loaded face that raises an exception here does not stop the line: the flag stays false and
    // the family name, weight, slant and stretch are used instead.
    try {
      text->SetFontData(font);
      text->SetFontSize(size);
      fontSet = true;
    } catch (const CException&) {
      fontSet = false;
    }
  }
  if (!fontSet) {
    const WString family(style->GetFontFamily());
    text->SetFontByName(family.c_str(), size, style->GetFontWeight(), style->GetFontStyle() != 0,
                        style->GetFontStretch());
  }
  text->SetFillColor(OpaqueColor(style->GetColor()));
  const double spacing = style->GetLetterSpacing();
  if (spacing != 0) text->SetCharSpacing(spacing);
  // Layout measures y downwards and the rise goes upwards, hence the sign. A baseline shift of -4
  // with no extra rise gives a rise of 4, which lifts the text.
  const double rise = -style->GetBaselineShift() + extraRise;
  if (rise != 0) text->SetRise(rise);
  return text;
}

// Decides whether a decoration may run on through the spaces between two runs. A missing style
// counts as different; colours must agree in tag and in all four components, while sizes may
// differ by less than 0.001 to absorb rounding.
bool SameColorAndSize(IStyle* a, IStyle* b) {
  if (!a || !b) return false;
  const ColorRecord& x = a->GetColor();
  const ColorRecord& y = b->GetColor();
  bool same = x.tag == y.tag;
  for (int i = 0; i < 4 && same; ++i) same = x.GetFloat(i) == y.GetFloat(i);
  return same && std::abs(a->GetFontSize() - b->GetFontSize()) < 0.001;
}

// Gives null for an index past the end, an empty slot or an item that is not text, so callers can
// ask for the neighbour at i + 1 without checking first. The index is unsigned, so the neighbour
// before item 0 must be ruled out by the caller.
CXHTMLTextItem* TextAt(const CXHTMLVector& items, size_t index) {
  if (index >= items.Size()) return nullptr;
  IHTMLObject* item = items.At(index);
  return item && item->GetLayoutKind() == LayoutTextItem ? static_cast<CXHTMLTextItem*>(item) : nullptr;
}

// A stretch of characters to underline or strike through. The range is half open and counts
// characters over the whole line, so the base of its segment has to be subtracted before it is
// used on that segment's text object.
struct Decoration {
  size_t segment;
  uint32_t first;
  uint32_t end;
  bool underline;
  double width;
  ColorRecord color;
};

// One text object of the line. Nested content (an inline-block, an inline table) paints into
// objects of its own at its place in the group; the text after it goes into a new text object
// behind them, so that the group's order is the order in which the line reads.
struct TextSegment {
  Content::IRichTextEx* text;
  uint32_t base;  // the line's characters in the segments before it
};

// Nested content that has its place in the group but is not painted yet. The number of gaps before
// it tells how far justification must move that place.
struct DeferredContext {
  CContextItem* item;
  Content::IRichObject* group;
  uint32_t gapsBefore;
};

// An object already painted on the line, such as an image, that justification still has to move by
// the gaps to its left.
struct ShiftedObject {
  Content::IRichObject* object;
  uint32_t gapsBefore;
};

}  // namespace

// Returns OutputDone when nothing of the line is left, otherwise the state set by the first item
// that did not finish. When something has to move to the next page, breakY is lowered to the top
// of this line; a value of zero or less means no break has been set yet.
int32_t CXHTMLLine::Paint(Content::IRichCollectionEx* group, const tq_point& origin, double reference,
                          const tq_rect& page, OS::CSysLocale* classifier, ILayouter* layouter,
                          double& breakY, double& bottom) {
  (void)bottom;
  if (!group) return GetState();
  Content::IRichContentEx* content = group->GetContent();
  const HtmlBox* box = GetBox();
  LinePaintFrame frame;
  frame.group = group;
  frame.layouter = layouter;
  frame.classifier = classifier;
  frame.page = page;
  frame.originX = origin.x;
  frame.lineX = startX + origin.x;
  frame.top = box->y + origin.y;
  frame.ascent = ascent;
  frame.height = box->height;
  frame.reference = reference;
  const double pageBottom = page.y + page.height;

  // A float hangs from the top of its line by its own height, which the line's box does not
  // count. One that would run past the bottom of a page that already holds something takes its
  // line to the next page, as a picture on the line does, instead of being cut at the page's edge.
  if (layouter && layouter->IsPageUsed()) {
    // This runs before anything is painted, so the line can still move as a whole. With the page
    // bottom at 800, a line top of 750 and a float 100 high, 850 is past the edge and breakY
    // becomes 750. On an unused page the test is skipped, since a float taller than the page would
    // otherwise be put off again and again.
    for (size_t i = 0; i < m_items.Size(); ++i) {
      IHTMLObject* item = m_items.At(i);
      const int32_t kind = item ? item->GetLayoutKind() : 0;
      if (kind != LayoutImageItem && kind != LayoutPlaceContext) continue;
      IStyle* style = item->GetStyle();
      if (!style || style->GetFloat() == 0) continue;
      const double top = frame.top + CXHTMLBlock::GetRelativeOffset(item, reference).y;
      if (top + item->GetBox()->height > pageBottom) {
        if (breakY <= 0 || frame.top < breakY) breakY = frame.top;
        return OutputNothing;
      }
    }
  }

  // Alignment follows the block the line stands in: the first item's nearest ancestor that is not
  // inline.
  int32_t align = 1;
  // Set from the first text item alone, and only for a line that ended by wrapping, so the last
  // line of a paragraph keeps its natural spacing.
  bool justify = false;
  for (size_t i = 0; i < m_items.Size(); ++i) {
    IHTMLObject* first = m_items.At(i);
    if (!first) continue;
    if (first->GetLayoutKind() == LayoutTable) break;
    IStyle* style = first->GetStyle();
    IStyle* reached = style ? style->GetParentStyle() : nullptr;
    while (reached && reached->GetDisplay() == 1 && reached->GetParentStyle())
      reached = reached->GetParentStyle();
    if (!reached) reached = style;
    if (reached) align = reached->GetTextAlign();
    break;
  }
  for (size_t i = 0; i < m_items.Size(); ++i) {
    if (CXHTMLTextItem* text = TextAt(m_items, i)) {
      justify = endedByWrap && text->GetStyle() && text->GetStyle()->IsJustified();
      break;
    }
  }
  // With 400 available and 340 used, 60 is free: centring shifts the line by 30 and right
  // alignment by 60. A justified line is not shifted, because the gaps take up the room.
  const double free = available - usedWidth;
  double alignShift = 0;
  if (!justify) {
    if (align == 2) alignShift = free * 0.5;
    if (align == 3) alignShift = free;
  }
  const double alignedX = frame.lineX + alignShift;
  const double extentWidth = justify ? available : usedWidth;

  // Taken before the line adds anything to the group, so the inline boxes carry the position in
  // front of the line's own objects.
  const uint32_t recordIndex = group->GetCount();
  Content::IRichTextEx* text = nullptr;
  tq_point textOffset(0, 0);
  double runShift = 0;
  uint32_t length = 0;
  bool firstRun = true;
  // Room passed since the last run that the text object does not know about yet, such as the width
  // of an image. The next run takes it up as part of its offset.
  double pendingSpace = 0;
  double x = alignedX;
  // Character positions, counted over the whole line, at which justification may add room. They
  // are collected in ascending order, and the single forward passes further down rely on that.
  tq_vector<uint32_t> gaps;
  tq_vector<std::pair<uint32_t, Content::ISubText*>> runs;
  tq_vector<PlacedBox> records;
  tq_vector<Decoration> decorations;
  tq_vector<DeferredContext> deferred;
  tq_vector<ShiftedObject> shifted;
  tq_vector<TextSegment> segments;
  // The class of the character before the one looked at: the start of the line counts as a space.
  int32_t previousClass = BreakSpace;
  int32_t state = OutputDone;
  // Finished items are only noted here and released at the end. The decoration code still looks at
  // the item before the current one, and deferred contexts are found again by their pointer.
  tq_vector<size_t> done;

  // Records the outcome of one item. The first result other than OutputDone fixes the state of the
  // line and later ones do not change it. A table gets breakY passed to its own Paint, so it is
  // not set here for one.
  auto settle = [&](size_t index, int32_t result, bool table) {
    // Once anything stands on the page, what does not fit the rest of it moves to the next one.
    if (result != OutputNothing && layouter) layouter->MarkPageUsed();
    if (result == OutputDone) {
      done.push_back(index);
      return;
    }
    if (state != OutputDone) return;
    if (result == OutputNothing) {
      state = OutputNothing;
      if (!table && (breakY <= 0 || frame.top < breakY)) breakY = frame.top;
    } else {
      state = OutputPartial;
    }
  };

  for (size_t i = 0; i < m_items.Size(); ++i) {
    IHTMLObject* item = m_items.At(i);
    if (!item) continue;
    const tq_point relative = CXHTMLBlock::GetRelativeOffset(item, reference);
    switch (item->GetLayoutKind()) {
      case LayoutTextItem: {
        auto* run = static_cast<CXHTMLTextItem*>(item);
        IStyle* style = run->GetStyle();
        const double itemX = x;
        // The pen moves on even when the run is put off or cannot be drawn, so the items after it
        // keep the positions the layout gave them.
        x += run->before + run->textWidth + run->after;
        if (frame.top + frame.height > pageBottom && layouter && layouter->IsPageUsed()) {
          settle(i, OutputNothing, false);
          pendingSpace += run->before + run->textWidth + run->after;
          break;
        }
        if (!style || !content) {
          settle(i, OutputDone, false);
          break;
        }
        const double size = style->GetFontSize();
        if (!text) {
          text = static_cast<Content::IRichTextEx*>(
              group->CreateObjectAt(group->GetCount(), Content::RichObjectText));
          // A segment after nested content starts where the run stands; everything before the
          // run is behind it.
          const double startX = segments.empty() ? frame.lineX : itemX;
          // The new object starts at the run's own position, which already contains the width of
          // everything before it and the alignment. Keeping the pending room or the previous run's
          // shift would count them twice.
          if (!segments.empty()) {
            pendingSpace = 0;
            runShift = 0;
          }
          text->SetMatrix(tq_matrix::MakeTranslate(startX + relative.x, frame.top + ascent + relative.y));
          textOffset = relative;
          segments.push_back({text, length});
        }
        // Runs of relatively positioned inline boxes move within the one text object of the line:
        // sideways by their advance, up or down by their rise.
        const tq_point shift(relative.x - textOffset.x, relative.y - textOffset.y);
        // Offsets are in thousandths of the font size, and negative values move to the right: 6
        // units of room at size 12 give -500. Subtracting the previous run's shift brings text
        // back after a displaced run: a run moved by 5 is offset by 5 more, and the next unmoved
        // one by 5 less.
        double offset = size > 0 ? -1000.0 * (run->before + pendingSpace + shift.x - runShift) / size : 0;
        runShift = shift.x;
        // The first text object starts at the unaligned left edge, so the alignment goes into the
        // first run's offset, once. Later segments start from the pen position, which includes it
        // already.
        if (firstRun && size > 0) offset += -1000.0 * alignShift / size;
        firstRun = false;
        pendingSpace = run->after;
        const uint32_t start = length;
        // Taken before this run adds its own gaps, so that the gaps to the left of its box can be
        // told from those inside it.
        const uint32_t gapsBefore = static_cast<uint32_t>(gaps.size());
        const auto count = static_cast<uint32_t>(run->text.size());
        if (count > 0) {
          Content::ISubText* sub =
              text->AppendText(MakeTextStyle(content, style, -shift.y), run->text.c_str(), count,
                               static_cast<float>(offset), nullptr);
          runs.emplace_back(start, sub);
          length += count;
        } else if (offset != 0) {
          // An empty run still carries the room before it into the next one.
          pendingSpace += run->before;
        }
        // Only a space that follows an ordinary character opens a gap, so several spaces count
        // once and leading ones not at all: "ab  cd" gives the single gap 2. After a BreakAfter
        // character the gap lies at the following character, provided that one is ordinary and in
        // the same run. Shaped runs get no gaps.
        if (justify && !(run->flags & FragmentShaped)) {
          for (uint32_t k = 0; k < count; ++k) {
            const int32_t cls = GetBreakClass(classifier, run->text[k]);
            if (cls == BreakSpace && previousClass == BreakNone) gaps.push_back(start + k);
            if (cls == BreakAfter && previousClass == BreakNone) {
              const int32_t next = k + 1 < count ? GetBreakClass(classifier, run->text[k + 1]) : BreakSpace;
              if (next == BreakNone) gaps.push_back(start + k + 1);
            }
            previousClass = cls;
          }
          // The end of a run counts as a space after its last character.
          if (count > 0) previousClass = GetBreakClass(classifier, run->text[count - 1]);
        }
        // Underlines and strike-throughs leave out the spaces at a run's ends unless a run of the
        // same colour and size goes on beside it.
        if (count > 0 && (style->IsUnderline() || style->IsLineThrough())) {
          // The range shrinks from both ends. For "  ab " without matching neighbours, first
          // becomes 2 and end 4; a run of spaces alone ends with both equal and gets no
          // decoration.
          uint32_t first = 0, end = count;
          CXHTMLTextItem* previous = i > 0 ? TextAt(m_items, i - 1) : nullptr;
          CXHTMLTextItem* next = TextAt(m_items, i + 1);
          if (!(previous && SameColorAndSize(previous->GetStyle(), style)))
            while (first < end && run->text[first] == u' ') ++first;
          if (!(next && SameColorAndSize(next->GetStyle(), style)))
            while (end > first && run->text[end - 1] == u' ') --end;
          if (first < end) {
            if (style->IsUnderline())
              decorations.push_back({segments.size() - 1, start + first, start + end, true, size / 12,
                                     OpaqueColor(style->GetColor())});
            if (style->IsLineThrough())
              decorations.push_back({segments.size() - 1, start + first, start + end, false, size / 12,
                                     OpaqueColor(style->GetColor())});
          }
        }
        const bool shapedAlone = (run->flags & FragmentShaped) && !run->GetAnchor();
        // A record is kept for a visible box, and also for an anchor whose box shows nothing, as
        // the link needs its area too.
        if (!shapedAlone && (run->GetAnchor() || HasVisibleBox(style, false, false))) {
          const double reference0 = reference;
          const double paddingLeft = style->GetPaddingLeft(&reference0);
          const double paddingRight = style->GetPaddingRight(&reference0);
          const double paddingTop = style->GetPaddingTop(&reference0);
          const double paddingBottom = style->GetPaddingBottom(&reference0);
          PlacedBox record;
          // The box follows the font size and not the line height: at size 10 without padding it
          // is 12 high and starts 1 above the top of the text.
          record.rect.y = frame.top + ascent - textAscent - 0.1 * size - paddingTop;
          record.rect.height = 1.2 * size + paddingTop + paddingBottom;
          // A run without text width stands for one end of an inline box. Room before it means the
          // opening end, which covers just the left padding; room after it means the closing end
          // with the right padding. With itemX 100, 8 before and a left padding of 3, the box
          // starts at 105 and is 3 wide.
          if (std::abs(run->textWidth) >= 0.001) {
            record.rect.x = itemX + run->before - paddingLeft;
            record.rect.width = paddingLeft + run->textWidth + paddingRight;
          } else if (run->before != 0) {
            record.rect.x = itemX + run->before - paddingLeft;
            record.rect.width = paddingLeft;
          } else if (run->after != 0) {
            record.rect.x = itemX;
            record.rect.width = paddingRight;
          } else {
            record.rect.x = itemX;
            record.rect.width = 0;
          }
          // The box is cut to the extent of the aligned line before the relative offset is added,
          // so a relatively positioned box moves whole instead of being cut where it lands.
          const double left = std::max(record.rect.x, alignedX);
          const double right = std::min(record.rect.x + record.rect.width, alignedX + extentWidth);
          record.rect.x = left;
          record.rect.width = std::max(0.0, right - left);
          record.rect.y += style->GetBaselineShift();
          record.rect.x += relative.x;
          record.rect.y += relative.y;
          record.style = ISmartPtr<IStyle>(style);
          record.anchor = ISmartPtr<CAnchor>(run->GetAnchor());
          record.index = recordIndex;
          record.visible = HasVisibleBox(style, false, false);
          record.edges = run->flags & FragmentObject;
          record.gapsBefore = gapsBefore;
          record.gapsInside = static_cast<uint32_t>(gaps.size()) - gapsBefore;
          records.push_back(std::move(record));
        }
        settle(i, OutputDone, false);
        break;
      }
      case LayoutImageItem: {
        auto* image = static_cast<CXHTMLImageItem*>(item);
        IStyle* style = image->GetStyle();
        // A float goes to the column's group and takes no room on the line, so neither the pen nor
        // the pending room moves for it.
        const bool floats = style && style->GetFloat() != 0;
        LinePaintFrame moved = frame;
        moved.top += relative.y;
        moved.originX += relative.x;
        tq_rect rect(0, 0, 0, 0);
        Content::IRichCollectionEx* target = floats ? GetColumnGroup(group) : group;
        // Comparing the count before and after painting shows whether the image really added an
        // object, which is then the last one in the group.
        const uint32_t before = target ? target->GetCount() : 0;
        const int32_t result = image->Paint(moved, x + relative.x, rect);
        if (!floats) {
          x += image->width;
          pendingSpace += image->width;
          if (target && target->GetCount() > before)
            shifted.push_back({target->GetAt(target->GetCount() - 1), static_cast<uint32_t>(gaps.size())});
        }
        if (result == OutputDone && style && (image->GetAnchor() || HasVisibleBox(style, false, false))) {
          PlacedBox record;
          record.rect = rect;
          record.style = ISmartPtr<IStyle>(style);
          record.anchor = ISmartPtr<CAnchor>(image->GetAnchor());
          record.index = recordIndex;
          record.visible = HasVisibleBox(style, false, false);
          record.edges = FragmentObject;
          record.gapsBefore = static_cast<uint32_t>(gaps.size());
          records.push_back(std::move(record));
        }
        settle(i, result, false);
        break;
      }
      case LayoutRuleItem: {
        LinePaintFrame moved = frame;
        moved.top += relative.y;
        moved.lineX += relative.x;
        settle(i, static_cast<CHRItem*>(item)->Paint(moved), false);
        break;
      }
      case LayoutPlaceContext: {
        auto* nested = static_cast<CContextItem*>(item);
        IStyle* style = nested->GetStyle();
        const bool floats = style && style->GetFloat() != 0;
        LinePaintFrame moved = frame;
        moved.top += relative.y;
        moved.originX += relative.x;
        Content::IRichObject* target = nested->Place(moved, x + relative.x);
        if (floats) {
          settle(i, target ? nested->PaintInto(target, page, classifier, layouter) : OutputDone, false);
        } else {
          const double width = nested->GetBox()->width;
          x += width;
          pendingSpace += width;
          if (target) {
            // Place only reserves the object in the group, which keeps the reading order. The
            // content is painted after justification, and clearing the text pointer makes the next
            // run open a new segment behind it.
            deferred.push_back({nested, target, static_cast<uint32_t>(gaps.size())});
            text = nullptr;
          } else {
            settle(i, OutputDone, false);
          }
        }
        break;
      }
      case LayoutTable: {
        auto* table = static_cast<CTable*>(item);
        // The item's place is the table's origin: its box keeps where the rows start inside the
        // item, past the table's margin and border (and padding, with separate borders).
        table->SetOrigin(tq_point{x, frame.top});
        const uint32_t objects = group->GetCount();
        const int32_t result = table->Paint(group, page, layouter, breakY, classifier);
        // Text after the table needs an object behind the table's own, but only if the table put
        // something into the group.
        if (group->GetCount() > objects) text = nullptr;
        if (result == OutputDone)
          table->MarkDone();
        else
          table->SetState(OutputPartial);
        const double width = table->GetBox()->width;
        x += width;
        pendingSpace += width;
        settle(i, result, true);
        break;
      }
      default: {
        const double width = item->GetBox()->width;
        x += width;
        pendingSpace += width;
        settle(i, OutputDone, false);
        break;
      }
    }
  }

  // Justification: the free room is shared by the gaps between words.
  if (justify && !segments.empty() && !gaps.empty() && free > 0) {
    if (gaps.back() >= length) gaps.pop_back();
  }
  double extra = 0;
  if (justify && !segments.empty() && !gaps.empty() && free > 0) {
    // With 60 free and 4 gaps, each gap widens by 15.
    extra = free / static_cast<double>(gaps.size());
    tq_vector<uint32_t> inside;
    size_t r = 0;
    // Gaps and run starts both ascend, so one pass matches them. A gap on the first character of a
    // run goes into that run's offset, 15 at size 12 adding -1250; the others need spacing
    // inserted within the text.
    for (uint32_t gap : gaps) {
      while (r < runs.size() && runs[r].first < gap) ++r;
      if (r < runs.size() && runs[r].first == gap) {
        Content::ISubText* sub = runs[r].second;
        const double size =
            sub->GetTextStyle() ? static_cast<Content::ITextStyle*>(sub->GetTextStyle())->GetFontSize() : 0;
        if (size > 0) sub->SetAdjustment(sub->GetAdjustment() + static_cast<float>(-1000.0 * extra / size));
      } else {
        inside.push_back(gap);
      }
    }
    // Gaps inside runs widen their own segment; a later segment moves by the gaps before it.
    size_t next = 0;
    for (size_t k = 0; k < segments.size(); ++k) {
      const uint32_t base = segments[k].base;
      const uint32_t end = k + 1 < segments.size() ? segments[k + 1].base : length;
      // The text object counts its characters from its own start, so the base is taken off: gap 9
      // in a segment with base 6 becomes 3.
      tq_vector<uint32_t> local;
      while (next < inside.size() && inside[next] < end) local.push_back(inside[next++] - base);
      if (!local.empty())
        segments[k].text->InsertSpacing(local.data(), static_cast<uint32_t>(local.size()), true,
                                        static_cast<float>(extra));
      // Counts only the gaps strictly before the segment. One exactly at its base is already in
      // the offset of its first run and would otherwise move the text twice: with gaps 3 and 9 and
      // base 9, the segment moves by one share.
      const auto before =
          static_cast<uint32_t>(std::lower_bound(gaps.begin(), gaps.end(), base) - gaps.begin());
      if (k == 0 || before == 0) continue;
      tq_matrix matrix;
      segments[k].text->GetMatrix(matrix);
      segments[k].text->SetMatrix(matrix.Multiplied(tq_matrix::MakeTranslate(before * extra, 0)));
    }
    // A box moves by the gaps to its left and grows by those inside it: with a share of 15, two
    // before and one inside move it by 30 and widen it by 15.
    for (PlacedBox& record : records) {
      record.rect.x += record.gapsBefore * extra;
      record.rect.width += record.gapsInside * extra;
    }
    for (const ShiftedObject& object : shifted) {
      if (!object.gapsBefore) continue;
      tq_matrix matrix;
      object.object->GetMatrix(matrix);
      object.object->SetMatrix(matrix.Multiplied(tq_matrix::MakeTranslate(object.gapsBefore * extra, 0)));
    }
    for (const DeferredContext& context : deferred) {
      if (!context.gapsBefore) continue;
      tq_matrix matrix;
      context.group->GetMatrix(matrix);
      context.group->SetMatrix(matrix.Multiplied(tq_matrix::MakeTranslate(context.gapsBefore * extra, 0)));
    }
  }

  // Decorations wait until spacing and matrices are final, because their paths are derived from
  // the text object. The path takes over the text's matrix, so both must be read after any shift.
  if (!segments.empty() && content) {
    for (const Decoration& decoration : decorations) {
      const TextSegment& segment = segments[decoration.segment];
      tq_matrix matrix;
      segment.text->GetMatrix(matrix);
      const uint32_t first = decoration.first - segment.base;
      const uint32_t end = decoration.end - segment.base;
      Content::IPath* path = content->CreatePath();
      const bool added = decoration.underline ? path->AddTextUnderline(segment.text, first, end)
                                              : path->AddTextStrikeout(segment.text, first, end);
      if (!added) continue;
      auto* vector = static_cast<Content::IRichVectorEx*>(
          group->CreateObjectAt(group->GetCount(), Content::RichObjectVector));
      vector->SetPath(path);
      vector->SetPen(content->CreatePen(decoration.width));
      vector->SetStrokeBrush(content->CreateSolidBrush(decoration.color));
      vector->SetMatrix(matrix);
    }
  }

  for (const DeferredContext& context : deferred) {
    const int32_t result = context.item->PaintInto(context.group, page, classifier, layouter);
    for (size_t i = 0; i < m_items.Size(); ++i) {
      if (m_items.At(i) == context.item) {
        // The context already has its place on this page, so even a result of OutputNothing counts
        // as partial. That keeps breakY from sending the whole line to the next page.
        settle(i, result == OutputDone ? OutputDone : OutputPartial, false);
        break;
      }
    }
  }

  // The records hold smart pointers to styles and anchors and have been adjusted for justification
  // by now; painting them earlier would leave the boxes at their unjustified places.
  if (!records.empty()) PaintInlineBoxes(group, records, layouter);
  for (size_t index : done) m_items.ReleaseAt(index);
  // Released slots read as null while the indexes stay the same, so any slot still filled is work
  // for a later call. A line with nothing left is done, whatever state was noted on the way.
  bool remaining = false;
  for (size_t i = 0; i < m_items.Size() && !remaining; ++i) remaining = m_items.At(i) != nullptr;
  if (!remaining) state = OutputDone;
  SetState(state);
  return state;
}

}  // namespace TQ::XHTML
