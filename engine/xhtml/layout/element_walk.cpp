// The walk of the styled entity tree into place contexts, blocks, lines and fragments.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "engine/xhtml/css/value.h"
#include "engine/xhtml/entity.h"
#include "engine/xhtml/layout/box_painter.h"
#include "engine/xhtml/layout/form_control.h"
#include "engine/xhtml/layout/list_marker.h"
#include "engine/xhtml/layout/place_context.h"
#include "engine/xhtml/layout/table.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {
namespace {

// Computed keyword ids the walk tells apart.
enum : int32_t {
  DisplayNone = 0,
  DisplayInline = 1,
  DisplayBlock = 2,
  DisplayListItem = 3,
  DisplayInlineBlock = 4,
};
enum : int32_t { PositionAbsolute = 0, PositionFixed = 1 };
constexpr int32_t kWhiteSpacePre = 2;
constexpr int32_t kListOutside = 1;
constexpr int32_t kListStyleNone = 0;

constexpr char16_t kSvgNamespace[] = u"http://www.w3.org/2000/svg";

bool IsPre(IStyle* style) { return style->GetWhiteSpace() == kWhiteSpacePre; }

// The packed font style of a style: weight / 50, stretch and slant.
uint32_t PackedStyleOf(IStyle* style) {
  // The clamp keeps the weight field within 0 to 20, so it can't reach the stretch bits at 8 to 11
  // or the slant bits at 12 and 13. Weight 700, stretch 5 and slant 1 pack to 0x0E | 0x500 |
  // 0x1000 = 0x150E.
  const uint32_t weight = static_cast<uint32_t>(std::clamp(style->GetFontWeight(), 0, 1000) / 50) & 0xFF;
  const uint32_t stretch = (static_cast<uint32_t>(style->GetFontStretch()) << 8) & 0xF00;
  const uint32_t slant = (static_cast<uint32_t>(style->GetFontStyle()) << 12) & 0x3000;
  return weight | stretch | slant;
}

// A counter value of an attribute: a number, truncated and kept where a list can still count on
// from it; nothing for text that is no number.
bool ReadCounter(CEntity* entity, const char16_t* name, int32_t& counter) {
  // On a false return `counter` keeps what the caller put there, so callers set their default
  // first and may ignore the result.
  const WString text = entity->GetAttributeText(name);
  if (text.empty()) return false;
  CSS::CValue value(Utf16ToUtf8<AString>(std::u16string_view(text.data(), text.size())));
  // Infinity and NaN must go before the cast below, since converting them to an integer is
  // undefined.
  if (value.m_kind != CSS::ValueNumber || !std::isfinite(value.m_number)) return false;
  constexpr double kLow = -static_cast<double>(std::numeric_limits<int32_t>::max());
  // One less than the largest int32_t, so adding 1 to the counter can't overflow. "3.9" gives 3,
  // "-2.5" gives -2, and 3000000000 is held at 2147483646.
  constexpr double kHigh = static_cast<double>(std::numeric_limits<int32_t>::max() - 1);
  counter = static_cast<int32_t>(std::clamp(std::trunc(value.m_number), kLow, kHigh));
  return true;
}

// One character of `text` from `index`: a code point and the code units it takes.
char32_t CharAt(const WString& text, size_t index, size_t& units) {
  // `index` must lie inside the text. A surrogate without its partner comes back as it stands with
  // `units` 1, so a loop adding `units` always moves on.
  const char16_t c = text[index];
  if (c >= 0xD800 && c < 0xDC00 && index + 1 < text.size()) {
    const char16_t low = text[index + 1];
    if (low >= 0xDC00 && low < 0xE000) {
      units = 2;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  units = 1;
  return c;
}

ISmartPtr<CContentFragment> MakeFragment(WString text, IRefObject* object, double width, IStyle* style,
                                         CAnchor* anchor, uint32_t flags, Graphics::IFontMetrics* font) {
  ISmartPtr<CContentFragment> fragment =
      MakeRef<CContentFragment>(std::move(text), object, width, 0.0, style, anchor, flags);
  // Font metrics are per unit of font size, hence the scaling. Without a font, as for tables and
  // name markers, ascent and descent stay as the constructor left them.
  if (font) {
    const double size = style->GetFontSize();
    fragment->ascent = font->GetAscent() * size;
    fragment->descent = font->GetDescent() * size;
  }
  return fragment;
}

}  // namespace

// Fonts per character for the text of one style: the style's own font where it has the character,
// otherwise a fallback font drawn through a child style that names it.
class CXHTMLLayouter::CFontRun {
 public:
  CFontRun(CXHTMLLayouter& layouter, IStyle* style, uint32_t packedStyle)
      : m_layouter(layouter), m_style(style), m_packed(packedStyle), m_font(layouter.GetStyleFont(style)) {
    // m_current and m_drawStyle are plain pointers. The style's font is held by m_font, and
    // fallback fonts and their child styles by m_fallbacks; the style itself must outlive the run.
    m_current = m_font.Get();
    m_drawStyle = style;
  }

  bool CurrentIsStyleFont() const { return m_current == m_font.Get(); }
  bool StyleFontHas(char32_t c) const { return m_font && m_font->HasCharacter(c); }
  bool CurrentHas(char32_t c) const { return m_current && m_current->HasCharacter(c); }

  // Moves to the style's font when it has `c`, else to a fallback font for `c` when one is found.
  void ChangeFor(char32_t c) {
    if (StyleFontHas(c)) {
      m_current = m_font.Get();
      m_drawStyle = m_style;
      return;
    }
    ISmartPtr<Graphics::IFontMetrics> fallback = m_layouter.FindFallbackFont(c, m_packed);
    // With no fallback either, the current font and draw style stay, so the character is still
    // laid out and can join the fragments around it.
    if (!fallback) return;
    // A fallback font met before brings back its child style, so a text that alternates between
    // two fonts makes one child style per fallback font and not one per switch.
    for (Fallback& known : m_fallbacks) {
      if (known.font.Get() == fallback.Get()) {
        m_current = known.font.Get();
        m_drawStyle = known.style.Get();
        return;
      }
    }
    ISmartPtr<IStyle> child = m_style->CreateChildStyle();
    const char16_t* name = fallback->GetName();
    child->SetFontFace(name ? std::u16string_view(name) : std::u16string_view(), fallback->GetStyle());
    m_fallbacks.push_back({fallback, child});
    m_current = fallback.Get();
    m_drawStyle = child.Get();
  }

  double Advance(char32_t c) const {
    // The size comes from the original style for fallback fonts too. An advance of 0.5 at size 16
    // with letter spacing 1 gives 9; with no font at all just the letter spacing counts.
    const double glyph = m_current ? m_current->GetAdvance(c, false) * m_style->GetFontSize() : 0.0;
    return glyph + m_style->GetLetterSpacing();
  }

  Graphics::IFontMetrics* Current() const { return m_current; }
  IStyle* DrawStyle() const { return m_drawStyle; }

 private:
  struct Fallback {
    ISmartPtr<Graphics::IFontMetrics> font;
    ISmartPtr<IStyle> style;
  };

  CXHTMLLayouter& m_layouter;
  IStyle* m_style;
  uint32_t m_packed;
  ISmartPtr<Graphics::IFontMetrics> m_font;
  Graphics::IFontMetrics* m_current = nullptr;
  IStyle* m_drawStyle = nullptr;
  tq_vector<Fallback> m_fallbacks;
};

bool CXHTMLLayouter::FlushLine(CXHTMLPlaceContext* context) {
  return context->FlushFragments(m_locale.Get(), true, (m_flags & LayoutWrap) != 0, nullptr);
}

void CXHTMLLayouter::LayoutTable(CTable* table, double width) {
  // Column widths have to be known before any cell is laid out, because GetSpanWidth below gives
  // each cell its line width. Cells may hold tables themselves, so this method and LayoutFlow call
  // each other recursively.
  table->ComputeColumns(width);
  CXHTMLVector& rows = table->GetRows();
  for (size_t r = 0; r < rows.Size(); ++r) {
    IHTMLObject* object = rows.At(r);
    if (!object || object->GetLayoutKind() != LayoutTableRow) continue;
    CXHTMLVector& slots = static_cast<CTRow*>(object)->GetSlots();
    for (size_t column = 0; column < slots.Size();) {
      IHTMLObject* slot = slots.At(column);
      int32_t colspan = 1;
      int32_t rowspan = 1;
      CTCell* cell = slot ? CTable::GetAnchorCell(slot, colspan, rowspan) : nullptr;
      // Padding wider than its columns leaves a cell no content width; its words still go in,
      // each standing out of a line of 0.
      if (cell && !cell->GetContext())
        LayoutFlow(cell, std::max(0.0, table->GetSpanWidth(slot, static_cast<int32_t>(column))));
      // A cell over several columns is laid out once, from its first slot: colspan 3 at column 1
      // moves on to column 4. The minimum of 1 keeps the loop going forward for empty slots and
      // for a colspan of 0.
      column += static_cast<size_t>(std::max(colspan, 1));
    }
  }
}

void CXHTMLLayouter::ClosePlaceContext(tq_vector<ISmartPtr<CXHTMLPlaceContext>>& contexts) {
  // This reference keeps the context alive once it is off the stack. At least one context must
  // remain below it, since a box in normal flow is added to the new top; LayoutFlow therefore
  // closes the bottom context itself.
  ISmartPtr<CXHTMLPlaceContext> done = contexts.back();
  contexts.pop_back();
  FlushLine(done.Get());
  done->ReleaseFragmentRoom();
  IStyle* style = done->GetStyle();
  // A context without a style gets -1, because 0 already means PositionAbsolute.
  const int32_t position = style ? style->GetPositioning() : -1;
  if (position == PositionFixed && (m_flags & LayoutFixedBoxes)) {
    if (m_root) m_root->AddPositioned(done.Get(), 0);
  } else if (position == PositionAbsolute) {
    if (m_root) m_root->AddPositioned(done.Get(), 1);
  } else {
    tq_size size{0, 0};
    // Finish fills in `size`, so it has to come after the last line is flushed and before the
    // parent places the box.
    done->Finish(size);
    contexts.back()->AddContext(done.Get(), GetInnermostAnchor(), size);
  }
}

void CXHTMLLayouter::LayoutFlow(CTCell* container, double width) {
  CXHTMLPlaceContext* bottom = container->GetCellContext(width);
  if (!bottom) return;
  tq_vector<ISmartPtr<CXHTMLPlaceContext>> contexts;
  // The bottom of the stack belongs to the container, and each context above it is a box still
  // open, such as a float or an inline block. Content goes into the top one until the entity that
  // opened it comes round again, closed.
  contexts.push_back(ISmartPtr<CXHTMLPlaceContext>(bottom));
  tq_vector<CEntity*> stack;
  while (IHTMLObject* object = container->NextNode(stack)) {
    if (object->GetLayoutKind() == LayoutEntity) {
      // The walk was gathered before layout, so an entity's own flag tells only how the walk left
      // it; which occurrence this is the node stack tells: a container left on top is starting.
      auto* entity = static_cast<CEntity*>(object);
      if (entity->IsContainer()) {
        if (!stack.empty() && stack.back() == entity) {
          entity->Reopen(nullptr);
        } else {
          entity->Close();
        }
      }
    }
    CXHTMLPlaceContext* top = contexts.back().Get();
    // The bottom context gets no owner, so no entity in the walk can close it.
    CEntity* owner = contexts.size() > 1 ? top->GetEntity() : nullptr;
    const bool ownerEnds = owner && static_cast<IHTMLObject*>(owner) == object && owner->IsClosed();
    // With fixed boxes turned off, everything inside such a box is skipped, nested tables
    // included, until its own end arrives to take the context off the stack.
    if (!(m_flags & LayoutFixedBoxes) && owner && owner->GetStyle() &&
        owner->GetStyle()->GetPositioning() == PositionFixed && !ownerEnds)
      continue;
    if (object->GetLayoutKind() == HtmlLayoutKind::LayoutTable) {
      auto* table = static_cast<CTable*>(object);
      double available = top->GetAvailableWidth();
      LayoutTable(table, available);
      // FinishLayout needs the cells that LayoutTable has just filled. Its box lacks the table's
      // own extents, which are added below: a box 300 wide with extents of 10 left and right makes
      // a fragment of 320. The table then sits in the line like one large character.
      const tq_rect box = table->FinishLayout(available, 0);
      IStyle* style = table->GetStyle();
      double width = box.width;
      double height = box.height;
      if (style) {
        width += style->GetLeftExtent(&available) + style->GetRightExtent(&available);
        height += style->GetTopExtent(&available) + style->GetBottomExtent(&available);
      }
      ISmartPtr<CContentFragment> fragment =
          MakeFragment(WString(), table, width, style, GetInnermostAnchor(), FragmentObject, nullptr);
      fragment->height = height;
      top->AppendFragment(fragment.Get());
      continue;
    }
    if (object->GetLayoutKind() != LayoutEntity) continue;
    auto* node = static_cast<CEntity*>(object);
    // The end of a box's owner skips HandleEntity. Boxes opened by the display switch there
    // returned before any link or id anchor was pushed, so there is nothing to pop for them here.
    if (ownerEnds) {
      ClosePlaceContext(contexts);
      continue;
    }
    ISmartPtr<CXHTMLPlaceContext> opened = HandleEntity(node, top);
    if (!opened) continue;
    contexts.push_back(opened);
    if (node->GetKind() == KindGenerated) {
      // A generated box comes once: its text goes in at once and its box closes with it.
      AddTextEntity(node, node->GetText(), opened.Get());
      node->Close();
      ClosePlaceContext(contexts);
    }
  }
  while (contexts.size() > 1) ClosePlaceContext(contexts);
  FlushLine(bottom);
  bottom->ReleaseFragmentRoom();
}

// Containers come here at their start and at their end, told apart by IsClosed. A returned context
// becomes the new top in LayoutFlow and receives what follows; null leaves the walk in `context`.
ISmartPtr<CXHTMLPlaceContext> CXHTMLLayouter::HandleEntity(CEntity* node, CXHTMLPlaceContext* context) {
  const int32_t kind = node->GetKind();
  const bool open = !node->IsClosed();
  if ((m_creationFlags & CreateSourceOffsets) && open && (kind == KindGeneric || kind == KindAnchor)) {
    WString name = node->GetAttributeText(u"name");
    if (name.empty()) name = node->GetAttributeText(u"id");
    if (!name.empty()) {
      const size_t offset = std::min<size_t>(node->GetSourceOffset(), UINT32_MAX);
      m_target->AddAnchorReference(m_documentName.c_str(), static_cast<uint32_t>(offset), name.c_str());
    }
  }
  if (kind == KindGenerated && node->GetText().empty()) return nullptr;
  IStyle* style = node->GetStyle();

  if (!style) return nullptr;

  const bool opensBox = open && (node->IsContainer() || kind == KindGenerated);
  // Text skips the display switch, as its box belongs to the entity around it, but it still needs
  // a style to get this far.
  if (kind != KindText) {
    const int32_t display = style->GetDisplay();
    const bool floated = style->GetFloat() != 0;
    switch (display) {
      case DisplayInline:
        if (floated) {
          if ((kind == KindGeneric || kind == KindAnchor) && opensBox)
            return MakeRef<CXHTMLPlaceContext>(context->GetAvailableWidth(), style, node);
          break;
        }
        HandleInlineBox(node, context);
        break;
      case DisplayBlock: {
        const int32_t position = style->GetPositioning();
        if (position == PositionAbsolute || position == PositionFixed) {
          if (opensBox && m_root)
            return MakeRef<CXHTMLPlaceContext>(m_root->GetInnerWidth(true), style, node);
          // A positioned container that opens no context leaves before HandleBlock at its start
          // and its end alike, so PushBlock and PopBlock stay paired.
          if (node->IsContainer()) return nullptr;
        }
        // A float makes no block of its own: its content goes on in the current context.
        if (floated) break;
        if (!HandleBlock(node, context)) return nullptr;
        break;
      }
      case DisplayListItem:
        if (!HandleBlock(node, context)) return nullptr;
        break;
      case DisplayInlineBlock:
        if (kind == KindGeneric || kind == KindAnchor) {
          if (opensBox) return MakeRef<CXHTMLPlaceContext>(context->GetAvailableWidth(), style, node);
          return nullptr;
        }
        break;
      default:
        return nullptr;
    }
  }

  switch (kind) {
    case KindGeneric:
    case KindParagraph:
      // Start and end test the same flag and the same attribute, which keeps the pushes and pops
      // on m_anchors in step.
      if ((m_flags & LayoutIdAnchors) && node->IsContainer()) {
        if (open) {
          if (!node->GetAttributeText(u"id").empty())
            m_anchors.push_back(MakeRef<CAnchor>(node, m_linkAttribute, true, GetInnermostAnchor()));
        } else if (!node->GetAttributeText(u"id").empty() && !m_anchors.empty()) {
          m_anchors.pop_back();
        }
      }
      break;
    case KindAnchor:
      if (!(m_flags & LayoutNoLinks)) HandleLink(node, context);
      break;
    case KindText:
      AddTextEntity(node, node->GetText(), context);
      break;
    case KindImage:
      ResolveImageSource(node, context);
      break;
    case KindSvg:
      if (XML::Node* svg = node->GetXmlNode()) {
        const char16_t* xmlns = svg->GetAttribute(u"xmlns");
        // SVG elements count as such only in this namespace, and markup inside a page may leave
        // the declaration out. It is written to the node itself, before the image is made from it.
        if (!xmlns || !*xmlns) svg->SetAttribute(u"xmlns", kSvgNamespace);
        if (ISmartPtr<IXHTMLImage> image = ImageFromSvgNode(svg, context->GetAvailableWidth()))
          AddImageItem(image.Get(), style, context);
      }
      break;
    case KindRule:
      context->AddRule(node);
      break;
    case KindLineBreak:
      if (!FlushLine(context)) context->NewLine(true, style->GetLineHeight());
      break;
    case KindGenerated:
      AddTextEntity(node, node->GetText(), context);
      // For an inline box the display switch has already pushed the style and the start edge.
      // Closing the node makes this second HandleInlineBox call take the end path, which pops the
      // style and adds the end edge.
      node->Close();
      HandleInlineBox(node, context);
      break;
    case KindFormControl:
      if (open) return HandleFormControl(node, context);
      break;
    default:
      break;
  }
  return nullptr;
}

bool CXHTMLLayouter::HandleBlock(CEntity* node, CXHTMLPlaceContext* context) {
  // Text gathered so far belongs to the surrounding block at a start and to this block at an end,
  // so the line is finished before the block stack changes.
  FlushLine(context);
  IStyle* style = node->GetStyle();
  if (node->IsContainer()) {
    if (!node->IsClosed()) {
      ISmartPtr<CAnchor> anchor = MakeRef<CAnchor>(node, m_linkAttribute, false, GetInnermostAnchor());
      context->PushBlock(style, anchor->IsValid() ? anchor.Get() : nullptr);
      // The marker is shaped after PushBlock so that it lands in the item's own block.
      HandleListItem(node, context);
    } else {
      HandleListItem(node, context);
      context->PopBlock();
    }
    return true;
  }
  switch (node->GetKind()) {
    case KindImage:
      // A block-level image: the image operations close the block again.
      context->PushBlock(style, GetInnermostAnchor());
      return true;
    case KindRule:
      // A rule only ends the current line here and pushes no block; returning true lets
      // HandleEntity go on to AddRule.
      return true;
    default:
      return false;
  }
}

void CXHTMLLayouter::HandleInlineBox(CEntity* node, CXHTMLPlaceContext* context) {
  if (!node->IsContainer() && node->GetKind() != KindGenerated) return;
  IStyle* style = node->GetStyle();
  ISmartPtr<Graphics::IFontMetrics> font = GetStyleFont(style);
  const double reference = context->GetAvailableWidth();
  const bool start = !node->IsClosed();
  double edge = 0;
  if (start) {
    // The push and the pop come before the early return below, so they stay paired even for a box
    // that needs no edge fragment. AddTextEntity takes its style from this stack.
    context->PushInlineStyle(style);
    edge = style->GetMarginLeft(&reference) + style->GetPaddingLeft(&reference) + style->GetBorderLeftWidth();
  } else {
    context->PopInlineStyle();
    edge =
        style->GetMarginRight(&reference) + style->GetPaddingRight(&reference) + style->GetBorderRightWidth();
  }
  const bool namedLink = node->GetKind() == KindAnchor && !node->GetAttributeText(u"name").empty();
  // An edge fragment is made when there is space to keep, something to paint, or a named link that
  // needs a place in the line. A plain box with no margin, padding or border adds nothing.
  if (!(edge > 0) && !namedLink && !HasVisibleBox(style, false, false)) return;
  ISmartPtr<CContentFragment> fragment =
      MakeFragment(WString(), nullptr, 0, style, GetInnermostAnchor(),
                   start ? FragmentStartEdge : FragmentEndEdge, font.Get());
  const float offset = static_cast<float>(edge);
  // The fragment has width 0, so the edge is carried as an offset: margin 4, padding 2 and border
  // 1 give 7 before the content at the start, or after it at the end.
  fragment->SetOffsets(start ? offset : 0.0f, start ? 0.0f : offset);
  context->AppendFragment(fragment.Get());
}

void CXHTMLLayouter::HandleLink(CEntity* node, CXHTMLPlaceContext* context) {
  if (!node->IsClosed()) {
    ISmartPtr<CAnchor> anchor = MakeRef<CAnchor>(node, m_linkAttribute, false, GetInnermostAnchor());
    if (!anchor->GetName().empty() && anchor->GetTarget().empty()) {
      // An empty marker gives the name a position in the line.
      context->AppendFragment(
          MakeFragment(WString(), nullptr, 0, node->GetStyle(), anchor.Get(), FragmentSingle, nullptr).Get());
    }
    m_anchors.push_back(anchor);
  } else if (!m_anchors.empty()) {
    m_anchors.pop_back();
  }
}

void CXHTMLLayouter::HandleListItem(CEntity* node, CXHTMLPlaceContext* context) {
  IStyle* style = node->GetStyle();
  const int32_t display = style->GetDisplay();
  const bool start = !node->IsClosed();
  if (display == DisplayListItem) {
    if (!start) return;
    // A `value` attribute overwrites the innermost list's counter; without a usable one the
    // counter stands.
    ReadCounter(node, u"value", m_listCounters.back());
    const WString marker = MakeListMarker(style->GetListStyleType(), m_listCounters.back());
    if (!marker.empty())
      ShapeText(marker, style->GetListStylePosition() == kListOutside, context, style,
                style->GetFontSize() * 0.5);
  } else if (display == DisplayBlock && style->GetListStyleType() != kListStyleNone) {
    if (start) {
      int32_t first = 1;
      ReadCounter(node, u"start", first);
      m_listCounters.push_back(first);
    } else if (m_listCounters.size() > 1) {
      m_listCounters.pop_back();
    }
  }
}

void CXHTMLLayouter::AddTextEntity(CEntity* node, const WString& text, CXHTMLPlaceContext* context) {
  IStyle* style = context->GetInlineStyle();
  if (!style) style = node->GetStyle();
  if (!style) return;
  OS::CSysLocale* locale = m_locale.Get();
  const bool pre = IsPre(style);
  size_t index = 0;
  if (!pre && context->IsLineStart()) {
    while (index < text.size() && GetBreakClass(locale, text[index]) == BreakSpace) ++index;
    // Text of nothing but blanks returns before ClearLineFlags, so the next text still counts as
    // starting the line and, in a new block, still gets the indent.
    if (index == text.size()) return;
  }
  if (index == text.size()) return;

  double indent = 0;
  // This has to be asked before ClearLineFlags below.
  if (context->IsBlockStart()) {
    const double width = context->GetContentWidth();
    if (IStyle* block = context->GetCurrentStyle()) indent = block->GetTextIndent(&width);
  }
  context->ClearLineFlags();
  // An indent that would use up nearly the whole line is dropped: with 100 available, 95 becomes 0
  // while 90 stays.
  if (indent > 0.9 * context->GetAvailableWidth()) indent = 0;

  CFontRun fonts(*this, style, PackedStyleOf(style));
  bool first = true;
  while (index < text.size()) {
    size_t units = 1;
    const char32_t c = CharAt(text, index, units);
    const size_t at = index;
    index += units;
    if (c == u'\r') {
      if (!FlushLine(context)) context->NewLine(true, style->GetLineHeight());
      continue;
    }
    const bool blank = units == 1 && GetBreakClass(locale, static_cast<char16_t>(c)) == BreakSpace;
    if (!blank) {
      // On the style's font a change is needed only when it lacks the character. On a fallback
      // font the run returns as soon as the style's font has the character again. Blanks never get
      // here, so a space between two fallback characters keeps their font.
      const bool change =
          fonts.CurrentIsStyleFont() ? !fonts.CurrentHas(c) : (fonts.StyleFontHas(c) || !fonts.CurrentHas(c));
      if (change) fonts.ChangeFor(c);
    }
    if (!pre && blank) {
      // The check looks at the context's last fragment and not at this text, so blanks also
      // collapse across entities: "a " followed by " b" keeps one space.
      if (CContentFragment* last = context->GetLastFragment(); last && last->IsSingleBlank(locale)) continue;
    }
    ISmartPtr<CContentFragment> fragment =
        MakeFragment(text.substr(at, units), nullptr, fonts.Advance(c), fonts.DrawStyle(),
                     GetInnermostAnchor(), FragmentSingle, fonts.Current());
    if (first && indent != 0) fragment->SetOffsets(static_cast<float>(indent), 0.0f);
    first = false;
    context->AppendFragment(fragment.Get());
  }
}

void CXHTMLLayouter::ShapeText(const WString& text, bool outside, CXHTMLPlaceContext* context, IStyle* style,
                               double endGap) {
  if (text.empty() || !style) return;
  CFontRun fonts(*this, style, 0);
  tq_vector<ISmartPtr<CContentFragment>> runs;
  WString run;
  double runWidth = 0;
  IStyle* runStyle = fonts.DrawStyle();
  Graphics::IFontMetrics* runFont = fonts.Current();
  // The run is built with runStyle and runFont, so it has to be closed before ChangeFor and the
  // two assignments after it; otherwise its characters would be drawn in the next font.
  auto closeRun = [&] {
    if (run.empty()) return;
    runs.push_back(
        MakeFragment(run, nullptr, runWidth, runStyle, GetInnermostAnchor(), FragmentShaped, runFont));
    run.clear();
    runWidth = 0;
  };
  for (size_t index = 0; index < text.size();) {
    size_t units = 1;
    const char32_t c = CharAt(text, index, units);
    if (!fonts.CurrentHas(c) || (!fonts.CurrentIsStyleFont() && fonts.StyleFontHas(c))) {
      closeRun();
      fonts.ChangeFor(c);
      runStyle = fonts.DrawStyle();
      runFont = fonts.Current();
    }
    run.append(text, index, units);
    runWidth += fonts.Advance(c);
    index += units;
  }
  closeRun();
  if (runs.empty()) return;
  if (outside) {
    double total = 0;
    for (const ISmartPtr<CContentFragment>& fragment : runs) total += fragment->width;
    // The lead cancels the marker's width and gap, so the item's text starts at the block's edge:
    // width 12 and gap 8 give -20. With a left edge of 15 the lead stops at -15, and the text
    // moves right by 5.
    double lead = -(endGap + total);
    const double left = context->GetLeftEdge();
    if (left + lead < 0) lead = -left;
    runs.front()->SetOffsets(static_cast<float>(lead), runs.front()->trailing);
  }
  // With a single run, front and back are the same fragment, so each call passes on the offset the
  // other one sets.
  runs.back()->SetOffsets(runs.back()->leading, static_cast<float>(endGap));
  // The runs go in as a list of their own, and wrapping is off whatever LayoutWrap says.
  context->FlushFragments(m_locale.Get(), true, false, &runs);
}

ISmartPtr<CXHTMLPlaceContext> CXHTMLLayouter::HandleFormControl(CEntity* node, CXHTMLPlaceContext* context) {
  ISmartPtr<CHTMLFormCtrl> control = MakeRef<CHTMLFormCtrl>(node, context->GetContentWidth());
  ISmartPtr<CXHTMLPlaceContext> controlContext(control->GetControlContext());
  if (controlContext) {
    const WString caption = control->GetCaption();
    if (!caption.empty()) {
      // The caption goes into the control's own context, not into the line around it. LayoutFlow
      // then makes that context the top one, or opens no box when it is null.
      ShapeText(caption, false, controlContext.Get(), node->GetStyle(), 0);
      controlContext->MarkClipped();
    }
  }
  return controlContext;
}

}  // namespace TQ::XHTML
