/*
 * Places images, nested contexts and rules on a line, then paints them. The line's Add methods run
 * first: a float takes its width out of the free space, while an inline object raises the line's
 * ascent and height. Painting works from the ascent and height in LinePaintFrame with matching
 * vertical-align cases, so a change to one switch needs its counterpart changed too. A nested
 * context is painted in two steps: Place makes an empty group and PaintInto fills it.
 */
#include <algorithm>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/xhtml/entity.h"
#include "engine/xhtml/layout/block.h"
#include "engine/xhtml/layout/box_painter.h"
#include "engine/xhtml/layout/line.h"
#include "engine/xhtml/layout/place_context.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {

namespace {

// These numbers are compared directly with GetVerticalAlign(), so they must stay in step with what
// the style returns.
enum VerticalAlign : int32_t {
  AlignTop = 4,
  AlignMiddle = 5,
  AlignBottom = 6,
  AlignBaseline = 7,
  AlignTextBottom = 11,
};

enum FloatSide : int32_t { FloatLeft = 3, FloatRight = 4 };

int32_t VerticalAlignOf(IStyle* style) { return style ? style->GetVerticalAlign() : AlignBaseline; }

Content::IRichCollectionEx* ChildrenOf(Content::IRichObject* group) {
  return group ? static_cast<Content::IRichGroupEx*>(group)->GetChildren() : nullptr;
}

}  // namespace

// Searches the content's root collection from the end and returns the children of the first group
// met, which is where floats are painted. Falls back to the collection passed in when there is no
// root or the root holds no group. The result can be null, which callers test.
Content::IRichCollectionEx* GetColumnGroup(Content::IRichCollectionEx* group) {
  Content::IRichContentEx* content = group ? group->GetContent() : nullptr;
  Content::IRichCollectionEx* root = content ? content->GetRootCollection() : nullptr;
  if (!root) return group;
  for (uint32_t i = root->GetCount(); i-- > 0;) {
    Content::IRichObject* object = root->GetAt(i);
    if (object && object->GetType() == Content::RichObjectGroup) return ChildrenOf(object);
  }
  return group;
}

// Width and height are the outer size: Paint takes margins and borders off them to get the
// picture's area.
CXHTMLImageItem::CXHTMLImageItem(IXHTMLImage* image, IStyle* style, CAnchor* anchor, double width,
                                 double height)
    : CXHTMLItem(style, anchor), width(width), height(height), m_image(image) {
  SetBox(HtmlBox{0, 0, width, height});
}

CContextItem::CContextItem(CXHTMLPlaceContext* context, CAnchor* anchor, double width, double height)
    : CXHTMLItem(context ? context->GetStyle() : nullptr, anchor), m_context(context) {
  SetBox(HtmlBox{0, 0, width, height});
}

CContextItem::~CContextItem() = default;

IStyle* CContextItem::GetStyle() const { return m_context ? m_context->GetStyle() : nullptr; }

// The sum startX + available is the right edge of the free space. With startX 0 and available 500,
// a left float of 100 gets floatX 0 and leaves 100 and 400; a right float of 80 then gets 100 +
// 400 - 80 = 420 and leaves 320. For an object that does not float, floatX stays untouched.
bool CXHTMLLine::PlaceFloat(IStyle* style, double w, double& floatX) {
  const int32_t side = style ? style->GetFloat() : 0;
  if (side == FloatLeft) {
    floatX = startX;
    startX += w;
    available -= w;
    return true;
  }
  if (side == FloatRight) {
    floatX = startX + available - w;
    available -= w;
    return true;
  }
  return false;
}

// The ascent runs from the top of the line to its baseline. AddImage passes textBottom as true;
// for objects from AddItem that alignment leaves the line unchanged.
void CXHTMLLine::AlignObject(IStyle* style, double h, bool textBottom) {
  switch (VerticalAlignOf(style)) {
    case AlignTop:
      height = std::max(height, h);
      break;
    case AlignMiddle:
      ascent = std::max(ascent, h * 0.5);
      height = std::max(height, h);
      break;
    case AlignBottom:
    case AlignBaseline: {
      // The space below the baseline is kept: ascent 12 and height 16 with an object 30 high give
      // ascent 30 and height 16 - 12 + 30 = 34. An object 10 high changes nothing.
      const double raised = std::max(ascent, h);
      height = std::max(height, height - ascent + raised);
      ascent = raised;
      break;
    }
    case AlignTextBottom:
      if (textBottom) {
        height = std::max(height, h);
        ascent = std::max(ascent, h * 0.8);
      }
      break;
    default:
      break;
  }
}

