/*
 * Breaks runs of content fragments into lines and turns them into the items that stand on those
 * lines. FlushFragments measures fragments against the width of the context's last band, joins
 * neighbours that can merge and hands each result to PlaceFragment, which picks the line's add
 * method by the kind of object. The lines gather used width, height and baseline as items arrive,
 * and the next measurement starts from that used width. Placing a fragment can open a new line, so
 * the context's current line has to be fetched again afterwards.
 */
#include "engine/xhtml/layout/line.h"

#include <algorithm>

#include "engine/xhtml/layout/block.h"
#include "engine/xhtml/layout/place_context.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {

CXHTMLTextItem::CXHTMLTextItem(const WString& text, IStyle* style, CAnchor* anchor, double textWidth,
                               double before, double after, uint32_t flags)
    : CXHTMLItem(style, anchor),
      before(before),
      after(after),
      text(text),
      textWidth(textWidth),
      flags(flags) {
  // The box takes in the space on both sides: 2 before, 30 of text and 3 after make 35. Without a
  // style its height is 0, whereas the line then counts ascent plus descent.
  SetBox(HtmlBox{0, 0, before + textWidth + after, style ? ClampLength(style->GetLineHeight()) : 0});
}

CXHTMLLine::CXHTMLLine(double available, double startX) : available(available), startX(startX) {}

void CXHTMLLine::AddTextItem(const WString& text, IStyle* style, CAnchor* anchor, double textWidth,
                             double ascent, double descent, double before, double after, uint32_t flags) {
  usedWidth += before + textWidth + after;
  textAscent = std::max(textAscent, ascent);
  const double lineHeight = ClampLength(style ? style->GetLineHeight() : ascent + descent);
  // Half of the spare line height goes above the text. Ascent 8, descent 2 and a line height of 14
  // put the baseline at 8 + 4 * 0.5 = 10; a line height of 6 pulls it up to 6. textAscent keeps
  // the plain 8.
  this->ascent = std::max(this->ascent, ascent + (lineHeight - (ascent + descent)) * 0.5);
  height = std::max(height, lineHeight);
  auto item = MakeRef<CXHTMLTextItem>(text, style, anchor, textWidth, before, after, flags);
  m_items.Append(item.Get());
  hasContent = 1;
}

double CXHTMLLine::GetWidth(bool withFloats) const {
  double width = usedWidth;
  if (!withFloats) return width;
  for (size_t i = 0; i < m_items.Size(); ++i) {
    IHTMLObject* item = m_items.At(i);
    if (!item) continue;
    IStyle* style = item->GetStyle();
    // Text is left out even if its style floats, because AddTextItem has already counted it in
    // usedWidth. Null slots belong to released items.
    if (style && style->GetFloat() != 0 && item->GetLayoutKind() != LayoutTextItem)
      width += item->GetBox()->width;
  }
  return width;
}

double CXHTMLLine::GetHeight() const {
  if (height > 0) return height;
  double tallest = 0;
  for (size_t i = 0; i < m_items.Size(); ++i) {
    IHTMLObject* item = m_items.At(i);
    if (!item) continue;
    IStyle* style = item->GetStyle();
    if (style && style->GetFloat() != 0) tallest = std::max(tallest, item->GetBox()->height);
  }
  return tallest;
}

bool CXHTMLLine::IsMarkerLine() const {
  if (!hasContent || m_items.Size() != 1) return false;
  IHTMLObject* item = m_items.At(0);
  return item && item->GetLayoutKind() == LayoutTextItem &&
         (static_cast<CXHTMLTextItem*>(item)->flags & FragmentShaped) != 0;
}

void CXHTMLLine::MergeMarker(CXHTMLLine& marker) {
  CXHTMLVector& from = marker.GetItems();
  // Going backwards while inserting at the front keeps the marker's order: a, b before c gives
  // first b, c and then a, b, c.
  for (size_t i = from.Size(); i-- > 0;) m_items.Insert(0, from.At(i));
  from.Clear();
  usedWidth += marker.usedWidth;
  textAscent = std::max(textAscent, marker.textAscent);
  ascent = std::max(ascent, marker.ascent);
  height = std::max(height, marker.height);
  hasContent = hasContent || marker.hasContent;
}

