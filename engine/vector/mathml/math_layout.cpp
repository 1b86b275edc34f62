// The layout driver, element dispatch and rows of the MathML typesetter, and the text it makes:
// token runs, plain runs and glyphs stretched from the MATH table's variants and assemblies.

#include "engine/vector/mathml/math_layout.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_style.h"
#include "engine/fonts/programs/math_font.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/vector/mathml/math_layout_support.h"

namespace TQ {
namespace Math {

using Content::IRichCollectionEx;
using Content::IRichObject;

namespace {

// Only the local name is compared, so a namespace prefix makes no difference. A node without a
// local name matches nothing. The element itself must not be null; callers check that first.
bool NameIs(const XML::Node* element, std::u16string_view name) {
  const char16_t* local = element->GetLocalName();
  return local && name == local;
}

}  // namespace

// The object's own matrix is handed to GetBounds, so the result is in the coordinates of the
// collection that holds the object, not in the object's own.
tq_rect BoundsOf(IRichObject* object) {
  tq_rect bounds{0, 0, 0, 0};
  if (!object) return bounds;
  tq_matrix matrix;
  object->GetMatrix(matrix);
  object->GetBounds(matrix, bounds);
  // One infinite or NaN value would spread through every union and translation built on it, so the
  // whole rectangle falls back to zeros.
  if (!std::isfinite(bounds.x) || !std::isfinite(bounds.y) || !std::isfinite(bounds.width) ||
      !std::isfinite(bounds.height))
    bounds = tq_rect(0, 0, 0, 0);
  return bounds;
}

// The cast is unchecked: the caller must know that the object is a group, as Layout does by
// testing the type of its target and ExtentOf by testing each object.
IRichCollectionEx* ChildrenOf(IRichObject* group) {
  return static_cast<Content::IRichGroupEx*>(group)->GetChildren();
}

void MoveObject(IRichObject* object, double dx, double dy) {
  if (!object) return;
  tq_matrix matrix;
  object->GetMatrix(matrix);
  // The shift is applied after the object's existing matrix, so dx and dy count in the holder's
  // coordinates even when the object is already mirrored or moved.
  object->SetMatrix(matrix.Multiplied(tq_matrix::MakeTranslate(dx, dy)));
}

// Moves the object and its rectangle together. Moving only the object would leave the rectangle
// stale, and the next neighbour would be placed against the old position. A box without an object
// still has its rectangle moved.
void MathBox::Translate(MathBox& box, double dx, double dy) {
  MoveObject(box.object, dx, dy);
  box.rect.x += dx;
  box.rect.y += dy;
}

// A zero rectangle is not neutral here: joining (5, 0, 10, 10) with (0, 0, 0, 0) gives (0, 0, 15,
// 10). Callers therefore start from their first real rectangle instead of an empty one.
tq_rect MathBox::Union(const tq_rect& a, const tq_rect& b) {
  const double x = std::min(a.x, b.x);
  const double y = std::min(a.y, b.y);
  const double right = std::max(a.x + a.width, b.x + b.width);
  const double bottom = std::max(a.y + a.height, b.y + b.height);
  return tq_rect(x, y, right - x, bottom - y);
}

MathLayout::MathLayout() = default;
MathLayout::~MathLayout() = default;

// Keeps a plain pointer to the root, so the XML tree must outlive the calls to Layout. The font is
// dropped as well, which makes the next Layout without a font argument open the system one.
void MathLayout::Init(const XML::Node* root) {
  m_root = root;
  m_font = nullptr;
  m_fontStream = nullptr;
  m_mathFont = nullptr;
}

// Releases only what belongs to the font. The root and the last layout rectangle stay, so Layout
// can be called again and chooses its font anew.
void MathLayout::Clear() {
  m_fontStream = nullptr;
  m_font = nullptr;
  m_mathFont = nullptr;
}

// Checks its arguments, settles the font, then lays the root out as a row straight into the target
// group. Bad arguments throw, while a font without math data or a root that is not a math element
// returns null before anything is added to the target.
IRichObject* MathLayout::Layout(IRichObject* target, Content::ITextStyle* textStyle, IFontFile* font,
                                double resolution) {
  if (!target || target->GetType() != Content::RichObjectGroup || !textStyle)
    ThrowEngineError(ErrorInvalidParam);
  m_textStyle = textStyle;
  // New paths, brushes and glyph styles are created by the content that holds the target, so this
  // has to be set before any element is laid out.
  m_content = ChildrenOf(target)->GetContent();
  if (!m_content) ThrowEngineError(ErrorInvalidParam);
  // A font passed in wins and stays for later calls. Without one, the font of an earlier call is
  // used again, and the system font is opened only when there is none yet.
  if (font) {
    m_font.Assign(font);
  } else if (!m_font) {
    ISmartPtr<IFontFile> system;
    CApp::Instance()->OpenSystemFontFile(system, kMathFamily, 0x508, 0);
    m_font = system;
  }
  // This is a plain pointer obtained from m_font, so it is cleared before the font in use now is
  // asked for its math data. Otherwise a font without such data would leave the previous pointer
  // in place.
  m_mathFont = nullptr;
  if (m_font && (m_font->GetFormat() == FontFormatTrueType || m_font->GetFormat() == FontFormatOpenTypeCFF)) {
    if (auto* trueType = dynamic_cast<CTrueTypeFont*>(m_font.Get())) m_mathFont = trueType->GetMathFont();
  }
  if (!m_mathFont) return nullptr;
  m_fontStream = Content::CRichFontStream::CreateRichFontStream();
  m_fontStream->SetFontFile(m_font.Get());
  // With this set, the characters of a run are read as glyph indexes. That is how glyphs with no
  // 16-bit character code, such as the parts of a stretched bracket, can be put into a text
  // object.
  m_fontStream->SetGlyphIndexed(true);
  if (!m_root || m_root->GetType() != XML::XmlElement || !NameIs(m_root, u"math")) return nullptr;

  // A zero, negative or non-finite resolution is replaced by 72; the same value then serves for
  // both directions.
  const double resolutionValue = std::isfinite(resolution) && resolution > 0 ? resolution : 72;
  MathStyle style;
  MathStyle::InitFromMath(style, m_root, resolutionValue, resolutionValue, textStyle->GetFontSize());
  // The script size factor comes from the font's own constants and replaces whatever the style
  // held until here.
  style.scriptSizeMultiplier = m_mathFont->GetScriptPercentScaleDown();
  m_depth = 0;
  MathBox row;
  // The collection may be null here because the row fills the given target instead of appending a
  // new group.
  LayoutRow(row, nullptr, m_root, style, target);
  m_layoutRect = row.rect;
  // An invisible rectangle first, so that the group's bounds are the layout box also where ink
  // ends inside it.
  AddRectangle(ChildrenOf(target), 0, row.rect, nullptr);
  return target;
}

// Chooses the layout method by local name. The container elements come back here through LayoutRow
// for each of their children, so this is where the recursion closes.
void MathLayout::LayoutElement(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                               const MathStyle& style) {
  // The box is emptied first, so an element that is skipped or unknown returns no object, and the
  // row around it leaves it out.
  box = MathBox();
  if (!element || element->GetType() != XML::XmlElement) return;
  const char16_t* name = element->GetLocalName();
  if (!name || (name[0] != u'm' && std::u16string_view(name) != u"semantics")) return;
  // Nesting is counted for as long as this scope object lives, that is, until the element and all
  // its children are done.
  CDepthScope depth(m_depth);
  const std::u16string_view local(name);
  if (local == u"mi" || local == u"mn" || local == u"mo" || local == u"mtext" || local == u"ms") {
    LayoutToken(box, collection, element, style);
  } else if (local == u"mrow" || local == u"merror") {
    LayoutRow(box, collection, element, style, nullptr);
  } else if (local == u"mstyle") {
    // The attributes are applied to a copy, so they reach the content of this element but not its
    // following siblings.
    MathStyle inner = style;
    MathStyle::ApplyStyleAttributes(inner, element);
    LayoutRow(box, collection, element, inner, nullptr);
  } else if (local == u"mphantom") {
    // The content takes its room and draws nothing: it is laid out aside and only its box is kept.
    MathBox hidden;
    IRichObject* scratch = AppendGroup(collection);
    LayoutAsRow(hidden, ChildrenOf(scratch), element, style);
    // The rectangle is copied before the scratch group is removed; the replacement group then gets
    // a rectangle of that size without a brush, which gives it an extent but no ink.
    const tq_rect rect = hidden.rect;
    collection->RemoveAt(collection->IndexOf(scratch));
    box.object = AppendGroup(collection);
    box.rect = rect;
    AddRectangle(ChildrenOf(box.object), 0, rect, nullptr);
  } else if (local == u"mpadded" || local == u"menclose" || local == u"mmultiscripts") {
    LayoutAsRow(box, collection, element, style);
  } else if (local == u"semantics") {
    // The presentation is the first child; annotations that follow are not shown.
    for (const XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
      // White space and comments between the tags are nodes too, so the loop runs on to the first
      // real element and stops there.
      if (child->GetType() != XML::XmlElement) continue;
      LayoutElement(box, collection, child, style);
      break;
    }
  } else if (local == u"mfrac") {
    LayoutFraction(box, collection, element, style);
  } else if (local == u"msqrt") {
    LayoutSqrt(box, collection, element, style);
  } else if (local == u"mroot") {
    LayoutRoot(box, collection, element, style);
  } else if (local == u"mfenced") {
    LayoutFenced(box, collection, element, style);
  } else if (local == u"msub") {
    LayoutSub(box, collection, element, style);
  } else if (local == u"msup") {
    LayoutSup(box, collection, element, style);
  } else if (local == u"msubsup") {
    LayoutSubSup(box, collection, element, style);
  } else if (local == u"munder") {
    LayoutUnder(box, collection, element, style);
  } else if (local == u"mover") {
    LayoutOver(box, collection, element, style);
  } else if (local == u"munderover") {
    LayoutUnderOver(box, collection, element, style);
  } else if (local == u"mtable") {
    LayoutTable(box, collection, element, style);
  } else if (local == u"maligngroup" || local == u"malignmark" || local == u"mstack" ||
             local == u"mlongdiv" || local == u"msgroup" || local == u"msrow" || local == u"mscarries" ||
             local == u"mscarry" || local == u"msline" || local == u"maction") {
    LayoutAsRow(box, collection, element, style);
  }
}

// Places the children side by side on a shared baseline: they are moved horizontally only, so
// their heights and depths simply join in the union. With a target the children go into it;
// otherwise a new group is appended to the collection.
void MathLayout::LayoutRow(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                           const MathStyle& parent, IRichObject* target) {
  MathStyle style;
  MathStyle::CopyWithColors(style, parent, element);
  MathStyle::ApplyDir(style, element);
  IRichObject* group = target ? target : AppendGroup(collection);
  IRichCollectionEx* children = ChildrenOf(group);
  bool first = true;
  tq_rect rect{0, 0, 0, 0};
  for (const XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    MathBox item;
    LayoutElement(item, children, child, style);
    if (!item.object) continue;
    if (first) {
      // The first child stays where it is and its rectangle starts the row. Starting from the zero
      // rectangle would pull the origin into the union.
      rect = item.rect;
      first = false;
      continue;
    }
    // Each further item is shifted until its edge touches the row. With a row from 0 to 10 and an
    // item at x = 1 of width 5, left to right gives dx = 0 + 10 - 1 = 9 and the row ends at 15.
    // Right to left gives dx = 0 - 5 - 1 = -6, so the item covers -5 to 0 and the row -5 to 10.
    if (style.rightToLeft)
      MathBox::Translate(item, rect.x - item.rect.width - item.rect.x, 0);
    else
      MathBox::Translate(item, rect.x + rect.width - item.rect.x, 0);
    rect = MathBox::Union(rect, item.rect);
  }
  // This comes after the loop because the rectangle must cover the finished row.
  AddBackground(group, rect, style);
  box.object = group;
  box.rect = rect;
}

void MathLayout::LayoutAsRow(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                             const MathStyle& parent) {
  MathStyle style;
  MathStyle::CopyWithColors(style, parent, element);
  LayoutRow(box, collection, element, style, nullptr);
}

void MathLayout::AddBackground(IRichObject* group, const tq_rect& rect, const MathStyle& style) {
  if (!style.hasBackground || !group) return;
  // Index 0 puts the rectangle behind what the group already holds; appended at the end it would
  // cover the glyphs.
  AddRectangle(ChildrenOf(group), 0, rect, &style.backgroundColor);
}

IRichObject* MathLayout::AppendGroup(IRichCollectionEx* collection) {
  return collection->CreateObject(collection->GetCount(), Content::RichObjectGroup);
}

// Without a fill the rectangle gets no brush and only adds to the bounds of its group. The object
// is created at the given index and later ones move up.
IRichObject* MathLayout::AddRectangle(IRichCollectionEx* collection, uint32_t index, const tq_rect& rect,
                                      const ColorRecord* fill) {
  IRichObject* object = collection->CreateObject(index, Content::RichObjectVector);
  auto* vector = static_cast<Content::IRichVectorEx*>(object);
  Content::IPath* path = m_content->CreatePath();
  path->AddRect(rect, true, true);
  vector->SetPath(path);
  if (fill) vector->SetFillBrush(m_content->CreateSolidBrush(*fill));
  return object;
}

Content::ITextStyle* MathLayout::MakePlainStyle(const MathStyle& style) {
  // A copy of the caller's style keeps its font, named or given by a font program.
  Content::ITextStyle* text = m_textStyle->Clone();
  // The effective size is used for the runs and also for scaling their ink in RecordTextExtent;
  // both must agree or boxes and glyphs drift apart.
  text->SetFontSize(MathStyle::EffectiveSize(style));
  text->SetFillColor(style.mathColor);
  return text;
}

Content::ITextStyle* MathLayout::MakeGlyphStyle(const MathStyle& style) {
  Content::ITextStyle* text = m_content->CreateTextStyle(nullptr);
  // Text in this style must consist of glyph indexes, not characters, because the stream is
  // switched to glyph indexing in Layout.
  text->SetFontData(m_fontStream.Get());
  text->SetFontSize(MathStyle::EffectiveSize(style));
  text->SetFillColor(style.mathColor);
  return text;
}

namespace {

// Collects the extreme points of a glyph outline (control points included, which bound the curves).
class CInkBuilder final : public CRefCounter<IGlyphBuilder> {
 public:
  // Nothing is reset here, so one builder serves one glyph; GlyphInk makes a new one for each
  // outline it measures.
  void BeginGlyph(uint32_t) override {}
  void MoveTo(double x, double y) override { Add(x, y); }
  void LineTo(double x, double y) override { Add(x, y); }
  void QuadTo(double cx, double cy, double x, double y) override {
    Add(cx, cy);
    Add(x, y);
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    Add(x1, y1);
    Add(x2, y2);
    Add(x3, y3);
  }
  void ClosePath() override {}
  void EndGlyph() override {}
  tq_rect Box() const {
    return m_any ? tq_rect(m_left, m_bottom, m_right - m_left, m_top - m_bottom) : tq_rect(0, 0, 0, 0);
  }

