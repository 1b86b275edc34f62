// Fractions, radicals, scripts, limits and fenced rows of the MathML typesetter: boxes placed
// around and beside each other with the constants of the font's MATH table.

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/fonts/programs/math_font.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/vector/mathml/math_layout.h"
#include "engine/vector/mathml/math_layout_support.h"

namespace TQ {
namespace Math {

using Content::IRichCollectionEx;
using Content::IRichObject;

namespace {

// The first `count` element children, in order; missing ones stay null.
template <size_t N>
void ElementChildren(const XML::Node* element, const XML::Node* (&children)[N]) {
  // Text and comment nodes between the elements take no slot, and the scan stops once the array is
  // full, so further element children are ignored.
  size_t found = 0;
  for (const XML::Node* child = element->GetFirstChild(); child && found < N; child = child->GetNextSibling())
    if (child->GetType() == XML::XmlElement) children[found++] = child;
  // Callers pass uninitialised arrays and then test each entry, so the slots left over have to be
  // written here.
  for (; found < N; ++found) children[found] = nullptr;
}

// The comparison is exact and case-sensitive, with no trimming of white space; a missing attribute
// equals nothing, not even an empty value.
bool AttributeIs(const XML::Node* element, const char16_t* name, std::u16string_view value) {
  const char16_t* text = element->GetAttribute(name);
  return text && value == text;
}

// Both edges are in the coordinates of the rectangle's holder, where y grows downwards, so the
// bottom is the larger y.
double Right(const tq_rect& r) { return r.x + r.width; }
double Bottom(const tq_rect& r) { return r.y + r.height; }

// A thickness or distance read from an attribute, kept finite and within the sizes a formula
// can take.
double Bounded(double value) {
  // std::clamp hands a NaN back unchanged, so values that are not finite have to be caught first.
  if (!std::isfinite(value)) return 0;
  return std::clamp(value, -kMaxFontSize, kMaxFontSize);
}

}  // namespace

// Each part is laid out at its own origin and then moved into place, which lets the rule or slash
// be sized from the finished parts. The fraction's baseline stays at y = 0 with y growing
// downwards, so the axis lies at -axis. A missing part counts as zero width and height and is not
// placed.
void MathLayout::LayoutFraction(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                                const MathStyle& parent) {
  MathStyle style;
  MathStyle::CopyWithColors(style, parent, element);
  IRichObject* group = AppendGroup(collection);
  IRichCollectionEx* children = ChildrenOf(group);
  const double size = MathStyle::EffectiveSize(style);
  const bool display = style.displayStyle;
  const double axis = m_mathFont->GetAxisHeight() * size;
  const double shiftUp = m_mathFont->GetFractionNumeratorShiftUp(display) * size;
  const double shiftDown = m_mathFont->GetFractionDenominatorShiftDown(display) * size;
  const double numeratorGap = m_mathFont->GetFractionNumeratorGapMin(display) * size;
  const double denominatorGap = m_mathFont->GetFractionDenominatorGapMin(display) * size;
  // The font's thickness is also the default handed to the length parser below, so it has to be
  // known before linethickness is read.
  double t = m_mathFont->GetFractionRuleThickness() * size;
  const bool bevelled = AttributeIs(element, u"bevelled", u"true");
  if (const char16_t* thickness = element->GetAttribute(u"linethickness")) {
    const std::u16string_view value(thickness);
    if (value == u"thin") {
      t /= 2;
    } else if (value == u"thick") {
      t *= 2;
    } else if (value != u"medium") {
      // The resolution matters only for lengths in px. In the bevelled form the parsed thickness
      // merely decides, by being zero or not, whether a slash is laid out; it does not set the
      // slash's stroke.
      const double resolution = bevelled ? std::hypot(style.horizontalResolution, style.verticalResolution)
                                         : style.verticalResolution;
      const char16_t* cursor = thickness;
      // Percentages and bare numbers scale the font's thickness: with t = 0.5, "200%" gives 1 and
      // "3" gives 1.5.
      t = ParseMathLength(cursor, resolution, style.fontSize * style.emFactor,
                          style.fontSize * style.exFactor, t);
    }
  }
  // A negative rule has nothing to draw and no room to keep.
  t = std::max(Bounded(t), 0.0);
  int32_t numeratorAlign = AlignCenter;
  int32_t denominatorAlign = AlignCenter;
  if (!bevelled) {
    // The alignments apply to stacked parts only; a bevelled fraction places its parts against the
    // slash instead.
    if (const char16_t* align = element->GetAttribute(u"numalign"))
      numeratorAlign = ParseHorizontalAlign(align, 1);
    if (const char16_t* align = element->GetAttribute(u"denomalign"))
      denominatorAlign = ParseHorizontalAlign(align, 1);
  }
  MathStyle childStyle = style;
  // A display fraction first gives up display style at the same script level; only a fraction
  // already inline makes its parts smaller. Nesting two fractions in display style therefore
  // shrinks just the inner one's parts, and the level stops at kMaxScriptLevel.
  if (childStyle.displayStyle)
    childStyle.displayStyle = false;
  else
    childStyle.scriptLevel = std::min(childStyle.scriptLevel + 1, kMaxScriptLevel);
  const XML::Node* parts[2];
  ElementChildren(element, parts);
  MathBox numerator;
  MathBox denominator;
  if (parts[0]) LayoutElement(numerator, children, parts[0], childStyle);
  if (parts[1]) LayoutElement(denominator, children, parts[1], childStyle);
  tq_rect rect{0, 0, 0, 0};
  if (!bevelled) {
    // The wider part decides the rule's length, and the narrower one is aligned within it.
    const double width = std::max(numerator.object ? numerator.rect.width : 0.0,
                                  denominator.object ? denominator.rect.width : 0.0);
    // The rule is centred on the axis: an axis of 3 and a thickness of 0.5 put it between y =
    // -3.25 and y = -2.75.
    const tq_rect rule(0, -axis - t / 2, width, t);
    // A rule of zero thickness is not drawn, but its rectangle still marks the axis from which
    // both gaps are measured.
    if (t != 0) AddRectangle(children, children->GetCount(), rule, &style.mathColor);
    auto alignedX = [&](const MathBox& part, int32_t align) {
      if (align == AlignLeft) return 0.0;
      if (align == AlignRight) return width - part.rect.width;
      return (width - part.rect.width) / 2;
    };
    rect = rule;
    if (numerator.object) {
      // Subtracting rect.x puts the left edge of the part, not its origin, at the aligned
      // position. The baseline goes up by the font's shift.
      MathBox::Translate(numerator, alignedX(numerator, numeratorAlign) - numerator.rect.x, -shiftUp);
      // Read after the move, so it depends on Translate having updated the box's rectangle too. A
      // gap of 1 where 1.5 is required moves the numerator up by a further 0.5; a gap already wide
      // enough leaves the font's shift alone.
      const double gap = rule.y - Bottom(numerator.rect);
      if (gap < numeratorGap) MathBox::Translate(numerator, 0, gap - numeratorGap);
      rect = MathBox::Union(rect, numerator.rect);
    }
    if (denominator.object) {
      MathBox::Translate(denominator, alignedX(denominator, denominatorAlign) - denominator.rect.x,
                         shiftDown);
      // The mirror of the numerator's check, measured from the rule's bottom; a shortfall pushes
      // the denominator down.
      const double gap = denominator.rect.y - Bottom(rule);
      if (gap < denominatorGap) MathBox::Translate(denominator, 0, denominatorGap - gap);
      rect = MathBox::Union(rect, denominator.rect);
    }
  } else if (t == 0) {
    if (numerator.object) rect = MathBox::Union(rect, numerator.rect);
    if (denominator.object) rect = MathBox::Union(rect, denominator.rect);
  } else {
    const double height = std::max(numerator.object ? numerator.rect.height : 0.0,
                                   denominator.object ? denominator.rect.height : 0.0);
    MathBox slash;
    // The height is passed as a multiple of the font size. The division is sound because
    // EffectiveSize clamps its result to at least kMinFontSize.
    LayoutStretchyGlyph(slash, children, style, u'\u2044', true, height / size);
    const double centre = slash.rect.x + slash.rect.width / 2;
    const double h = m_mathFont->GetSkewedFractionHorizontalGap() * size;
    const double v = m_mathFont->GetSkewedFractionVerticalGap() * size;
    rect = slash.rect;
    if (numerator.object) {
      // The numerator's right edge stops h / 2 before the slash's centre and its bottom v / 2
      // above the axis; the denominator mirrors both. With the centre at 10 and h = 4, the
      // numerator ends at x = 8 and the denominator starts at x = 12.
      MathBox::Translate(numerator, centre - h / 2 - Right(numerator.rect),
                         -axis - v / 2 - Bottom(numerator.rect));
      rect = MathBox::Union(rect, numerator.rect);
    }
    if (denominator.object) {
      MathBox::Translate(denominator, centre + h / 2 - denominator.rect.x,
                         -axis + v / 2 - denominator.rect.y);
      rect = MathBox::Union(rect, denominator.rect);
    }
  }
  // The background needs the finished extent, so it comes after every part has been placed.
  AddBackground(group, rect, style);
  box.object = group;
  box.rect = rect;
}

// Shared by square roots and indexed roots. The base must already be laid out in `children`, since
// its height decides the size of the sign; without a base the sign is still made, just tall enough
// for the gap, and the bar has no width.
void MathLayout::PlaceRadical(IRichCollectionEx* children, MathBox& base, const MathStyle& style,
                              MathBox& sign, MathBox& bar) {
  const double size = MathStyle::EffectiveSize(style);
  const double rule = m_mathFont->GetRadicalRuleThickness() * size;
  const double gap = m_mathFont->GetRadicalVerticalGap(style.displayStyle) * size;
  const double baseHeight = base.object ? base.rect.height : 0;
  const double baseWidth = base.object ? base.rect.width : 0;
  // The sign is asked to span the base and the gap; the font may supply a taller one, which is why
  // it is positioned by its top afterwards.
  LayoutStretchyGlyph(sign, children, style, u'\u221A', true, (baseHeight + gap) / size);
  // The base keeps its baseline on the row's: the sign is moved to stand over it, its top the
  // gap and the rule above the base's top.
  const double baseTop = base.object ? base.rect.y : 0;
  // With the base's top at -10, a gap of 2 and a rule of 1, the sign's top moves to -13. The bar
  // then fills -13 to -12 and leaves the gap of 2 free above the base.
  MathBox::Translate(sign, 0, baseTop - gap - rule - sign.rect.y);
  // Uses the sign's position after the move above, so the bar meets the sign's top. From right to
  // left the bar ends at the sign's left edge instead of starting at its right.
  const double barX = style.rightToLeft ? sign.rect.x - baseWidth : Right(sign.rect);
  const tq_rect barRect(barX, sign.rect.y, baseWidth, rule);
  bar.object = AddRectangle(children, children->GetCount(), barRect, &style.mathColor);
  bar.rect = barRect;
  if (base.object) {
    // The base moves sideways only, to lie exactly under the bar; a vertical move would take it
    // off the row's baseline.
    const double dx = style.rightToLeft ? sign.rect.x - Right(base.rect) : Right(sign.rect) - base.rect.x;
    MathBox::Translate(base, dx, 0);
  }
}

// The element itself is handed to LayoutRow, so all of its content forms one row under the sign,
// whereas LayoutRoot takes its first two element children as separate parts.
void MathLayout::LayoutSqrt(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                            const MathStyle& parent) {
  MathStyle style;
  MathStyle::CopyWithColors(style, parent, element);
  IRichObject* group = AppendGroup(collection);
  IRichCollectionEx* children = ChildrenOf(group);
  MathBox base;
  LayoutRow(base, children, element, style, nullptr);
  MathBox sign;
  MathBox bar;
  PlaceRadical(children, base, style, sign, bar);
  // The extra ascender is empty room above the sign. It is added to a copy of the sign's
  // rectangle, so it enlarges the box without moving anything.
  const double extra = m_mathFont->GetRadicalExtraAscender() * MathStyle::EffectiveSize(style);
  tq_rect signRect = sign.rect;
  signRect.y -= extra;
  signRect.height += extra;
  tq_rect rect = MathBox::Union(MathBox::Union(signRect, base.rect), bar.rect);
  AddBackground(group, rect, style);
  box.object = group;
  box.rect = rect;
}

// The first element child is the base and the second the index; any after them are ignored. Either
// may be missing, and the sign is made all the same.
void MathLayout::LayoutRoot(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                            const MathStyle& parent) {
  MathStyle style;
  MathStyle::CopyWithColors(style, parent, element);
  IRichObject* group = AppendGroup(collection);
  IRichCollectionEx* children = ChildrenOf(group);
  const double size = MathStyle::EffectiveSize(style);
  const XML::Node* parts[2];
  ElementChildren(element, parts);
  MathStyle indexStyle = style;
  indexStyle.displayStyle = false;
  // The index is set two script levels below the element, up to the cap, while the base keeps the
  // element's own style.
  indexStyle.scriptLevel = std::min(indexStyle.scriptLevel + 2, kMaxScriptLevel);
  MathBox base;
  MathBox index;
  if (parts[0]) LayoutElement(base, children, parts[0], style);
  if (parts[1]) LayoutElement(index, children, parts[1], indexStyle);
  MathBox sign;
  MathBox bar;
  PlaceRadical(children, base, style, sign, bar);
  tq_rect rect = MathBox::Union(sign.rect, bar.rect);
  if (base.object) rect = MathBox::Union(rect, base.rect);
  if (index.object) {
    // The index stands on the sign at the raise the font asks, measured from the sign's bottom.
    const double raise = m_mathFont->GetRadicalDegreeBottomRaisePercent();
    const double kernAfter = m_mathFont->GetRadicalKernAfterDegree() * size;
    const double kernBefore = m_mathFont->GetRadicalKernBeforeDegree() * size;
    // The raise is used as a fraction of the sign's height: a bottom at 2, a height of 20 and a
    // raise of 0.6 put the index's bottom at 2 - 12 = -10.
    const double bottom = Bottom(sign.rect) - raise * sign.rect.height;
    // The index's right edge lands at the sign's left edge less kernAfter, so a negative kern
    // tucks the index over the sign. From right to left its left edge is set against the sign's
    // right edge in the same way.
    const double dx = style.rightToLeft ? Right(sign.rect) + kernAfter - index.rect.x
                                        : sign.rect.x - kernAfter - Right(index.rect);
    MathBox::Translate(index, dx, bottom - Bottom(index.rect));
    // Room of kernBefore is kept to the left of the index by widening a copy of its rectangle; the
    // index itself stays put.
    tq_rect widened = index.rect;
    widened.x -= kernBefore;
    widened.width += kernBefore;
    rect = MathBox::Union(rect, widened);
  }
  const double extra = m_mathFont->GetRadicalExtraAscender() * size;
  tq_rect signRect = sign.rect;
  signRect.y -= extra;
  signRect.height += extra;
  rect = MathBox::Union(rect, signRect);
  AddBackground(group, rect, style);
  box.object = group;
  box.rect = rect;
}

// The three script elements share this method, the flags telling which parts to expect. Parts are
// taken in document order: base, subscript, superscript.
void MathLayout::LayoutScripts(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                               const MathStyle& parent, bool sub, bool sup) {
  MathStyle style;
  MathStyle::CopyWithColors(style, parent, element);
  IRichObject* group = AppendGroup(collection);
  IRichCollectionEx* children = ChildrenOf(group);
  const double size = MathStyle::EffectiveSize(style);
  const double em = size * style.emFactor;
  const double ex = size * style.exFactor;
  // The font's shifts serve unless an attribute replaces them, and a percentage or bare number in
  // the attribute scales the font's value. Unlike a fraction's rule, a shift may be negative and
  // then moves its script the other way.
  double shiftDown = m_mathFont->GetSubscriptShiftDown() * size;
  double shiftUp = m_mathFont->GetSuperscriptShiftUp() * size;
  if (const char16_t* value = element->GetAttribute(u"subscriptshift"))
    shiftDown = Bounded(ParseMathLength(value, style.verticalResolution, em, ex, shiftDown));
  if (const char16_t* value = element->GetAttribute(u"superscriptshift"))
    shiftUp = Bounded(ParseMathLength(value, style.verticalResolution, em, ex, shiftUp));
  MathStyle scriptStyle = style;
  scriptStyle.displayStyle = false;
  scriptStyle.scriptLevel = std::min(scriptStyle.scriptLevel + 1, kMaxScriptLevel);
  MathBox base;
  MathBox subscript;
  MathBox superscript;
  const XML::Node* child = element->GetFirstChild();
  // Nodes that yield no object are passed over until one does. The loop's step has by then moved
  // `child` beyond that node, so the next part is sought from the following sibling.
  for (; child && !base.object; child = child->GetNextSibling()) LayoutElement(base, children, child, style);
  if (sub)
    for (; child && !subscript.object; child = child->GetNextSibling())
      LayoutElement(subscript, children, child, scriptStyle);
  if (sup)
    for (; child && !superscript.object; child = child->GetNextSibling())
      LayoutElement(superscript, children, child, scriptStyle);
  // If a part that was asked for is missing, no script is moved and whatever was laid out stays at
  // its own origin.
  const bool complete = base.object && (!sub || subscript.object) && (!sup || superscript.object);
  if (complete) {
    auto place = [&](MathBox& script, double dy) {
      // Both scripts start from the same edge of the base, so with two of them they stand one
      // above the other.
      const double dx =
          style.rightToLeft ? base.rect.x - Right(script.rect) : Right(base.rect) - script.rect.x;
      // Only the object moves; script.rect keeps its old position and must not be used afterwards.
      MoveObject(script.object, dx, dy);
    };
    if (sub) place(subscript, shiftDown);
    if (sup) place(superscript, -shiftUp);
  }
  box.object = group;
  // The extent is taken from the group because the scripts' own rectangles are out of date after
  // placing.
  box.rect = ExtentOf(group);
  AddBackground(group, box.rect, style);
}

void MathLayout::LayoutSub(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                           const MathStyle& style) {
  LayoutScripts(box, collection, element, style, true, false);
}

void MathLayout::LayoutSup(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                           const MathStyle& style) {
  LayoutScripts(box, collection, element, style, false, true);
}

void MathLayout::LayoutSubSup(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                              const MathStyle& style) {
  LayoutScripts(box, collection, element, style, true, true);
}

// Serves the under, over and combined elements. With `under` false the second part found is the
// overscript. Each limit is placed on its own, so one that is missing does not keep the other from
// its position, but without a base nothing is moved.
void MathLayout::LayoutLimits(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                              const MathStyle& parent, bool under, bool over) {
  MathStyle style;
  MathStyle::CopyWithColors(style, parent, element);
  IRichObject* group = AppendGroup(collection);
  IRichCollectionEx* children = ChildrenOf(group);
  const double size = MathStyle::EffectiveSize(style);
  auto scriptStyle = [&](const char16_t* accentName) {
    MathStyle script = style;
    script.displayStyle = false;
    // A part marked as an accent keeps the base's script level and so is not shrunk; display style
    // is switched off either way.
    if (!AttributeIs(element, accentName, u"true"))
      script.scriptLevel = std::min(script.scriptLevel + 1, kMaxScriptLevel);
    return script;
  };
  MathBox base;
  MathBox underscript;
  MathBox overscript;
  const XML::Node* child = element->GetFirstChild();
  for (; child && !base.object; child = child->GetNextSibling()) LayoutElement(base, children, child, style);
  if (under) {
    const MathStyle script = scriptStyle(u"accentunder");
    for (; child && !underscript.object; child = child->GetNextSibling())
      LayoutElement(underscript, children, child, script);
  }
  if (over) {
    const MathStyle script = scriptStyle(u"accent");
    for (; child && !overscript.object; child = child->GetNextSibling())
      LayoutElement(overscript, children, child, script);
  }
  if (base.object) {
    // Limits stand centred over and under the base, clear of it by the font's gaps, their
    // baselines at least the font's rise above its top and drop below its bottom.
    const double centre = base.rect.x + base.rect.width / 2;
    if (underscript.object) {
      const double gap = m_mathFont->GetLowerLimitGapMin() * size;
      const double drop = m_mathFont->GetLowerLimitBaselineDropMin() * size;
      // The first term keeps the gap clear above the underscript, the second keeps its baseline
      // low enough. With the base's bottom at 2, the underscript's top at -7, a gap of 1 and a
      // drop of 6, the baseline goes to 2 + 8 = 10 and the top to 3, just the gap below the base.
      const double baseline = Bottom(base.rect) + std::max(gap - underscript.rect.y, drop);
      MathBox::Translate(underscript, centre - underscript.rect.width / 2 - underscript.rect.x, baseline);
    }
    if (overscript.object) {
      const double gap = m_mathFont->GetUpperLimitGapMin() * size;
      const double rise = m_mathFont->GetUpperLimitBaselineRiseMin() * size;
      // The same rule upwards: with the base's top at -10, the overscript's bottom at 2, a gap of
      // 1 and a rise of 2, the baseline goes to -13 and the bottom to -11.
      const double baseline = base.rect.y - std::max(gap + Bottom(overscript.rect), rise);
      MathBox::Translate(overscript, centre - overscript.rect.width / 2 - overscript.rect.x, baseline);
    }
  }
  box.object = group;
  box.rect = ExtentOf(group);
  AddBackground(group, box.rect, style);
}

void MathLayout::LayoutUnder(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                             const MathStyle& style) {
  LayoutLimits(box, collection, element, style, true, false);
}

void MathLayout::LayoutOver(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                            const MathStyle& style) {
  LayoutLimits(box, collection, element, style, false, true);
}

void MathLayout::LayoutUnderOver(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                                 const MathStyle& style) {
  LayoutLimits(box, collection, element, style, true, true);
}

// Fences, children and separators are set one after another along a pen that starts at 0. It runs
// leftwards for right-to-left text, so the group then lies at negative x.
void MathLayout::LayoutFenced(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                              const MathStyle& parent) {
  MathStyle style;
  MathStyle::CopyWithColors(style, parent, element);
  IRichObject* group = AppendGroup(collection);
  IRichCollectionEx* children = ChildrenOf(group);
  // The parentheses stand only when the attribute is absent. A present one replaces them even when
  // it has no value, as NormalizeMathText turns null into empty text.
  WString open = u"(";
  WString close = u")";
  // An attribute given empty is present with no value.
  if (const XML::Attribute* value = element->FindAttribute(u"open"))
    open = NormalizeMathText(value->GetValue());
  if (const XML::Attribute* value = element->FindAttribute(u"close"))
    close = NormalizeMathText(value->GetValue());
  tq_vector<WString> separators;
  // Each character that is not white space becomes a separator of its own. An attribute holding
  // none leaves the list empty, which means no separators at all, while a missing attribute means
  // commas.
  if (const XML::Attribute* value = element->FindAttribute(u"separators")) {
    for (const char16_t* c = value->GetValue(); c && *c; ++c)
      if (!IsXmlSpace(*c)) separators.push_back(WString(1, *c));
  } else {
    separators.push_back(u",");
  }
  double pen = 0;
  // A piece without an object takes no room. Pieces of widths 4 and 6 start at 0 and 4 from left
  // to right, and at -4 and -10 from right to left, where the pen must step back before the piece
  // is placed.
  auto place = [&](MathBox& item) {
    if (!item.object) return;
    if (style.rightToLeft) {
      pen -= item.rect.width;
      MathBox::Translate(item, pen - item.rect.x, 0);
    } else {
      MathBox::Translate(item, pen - item.rect.x, 0);
      pen += item.rect.width;
    }
  };
  MathBox item;
  LayoutTextRun(item, children, open, style);
  place(item);
  size_t count = 0;
  for (const XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    if (count > 0 && !separators.empty()) {
      // The last separator repeats when there are more children than separators: ";" and ","
      // between four children give ; , and , again. The test for an empty list above keeps the
      // index from wrapping below zero.
      LayoutTextRun(item, children, separators[std::min(count, separators.size()) - 1], style);
      place(item);
    }
    // Counted for every element child, even one that yields no object, so the separators stay in
    // step with the markup.
    ++count;
    LayoutElement(item, children, child, style);
    place(item);
  }
  LayoutTextRun(item, children, close, style);
  place(item);
  box.object = group;
  box.rect = ExtentOf(group);
  AddBackground(group, box.rect, style);
}

}  // namespace Math
}  // namespace TQ