void PlaceFragment(CContentFragment* fragment, CXHTMLPlaceContext* context) {
  context->EnsureLine();
  CXHTMLLine* line = context->GetCurrentLine();
  IRefObject* object = fragment->object.Get();
  if (!object) {
    line->AddTextItem(fragment->text, fragment->style.Get(), fragment->anchor.Get(), fragment->width,
                      fragment->ascent, fragment->descent, fragment->leading, fragment->trailing,
                      fragment->flags);
    return;
  }
  IStyle* style = fragment->style.Get();
  const bool floats = style && style->GetFloat() != 0;
  if (object->GetType() == IXHTMLImage::kObjectType) {
    // The band is registered before the image goes on the line, as for the other floats below.
    if (floats) context->AddFloatBand(style, fragment->width, fragment->height);
    line->AddImage(static_cast<IXHTMLImage*>(object), style, fragment->anchor.Get(), fragment->width,
                   fragment->height);
    return;
  }
  // An object of any other type puts nothing on the line.
  if (object->GetType() != CBaseHTMLObject::kObjectType) return;
  auto* html = static_cast<IHTMLObject*>(object);
  switch (html->GetLayoutKind()) {
    case LayoutPlaceContext: {
      auto* nested = static_cast<CXHTMLPlaceContext*>(html);
      IStyle* own = nested->GetStyle();
      if (own && own->GetFloat() != 0) context->AddFloatBand(own, fragment->width, fragment->height);
      line->AddContext(nested, fragment->anchor.Get(), fragment->width, fragment->height);
      return;
    }
    case LayoutTable: {
      IStyle* own = html->GetStyle();
      const int32_t display = own ? own->GetDisplay() : 2;
      const bool floating = own && own->GetFloat() != 0;
      if ((display != 2 && display != 5) || floating) {
        // A floating table too wide for the rest of the line moves to a new one and gets no band:
        // 200 used plus 150 is more than 300 available. The line is then fetched again, as the old
        // pointer no longer names the current one.
        if (floating && context->GetAvailableWidth() < line->usedWidth + fragment->width) {
          context->NewLine(false, 0);
          line = context->GetCurrentLine();
        } else if (floating) {
          context->AddFloatBand(own, fragment->width, fragment->height);
        }
      }
      line->AddItem(html, fragment->width, fragment->height);
      return;
    }
    default:
      line->AddItem(html, fragment->width, fragment->height);
      return;
  }
}