 private:
  void Add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // The first point sets all four edges. Starting from zeros would stretch the box of a glyph
    // that lies away from the origin.
    if (!m_any) {
      m_left = m_right = x;
      m_bottom = m_top = y;
      m_any = true;
      return;
    }
    m_left = std::min(m_left, x), m_right = std::max(m_right, x);
    m_bottom = std::min(m_bottom, y), m_top = std::max(m_top, y);
  }
  bool m_any = false;
  double m_left = 0, m_right = 0, m_bottom = 0, m_top = 0;
};

}  // namespace

// Glyph 0 and outlines that cannot be built get a zero box. That result is stored like any other,
// so the font is not asked again for the same index.
const tq_rect& MathLayout::GlyphInk(uint16_t glyph) {
  auto found = m_ink.find(glyph);
  if (found != m_ink.end()) return found->second;
  ISmartPtr<CInkBuilder> builder = MakeRef<CInkBuilder>();
  tq_rect box(0, 0, 0, 0);
  if (glyph && m_font->BuildGlyph(glyph, builder.Get(), 0)) box = builder->Box();
  return m_ink.emplace(glyph, box).first->second;
}

// Stores the rectangle in the text's own coordinates, before its matrix. ExtentOf applies the
// matrix current at the time of asking, so a text moved later still reports the right place.
void MathLayout::RecordTextExtent(IRichObject* text, const tq_vector<uint16_t>& glyphs, double size) {
  tq_rect rect = BoundsOf(text);
  double top = 0;
  double bottom = 0;
  bool any = false;
  for (uint16_t glyph : glyphs) {
    const tq_rect& ink = GlyphInk(glyph);
    // A space has no outline; counting its zero box would stretch the extent to the baseline.
    if (ink.width == 0 && ink.height == 0) continue;
    // Ink is in em with y up, the layout in points with y down, so the top edge changes sign. Ink
    // with y = -0.2 and height 0.9 at size 10 gives a top of -7 and a bottom of 2, a height of 9.
    const double inkTop = -(ink.y + ink.height) * size;
    const double inkBottom = -ink.y * size;
    top = any ? std::min(top, inkTop) : inkTop;
    bottom = any ? std::max(bottom, inkBottom) : inkBottom;
    any = true;
  }
  // The advance comes from the text's own layout; the text's matrix is applied by the caller.
  tq_matrix matrix;
  text->GetMatrix(matrix);
  tq_matrix inverse;
  // BoundsOf returned holder coordinates, so the inverse brings them back to the text's own. Only
  // x and width survive from this; the vertical values are replaced just below.
  if (matrix.GetInverse(inverse)) inverse.TransformRect(rect);
  rect.y = top;
  rect.height = bottom - top;
  m_textExtents[text] = rect;
}

tq_rect MathLayout::ExtentOf(IRichObject* object) {
  if (!object) return tq_rect(0, 0, 0, 0);
  tq_matrix matrix;
  object->GetMatrix(matrix);
  if (object->GetType() == Content::RichObjectText) {
    auto found = m_textExtents.find(object);
    // A text without a recorded extent falls back to its ordinary bounds.
    if (found == m_textExtents.end()) return BoundsOf(object);
    tq_rect rect = found->second;
    matrix.TransformRect(rect);
    return rect;
  }
  if (object->GetType() != Content::RichObjectGroup) return BoundsOf(object);
  IRichCollectionEx* children = ChildrenOf(object);
  tq_rect rect(0, 0, 0, 0);
  bool any = false;
  // A group is measured from its children each time, in the group's own coordinates, and its
  // matrix is applied once at the end. Nested groups thus pick up one matrix per level on the way
  // out.
  for (uint32_t i = 0; i < children->GetCount(); ++i) {
    const tq_rect child = ExtentOf(children->GetAt(i));
    // Once there is a rectangle to build on, an empty child adds nothing, so its position cannot
    // widen the group.
    if (child.width == 0 && child.height == 0 && any) continue;
    rect = any ? MathBox::Union(rect, child) : child;
    any = true;
  }
  matrix.TransformRect(rect);
  return rect;
}

// Collects all text of the element in one text object, split into runs by style: characters below
// 0x10000 are inserted as characters, higher ones as glyph indexes of the math font. The group is
// returned even when no text was made.
void MathLayout::LayoutToken(MathBox& box, IRichCollectionEx* collection, const XML::Node* element,
                             const MathStyle& parent) {
  MathStyle style = parent;
  MathStyle::ApplyTokenAttributes(style, element);
  IRichObject* group = AppendGroup(collection);
  IRichCollectionEx* children = ChildrenOf(group);
  Content::IRichTextEx* text = nullptr;
  Content::ITextStyle* plain = nullptr;
  Content::ITextStyle* glyphs = nullptr;
  tq_vector<uint16_t> inked;
  for (const XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlText && child->GetType() != XML::XmlCData) continue;
    const WString normal = NormalizeMathText(child->GetText());
    WString pending;
    Content::ITextStyle* pendingStyle = nullptr;
    auto flush = [&] {
      // Pending units exist only after the text object was created, so the pointer is valid
      // whenever this goes on.
      if (pending.empty()) return;
      text->InsertText(text->GetLength(), pending.c_str(), pendingStyle);
      pending.clear();
    };
    for (size_t i = 0; i < normal.size(); ++i) {
      uint32_t code = normal[i];
      if (code >= 0xD800 && code <= 0xDBFF && i + 1 < normal.size() && normal[i + 1] >= 0xDC00 &&
          normal[i + 1] <= 0xDFFF) {
        // Joins a surrogate pair into one code point: 0xD835 and 0xDC00 give 0x10000 + (0x35 <<
        // 10) + 0 = 0x1D400. The extra step of i skips the second half.
        code = 0x10000 + ((code - 0xD800) << 10) + (normal[i + 1] - 0xDC00);
        ++i;
      }
      const uint32_t mapped = MapMathVariant(code, style.mathVariant);
      // These are the invisible operators of Unicode, such as function application and invisible
      // times. They carry meaning but have no ink, so they never reach the text.
      if (mapped >= 0x2061 && mapped <= 0x2064) continue;
      Content::ITextStyle* wanted;
      char16_t unit;
      if (mapped < 0x10000) {
        if (!plain) plain = MakePlainStyle(style);
        wanted = plain;
        unit = static_cast<char16_t>(mapped);
        inked.push_back(m_font->GlyphIdFromCode(mapped, true));
      } else {
        // A character the math font lacks has nothing to draw.
        unit = static_cast<char16_t>(m_font->GlyphIdFromCode(mapped, true));
        if (!unit) continue;
        if (!glyphs) glyphs = MakeGlyphStyle(style);
        wanted = glyphs;
        inked.push_back(unit);
      }
      if (!unit) continue;
      // The text object is created with the first unit to draw, so a token without visible
      // characters leaves its group empty.
      if (!text)
        text = static_cast<Content::IRichTextEx*>(children->CreateObject(0, Content::RichObjectText));
      // The units gathered so far belong to the previous style and must be written before the
      // style changes, or characters would be read as glyph indexes.
      if (wanted != pendingStyle) flush();
      pendingStyle = wanted;
      pending.push_back(unit);
    }
    // The pending string is local to this child node, so its rest is written before the next node
    // starts.
    flush();
  }
  if (text) RecordTextExtent(text, inked, MathStyle::EffectiveSize(style));
  box.object = group;
  // The extent is taken before the background is added, so the rectangle is sized by the text
  // alone.
  box.rect = ExtentOf(group);
  if (style.hasBackground) AddBackground(group, box.rect, style);
}