// A float is appended as well, but adds nothing to usedWidth, hasContent or the line's height.
void CXHTMLLine::AddItem(IHTMLObject* object, double width, double height) {
  if (!object) return;
  double unused = 0;
  if (!PlaceFloat(object->GetStyle(), width, unused)) {
    AlignObject(object->GetStyle(), height, false);
    usedWidth += width;
    hasContent = 1;
  }
  m_items.Append(object);
}

void CXHTMLLine::AddImage(IXHTMLImage* image, IStyle* style, CAnchor* anchor, double width, double height) {
  auto item = MakeRef<CXHTMLImageItem>(image, style, anchor, width, height);
  if (!PlaceFloat(style, width, item->floatX)) {
    AlignObject(style, height, true);
    usedWidth += width;
    hasContent = 1;
  }
  m_items.Append(item.Get());
}

void CXHTMLLine::AddContext(CXHTMLPlaceContext* context, CAnchor* anchor, double width, double height) {
  if (!context) return;
  auto item = MakeRef<CContextItem>(context, anchor, width, height);
  IStyle* style = context->GetStyle();
  if (!PlaceFloat(style, width, item->floatX)) {
    switch (VerticalAlignOf(style)) {
      case AlignTop:
        this->height = std::max(this->height, height);
        break;
      case AlignMiddle:
        ascent = std::max(ascent, height * 0.5);
        this->height = std::max(this->height, height);
        break;
      case AlignBottom: {
        const double raised = std::max(ascent, height);
        this->height = std::max(this->height, this->height - ascent + height);
        ascent = raised;
        break;
      }
      case AlignBaseline:
        // A nested context lines up by its own baseline, not its bottom edge: on a line with
        // ascent 12 and height 16, one 30 high with its baseline at 20 gives ascent 20 and height
        // 30. Place subtracts the same baseline.
        ascent = std::max(ascent, context->GetRootBlock()->GetBaseline());
        this->height = std::max(this->height, height);
        break;
      default:
        break;
    }
    usedWidth += width;
    hasContent = 1;
  }
  m_items.Append(item.Get());
}

void CXHTMLLine::AddRule(IStyle* style, double reference) {
  if (!style) return;
  // Assigned, not added: CXHTMLPlaceContext::AddRule pushes a separate block for the rule, so it
  // does not share a line with text.
  usedWidth = ClampLength(style->GetWidth(&reference, false, false));
  const double one = 1;
  const double h = ClampLength(style->GetHeight(&one, false, false) + style->GetBorderTopWidth() +
                               style->GetBorderBottomWidth());
  // Both ascents take the full height, borders included, so the whole rule stands above the
  // baseline.
  textAscent = h;
  ascent = h;
  height = std::max(height, h);
  auto rule = MakeRef<CHRItem>(style);
  m_items.Append(rule.Get());
}

void CXHTMLPlaceContext::AddImage(IXHTMLImage* image, IStyle* style, CAnchor* anchor, const tq_size& size) {
  if (!image) return;
  auto fragment =
      MakeRef<CContentFragment>(WString(), image, size.width, size.height, style, anchor, FragmentObject);
  AppendFragment(fragment.Get());
}

void CXHTMLPlaceContext::AddContext(CXHTMLPlaceContext* context, CAnchor* anchor, const tq_size& size) {
  if (!context) return;
  auto fragment = MakeRef<CContentFragment>(WString(), context, size.width, size.height, context->GetStyle(),
                                            anchor, FragmentObject);
  AppendFragment(fragment.Get());
}

void CXHTMLPlaceContext::AddRule(CEntity* rule) {
  IStyle* style = rule ? rule->GetStyle() : nullptr;
  if (!style) return;
  // The rule's block must be pushed before MarkRule, and EnsureLine must run before GetCurrentLine
  // is dereferenced. The style is tested before the push so that push and pop stay paired.
  PushBlock(style, nullptr);
  m_current->MarkRule();
  EnsureLine();
  GetCurrentLine()->AddRule(style, m_current->GetWidth());
  PopBlock();
}