bool CXHTMLPlaceContext::FlushFragments(OS::CSysLocale* classifier, bool force, bool wrap,
                                        tq_vector<ISmartPtr<CContentFragment>>* list) {
  tq_vector<ISmartPtr<CContentFragment>>& fragments = list ? *list : m_pending;
  // Taken before spaces are dropped, so the answer tells whether there were fragments on entry,
  // not whether a line came of them.
  const bool any = !fragments.empty();
  // Lines come off the front of the list. They are not erased one by one, which would move the
  // whole rest for every line: `head` is where the fragments still to place start, and the list
  // is compacted once on the way out.
  size_t head = 0;
  auto at = [&](size_t i) -> ISmartPtr<CContentFragment>& { return fragments[head + i]; };
  auto remaining = [&] { return fragments.size() - head; };
  auto consume = [&](size_t n) {
    for (size_t k = 0; k < n; ++k) fragments[head + k] = nullptr;
    head += n;
  };
  // Takes out the fragment at i by moving the few before it on by one.
  auto removeAt = [&](size_t i) {
    // Fragments before i keep their index, since they and `head` both move by one; those after i
    // move down by one. The loop that drops spaces before a break relies on this when it walks
    // downwards.
    std::move_backward(fragments.begin() + static_cast<ptrdiff_t>(head),
                       fragments.begin() + static_cast<ptrdiff_t>(head + i),
                       fragments.begin() + static_cast<ptrdiff_t>(head + i + 1));
    fragments[head] = nullptr;
    ++head;
  };
  auto isSpace = [&](size_t i) { return at(i)->IsSingleBlank(classifier); };
  auto dropLeadingSpaces = [&] {
    size_t n = 0;
    while (n < remaining() && isSpace(n)) ++n;
    consume(n);
  };
  // Spaces at the end are dropped only when the text ends here: fragments that wait for more text
  // keep the space before the next word.
  if (wrap && force)
    while (!fragments.empty() && fragments.back()->IsSingleBlank(classifier)) fragments.pop_back();

  bool completed = true;
  // Without force another pass needs a finished line before it; with force the passes go on until
  // the list is used up.
  while (remaining() > 0 && (completed || force)) {
    const bool afterLine = completed;
    completed = false;
    bool broken = false;
    const bool pre = at(0)->IsPre();
    EnsureLine();
    CXHTMLLine* line = GetCurrentLine();
    double x = line->usedWidth;
    const double avail = m_bands.back().width;
    if (afterLine && !pre) {
      dropLeadingSpaces();
      if (remaining() == 0) break;
    }

    const size_t count = remaining();
    size_t end = count;
    if (!wrap) {
      for (size_t i = 0; i < count; ++i) at(i)->SetLineFlag(true);
    } else {
      constexpr size_t kNone = static_cast<size_t>(-1);
      size_t lastBreak = kNone;
      size_t lastFloat = kNone;
      bool previousSpace = false;
      // A break position is the index of the first fragment of the next line. The later of the
      // last text break and the last float counts.
      auto breakPosition = [&](size_t fallback) {
        if (lastBreak == kNone && lastFloat == kNone) return fallback;
        if (lastBreak == kNone) return lastFloat;
        if (lastFloat == kNone) return lastBreak;
        return std::max(lastBreak, lastFloat);
      };
      for (size_t i = 0; i < count; ++i) {
        CContentFragment* fragment = at(i).Get();
        fragment->SetLineFlag(false);
        const bool space = isSpace(i);
        // The first space of a run marks the break, and further spaces do not move it. With "ab",
        // space, space, "cd" the break stays at 1.
        if (space && i > 0 && !previousSpace) lastBreak = i;
        const bool table = fragment->IsTable();
        // A table ends the line in front of it if there is something there, and the line after
        // itself once it fits.
        if (table && (line->hasContent || i > 0)) {
          end = breakPosition(i);
          broken = true;
          break;
        }
        const bool floating = fragment->IsFloatingObject();
        if (x + fragment->GetTotalAdvance() <= avail) {
          fragment->SetLineFlag(true);
          x += fragment->GetTotalAdvance();
          if (!space && fragment->IsSingleBreakAfter(classifier)) lastBreak = i + 1;
          if (floating) lastFloat = i + 1;
          if (table) {
            end = i + 1;
            broken = true;
            break;
          }
        } else if (!floating) {
          // An overflow at the first or second fragment leaves one to place. If that one does not
          // fit either, it is forced onto an empty line; on a line with items it is set aside for
          // the next.
          if (i <= 1) {
            end = 1;
          } else {
            end = breakPosition(i);
            if (!pre) {
              // Spaces before the break stay off the line; floats among them stay on it.
              for (size_t j = end; j-- > 0;) {
                if (isSpace(j)) {
                  removeAt(j);
                  --end;
                } else if (!at(j)->IsFloatingObject()) {
                  break;
                }
              }
            }
          }
          completed = true;
          break;
        } else {
          // A float that does not fit ends the line for now, but the scan goes on, and a later
          // overflow or table sets the end anew.
          end = breakPosition(i);
        }
        previousSpace = space;
      }
    }
    // The line still has room and more text may follow, so the fragments stay in the list and are
    // measured again on the next call.
    if (!completed && !broken && !force) break;

    // A line that holds nothing yet always takes one fragment, so that every pass moves on.
    if (end == 0 && line->GetItems().Empty()) {
      end = 1;
      at(0)->SetLineFlag(true);
    }
    tq_vector<ISmartPtr<CContentFragment>> aside;
    ISmartPtr<CContentFragment> previous;
    bool placed = false;
    for (size_t k = 0; k < end && k < remaining(); ++k) {
      ISmartPtr<CContentFragment>& fragment = at(k);
      if (!fragment->HasLineFlag()) {
        const bool lastAlone = k + 1 == end && !placed && !previous && line->GetItems().Empty();
        if (!lastAlone) {
          aside.push_back(fragment);
          continue;
        }
      }
      fragment->SetLineFlag(false);
      // `previous` is held back until a fragment comes that cannot join it, so a run of equal
      // style becomes one text item.
      if (previous && previous->Merge(*fragment)) continue;
      if (previous) {
        PlaceFragment(previous.Get(), this);
        placed = true;
      }
      previous = fragment;
    }
    if (previous) PlaceFragment(previous.Get(), this);
    consume(std::min(end, remaining()));
    if (!aside.empty()) {
      dropLeadingSpaces();
      // The fragments set aside came off the front just now, so their slots are free again.
      head -= aside.size();
      std::move(aside.begin(), aside.end(), fragments.begin() + static_cast<ptrdiff_t>(head));
    }
    line = GetCurrentLine();
    // Set for an overflow and not for a break around a table: `broken` turns `completed` on just
    // below, after this test.
    if (completed && line) line->endedByWrap = 1;
    NewLine(false, line ? line->height : 0);
    if (broken) completed = true;
  }
  // Both ways out of the loop must pass here, because the slots before `head` are null and the
  // next call would read them.
  fragments.erase(fragments.begin(), fragments.begin() + static_cast<ptrdiff_t>(head));
  return any;
}

}  // namespace TQ::XHTML