void MathLayout::LayoutTextRun(MathBox& box, IRichCollectionEx* collection, const WString& string,
                               const MathStyle& style) {
  box = MathBox();
  // An empty fence or separator draws nothing and takes no room.
  if (string.empty()) return;
  auto* text = static_cast<Content::IRichTextEx*>(
      collection->CreateObject(collection->GetCount(), Content::RichObjectText));
  text->InsertText(0, string.c_str(), MakePlainStyle(style));
  tq_vector<uint16_t> inked;
  for (char16_t c : string) inked.push_back(m_font->GlyphIdFromCode(c, true));
  RecordTextExtent(text, inked, MathStyle::EffectiveSize(style));
  box.object = text;
  box.rect = ExtentOf(text);
}

// Builds a glyph stretched to the target length, which is given in em. The font supplies a single
// larger variant or a list of parts with offsets; a character it has no construction for is set as
// ordinary text.
void MathLayout::LayoutStretchyGlyph(MathBox& box, IRichCollectionEx* collection, const MathStyle& style,
                                     char16_t character, bool vertical, double target) {
  box = MathBox();
  const double size = MathStyle::EffectiveSize(style);
  // The longest glyph worth building: beyond it the parts would only pile up.
  if (!std::isfinite(target) || target < 0) target = 0;
  // The limit is in points and the target in em, hence the division: at size 10 the target is held
  // to 1000 em.
  target = std::min(target, kMaxStretchSize / size);
  const uint16_t glyph = m_font->GlyphIdFromCode(character, true);
  tq_vector<uint16_t> parts(8);
  tq_vector<double> offsets(8);
  double bounds[4] = {0, 0, 0, 0};
  double italics = 0;
  uint32_t count = glyph ? m_mathFont->GetGlyphConstruction(glyph, vertical, target, 8, parts.data(),
                                                            offsets.data(), bounds, italics)
                         : 0;
  // A count above the eight slots offered asks for more room, so the call is repeated with larger
  // arrays. Both room and count are capped, which keeps the loop over the parts inside the arrays.
  if (count > 8) {
    const uint32_t room = std::min(count, kMaxStretchParts);
    parts.resize(room);
    offsets.resize(room);
    count = std::min(m_mathFont->GetGlyphConstruction(glyph, vertical, target, room, parts.data(),
                                                      offsets.data(), bounds, italics),
                     room);
  }
  auto mirror = [&](IRichObject* object, const tq_rect& rect) {
    if (!style.rightToLeft) return;
    // Flips the object about the vertical middle of the rectangle: x becomes 2 * axis - x. For a
    // rectangle from 2 to 8 the axis is 5, so 2 and 8 change places and the rectangle itself stays
    // the same.
    const double axis = rect.x + rect.width / 2;
    tq_matrix matrix;
    object->GetMatrix(matrix);
    const tq_matrix flip(-1, 0, 0, 1, 2 * axis, 0);
    object->SetMatrix(matrix.Multiplied(flip));
  };
  if (count == 0) {
    auto* text = static_cast<Content::IRichTextEx*>(
        collection->CreateObject(collection->GetCount(), Content::RichObjectText));
    const char16_t string[2] = {character, 0};
    text->InsertText(0, string, MakePlainStyle(style));
    RecordTextExtent(text, tq_vector<uint16_t>{glyph}, size);
    box.object = text;
    box.rect = ExtentOf(text);
    mirror(text, box.rect);
    return;
  }
  // The bounds are left, bottom, width and height in em with y up. A bottom of -0.25 and height 1
  // at size 12 become -3 and 12, and the flip gives y = -(-3 + 12) = -9, so the box runs from -9
  // to 3.
  tq_rect rect(bounds[0] * size, bounds[1] * size, bounds[2] * size, bounds[3] * size);
  rect.y = -(rect.y + rect.height);
  IRichObject* group = AppendGroup(collection);
  IRichCollectionEx* children = ChildrenOf(group);
  Content::ITextStyle* glyphStyle = MakeGlyphStyle(style);
  for (uint32_t i = 0; i < count; ++i) {
    auto* part = static_cast<Content::IRichTextEx*>(
        children->CreateObject(children->GetCount(), Content::RichObjectText));
    const char16_t unit[2] = {static_cast<char16_t>(parts[i]), 0};
    if (!unit[0]) continue;
    part->InsertText(0, unit, glyphStyle);
    // The extent is recorded while the part still has its initial matrix; the offset and the
    // mirroring set afterwards are added by ExtentOf.
    RecordTextExtent(part, tq_vector<uint16_t>{parts[i]}, size);
    const double offset = offsets[i] * size;
    // Offsets grow upward in the font but y grows downward here, so vertical parts take a negative
    // shift.
    part->SetMatrix(vertical ? tq_matrix::MakeTranslate(0, -offset) : tq_matrix::MakeTranslate(offset, 0));
    // Every part is flipped about the middle of the whole assembly, not its own, so the order of
    // horizontal parts is reversed as well.
    mirror(part, rect);
  }
  box.object = group;
  box.rect = rect;
  // Centres a vertical assembly that stands on the baseline on the math axis. With height 24 and
  // the axis at 3, the shift is 12 - 3 = 9, so the box moves from -24..0 to -15..9, whose middle
  // is -3. A single variant keeps the position its font gives it.
  if (count > 1 && vertical) MathBox::Translate(box, 0, rect.height / 2 - m_mathFont->GetAxisHeight() * size);
}

}  // namespace Math
}  // namespace TQ