// Returns 0, leaving rect unchanged, when an inline image does not fit on a page already in use;
// otherwise 2, even if nothing could be drawn. A missing or invalid image still gets its rect.
int32_t CXHTMLImageItem::Paint(const LinePaintFrame& frame, double x, tq_rect& rect) {
  IStyle* style = m_style.Get();
  IXHTMLImage* image = m_image.Get();
  const double reference = frame.reference;
  const double top = style ? style->GetMarginTop(&reference) + style->GetBorderTopWidth() : 0;
  const double left = style ? style->GetMarginLeft(&reference) + style->GetBorderLeftWidth() : 0;
  const double right = style ? style->GetMarginRight(&reference) + style->GetBorderRightWidth() : 0;
  const double bottom = style ? style->GetMarginBottom(&reference) + style->GetBorderBottomWidth() : 0;
  const bool floats = style && style->GetFloat() != 0;

  double px = 0, py = frame.top;
  if (floats) {
    px = frame.originX + floatX + left;
  } else {
    px = x + left;
    // The baseline is at frame.top + frame.ascent. An image 20 high on a line at 100 with ascent
    // 30 starts at 110 for baseline and at 120 for middle.
    switch (VerticalAlignOf(style)) {
      case AlignTop:
        break;
      case AlignMiddle:
        py = frame.top + frame.ascent - height * 0.5;
        break;
      case AlignBottom:
      case AlignBaseline:
        py = frame.top + frame.ascent - height;
        break;
      case AlignTextBottom:
        py = frame.top + frame.height - height;
        break;
      default:
        py = frame.top + frame.ascent;
        break;
    }
    // On an unused page the image is painted even if too tall, since a fresh page would offer no
    // more room. Floats skip this test.
    if (py + height > frame.page.y + frame.page.height && frame.layouter && frame.layouter->IsPageUsed())
      return 0;
  }
  const double destWidth = width - left - right;
  const double destHeight = height - top - bottom;
  rect = tq_rect(px, py + top, destWidth, destHeight);
  if (!image || !image->IsValid()) return 2;

  double naturalWidth = 0, naturalHeight = 0;
  Content::ISharedBitmap* bitmap = image->IsVector() ? nullptr : image->GetBitmap();
  if (image->IsVector()) {
    const tq_size size = image->GetSize();
    naturalWidth = size.width;
    naturalHeight = size.height;
  } else if (bitmap) {
    uint32_t w = 0, h = 0;
    bitmap->GetSize(w, h);
    naturalWidth = w;
    naturalHeight = h;
  }
  // The natural sizes are divisors below. They stay 0 when there is no bitmap, so this also keeps
  // a null bitmap out of the raster branch.
  if (naturalWidth <= 0 || naturalHeight <= 0 || destWidth <= 0 || destHeight <= 0) return 2;

  Content::IRichCollectionEx* target = floats ? GetColumnGroup(frame.group) : frame.group;
  if (!target) return 2;
  if (image->IsVector()) {
    Content::IRichContentEx* content = image->GetContent();
    if (!content) return 2;
    // A drawing keeps its own proportions, centred in the box it was given.
    const double s = std::min(destWidth / naturalWidth, destHeight / naturalHeight);
    const double dx = rect.x + (destWidth - naturalWidth * s) / 2;
    const double dy = rect.y + (destHeight - naturalHeight * s) / 2;
    auto* composite = static_cast<Content::IRichCompositeEx*>(
        target->CreateObjectAt(target->GetCount(), Content::RichObjectComposite));
    composite->SetContent(content);
    // Scaling comes first so that dx and dy stay in the target's units and are not scaled
    // themselves.
    composite->SetMatrix(tq_matrix::MakeScale(s, s).Multiplied(tq_matrix::MakeTranslate(dx, dy)));
  } else {
    auto* raster = static_cast<Content::IRichRasterEx*>(
        target->CreateObjectAt(target->GetCount(), Content::RichObjectRaster));
    raster->SetSharedBitmap(bitmap);
    // A bitmap fills the box on each axis separately: 50 by 50 in 100 by 30 scales by 2 and 0.6.
    raster->SetMatrix(tq_matrix::MakeScale(destWidth / naturalWidth, destHeight / naturalHeight)
                          .Multiplied(tq_matrix::MakeTranslate(rect.x, rect.y)));
  }
  return 2;
}

int32_t CHRItem::Paint(const LinePaintFrame& frame) {
  IStyle* style = m_style.Get();
  if (!style) return 2;
  const double reference = frame.reference;
  const double one = 1;
  const double w = ClampLength(style->GetWidth(&reference, false, false));
  const double h = ClampLength(style->GetHeight(&one, false, false));
  double x = frame.lineX;
  const int32_t align = style->GetTextAlign();
  // With reference 500 and width 100, 2 centres the rule with a shift of 200 and 3 moves it to the
  // right edge with 400.
  if (align == 2) x += (reference - w) * 0.5;
  if (align == 3) x += reference - w;
  const double paddingLeft = style->GetPaddingLeft(&reference);
  const double paddingRight = style->GetPaddingRight(&reference);
  const double paddingTop = style->GetPaddingTop(&reference);
  const double paddingBottom = style->GetPaddingBottom(&reference);
  PlacedBox box;
  box.rect = tq_rect(
      x + style->GetBorderLeftWidth() - paddingLeft, frame.top + style->GetBorderTopWidth() - paddingTop,
      w + paddingLeft + paddingRight - style->GetBorderLeftWidth() - style->GetBorderRightWidth(),
      h + paddingTop + paddingBottom);
  const double pageBottom = frame.page.y + frame.page.height;
  // A rule that would reach the page's end is refused, unless its line starts at the top of the
  // page, where moving on would gain nothing; the 0.001 absorbs rounding.
  if (box.rect.y + box.rect.height >= pageBottom && std::abs(frame.top - frame.page.y) > 0.001) return 0;
  box.style = ISmartPtr<IStyle>(style);
  box.index = frame.group->GetCount();
  box.visible = true;
  box.edges = FragmentObject;
  PaintBox(frame.group, box, nullptr, EdgeAll, false, false);
  return 2;
}

// Makes an empty group moved to the item's position, for PaintInto to fill. Returns null when
// there is no collection to put it in.
Content::IRichObject* CContextItem::Place(const LinePaintFrame& frame, double x) {
  IStyle* style = GetStyle();
  const bool floats = style && style->GetFloat() != 0;
  Content::IRichCollectionEx* target = floats ? GetColumnGroup(frame.group) : frame.group;
  if (!target) return nullptr;
  const double h = GetBox()->height;
  double px = x, py = frame.top;
  if (floats) {
    px = frame.originX + floatX;
  } else {
    switch (VerticalAlignOf(style)) {
      case AlignTop:
        break;
      case AlignMiddle:
        py = frame.top + frame.ascent - h * 0.5;
        break;
      case AlignBottom:
        py = frame.top + frame.ascent - h;
        break;
      case AlignBaseline:
        py = frame.top + frame.ascent - m_context->GetRootBlock()->GetBaseline();
        break;
      default:
        py = frame.top + frame.ascent;
        break;
    }
  }
  Content::IRichObject* group = target->CreateObjectAt(target->GetCount(), Content::RichObjectGroup);
  group->SetMatrix(tq_matrix::MakeTranslate(px, py));
  return group;
}

int32_t CContextItem::PaintInto(Content::IRichObject* group, const tq_rect& page, OS::CSysLocale* classifier,
                                ILayouter* layouter) {
  Content::IRichCollectionEx* children = ChildrenOf(group);
  CXHTMLBlock* root = m_context ? m_context->GetRootBlock() : nullptr;
  if (!children || !root) {
    // Marked done because there is nothing to paint, now or on a later page.
    MarkDone();
    return OutputDone;
  }
  IStyle* style = GetStyle();
  const double reference = m_context->GetWidth();
  const double left = style ? ClampLength(style->GetLeftExtent(&reference)) : 0;
  const double top = style ? ClampLength(style->GetTopExtent(&reference)) : 0;
  tq_matrix matrix;
  group->GetMatrix(matrix);
  matrix = tq_matrix::MakeTranslate(left, top).Multiplied(matrix);
  group->SetMatrix(matrix);
  // The decoration stands behind the group in the collection that holds it, where link areas are
  // reported in the same coordinates as those of the line's text.
  Content::IRichCollectionEx* parent = group->GetCollection();
  if (style && parent && (HasVisibleBox(style, false, false) || m_anchor)) {
    const double paddingLeft = style->GetPaddingLeft(&reference);
    const double paddingTop = style->GetPaddingTop(&reference);
    const HtmlBox* box = m_context->GetBox();
    PlacedBox placed;
    // This is the padding box around the content: matrix.e 55, padding 3 on both sides and a box
    // 100 wide give x 52 and width 106.
    placed.rect = tq_rect(matrix.e - paddingLeft, matrix.f - paddingTop,
                          box->width + paddingLeft + style->GetPaddingRight(&reference),
                          box->height + paddingTop + style->GetPaddingBottom(&reference));
    placed.style = ISmartPtr<IStyle>(style);
    placed.anchor = m_anchor;
    placed.visible = true;
    placed.edges = FragmentObject;
    // Taking the group's own index is what puts the box behind it; the count is the fallback if
    // the parent does not list the group.
    const uint32_t index = parent->IndexOf(group);
    placed.index = index == Content::kRichNotFound ? parent->GetCount() : index;
    PaintBox(parent, placed, layouter, EdgeAll, false, false);
  }
  // The page seen from inside the group.
  const tq_rect inner(page.x - matrix.e, page.y - matrix.f, page.width, page.height);
  // The group's matrix already carries the position, so the root paints from 0, 0 and the page is
  // moved the other way: with a page from 0 to 800 and matrix.f at 700, the page ends at 100
  // inside the group.
  root->SetOrigin(tq_point(0, 0));
  double breakY = 0, bottom = 0;
  const int32_t state = root->Paint(inner, children, classifier, layouter, breakY, bottom, true);
  // Any other result is recorded as partial, while the caller receives the state unchanged.
  if (state == OutputDone)
    MarkDone();
  else
    SetState(OutputPartial);
  return state;
}

}  // namespace TQ::XHTML
