#pragma once
// The MathML typesetter: lays a parsed formula out as rich content (groups of text runs, math
// font glyphs and filled rectangles) with the constants and stretched glyphs of the font's MATH
// table. The caller turns the group into PDF.

#include <cstdint>

#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/vector/mathml/math_style.h"

namespace TQ {
class IMathFont;
namespace XML {
class Node;
}
namespace Content {
class IRichObject;
class IRichCollectionEx;
class IRichContentEx;
class IRichFontStream;
class ITextStyle;
}  // namespace Content
namespace Math {

// Elements nest no deeper than this; a deeper formula is refused as malformed.
inline constexpr uint32_t kMaxLayoutDepth = 256;
// A stretched glyph is built of at most this many parts and is never longer than this (points).
inline constexpr uint32_t kMaxStretchParts = 1024;
inline constexpr double kMaxStretchSize = 1e4;
// Spans beyond these are clamped (the largest a table can meaningfully have).
inline constexpr uint32_t kMaxRowSpan = 1000;
inline constexpr uint32_t kMaxColumnSpan = 65534;

// What every element layout returns: its object (none for an empty box) and the rectangle it
// covers in the coordinates of the collection that holds it; y grows downward and the baseline
// is y = 0.
struct MathBox {
  Content::IRichObject* object = nullptr;
  tq_rect rect{0, 0, 0, 0};

  static void Translate(MathBox& box, double dx, double dy);
  static tq_rect Union(const tq_rect& a, const tq_rect& b);
};

class MathLayout {
 public:
  // The family whose MATH table typesets formulas.
  static constexpr const char16_t* kMathFamily = u"Cambria Math";

  MathLayout();
  ~MathLayout();
  MathLayout(const MathLayout&) = delete;
  MathLayout& operator=(const MathLayout&) = delete;

  void Init(const XML::Node* root);
  // The target group, or none when no math font is at hand or the root is no math element.
  // `font` replaces the installed math font when given.
  Content::IRichObject* Layout(Content::IRichObject* target, Content::ITextStyle* textStyle, IFontFile* font,
                               double resolution);
  void Clear();
  // The rectangle of the last layout (the formula's box around its baseline).
  const tq_rect& GetLayoutRect() const { return m_layoutRect; }

  void LayoutElement(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                     const MathStyle& style);
  void LayoutRow(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                 const MathStyle& style, Content::IRichObject* target);
  void LayoutAsRow(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                   const MathStyle& style);
  void AddBackground(Content::IRichObject* group, const tq_rect& rect, const MathStyle& style);

  // Tokens and stretched glyphs.
  void LayoutToken(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                   const MathStyle& style);
  void LayoutTextRun(MathBox& box, Content::IRichCollectionEx* collection, const WString& text,
                     const MathStyle& style);
  void LayoutStretchyGlyph(MathBox& box, Content::IRichCollectionEx* collection, const MathStyle& style,
                           char16_t character, bool vertical, double target);

  // Fractions, radicals, scripts and fences.
  void LayoutFraction(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                      const MathStyle& style);
  void LayoutSqrt(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                  const MathStyle& style);
  void LayoutRoot(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                  const MathStyle& style);
  void LayoutSub(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                 const MathStyle& style);
  void LayoutSup(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                 const MathStyle& style);
  void LayoutSubSup(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                    const MathStyle& style);
  void LayoutUnder(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                   const MathStyle& style);
  void LayoutOver(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                  const MathStyle& style);
  void LayoutUnderOver(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                       const MathStyle& style);
  void LayoutFenced(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                    const MathStyle& style);

  // Tables.
  void LayoutTable(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                   const MathStyle& style);

 private:
  struct CellRecord;
  struct RowRecord;

  void LayoutTableRow(Content::IRichCollectionEx* collection, const XML::Node* row, const MathStyle& style,
                      int32_t rowAlign, const tq_vector<int32_t>& columnAligns, RowRecord& record);
  void LayoutCell(CellRecord& cell, Content::IRichCollectionEx* collection, const XML::Node* element,
                  const MathStyle& style, int32_t rowAlign, int32_t columnAlign);
  void LayoutScripts(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                     const MathStyle& style, bool sub, bool sup);
  void LayoutLimits(MathBox& box, Content::IRichCollectionEx* collection, const XML::Node* element,
                    const MathStyle& style, bool under, bool over);
  // The radical sign, its overbar and the base placed under it; the sign's rectangle before the
  // extra ascender is returned in `sign`.
  void PlaceRadical(Content::IRichCollectionEx* children, MathBox& base, const MathStyle& style,
                    MathBox& sign, MathBox& bar);
  // A new group appended to the collection.
  Content::IRichObject* AppendGroup(Content::IRichCollectionEx* collection);
  // A filled rectangle appended to (or, at index 0, put behind) the collection's objects.
  Content::IRichObject* AddRectangle(Content::IRichCollectionEx* collection, uint32_t index,
                                     const tq_rect& rect, const ColorRecord* fill);
  Content::ITextStyle* MakePlainStyle(const MathStyle& style);
  // Records what a text object made here covers: its advance from the layout of its runs, its
  // height from the ink of its glyphs (given as glyph indexes), so that boxes follow the glyphs.
  void RecordTextExtent(Content::IRichObject* text, const tq_vector<uint16_t>& glyphs, double size);
  // The ink box of a glyph in em, y up; zeros for a glyph without outline.
  const tq_rect& GlyphInk(uint16_t glyph);

 public:
  // What the object covers in the coordinates of the collection that holds it.
  tq_rect ExtentOf(Content::IRichObject* object);

 private:
  Content::ITextStyle* MakeGlyphStyle(const MathStyle& style);

  const XML::Node* m_root = nullptr;
  ISmartPtr<IFontFile> m_font;
  IMathFont* m_mathFont = nullptr;
  ISmartPtr<Content::IRichFontStream> m_fontStream;
  Content::IRichContentEx* m_content = nullptr;
  Content::ITextStyle* m_textStyle = nullptr;
  uint32_t m_depth = 0;
  tq_map<uint16_t, tq_rect> m_ink;
  tq_map<const Content::IRichObject*, tq_rect> m_textExtents;
  tq_rect m_layoutRect{0, 0, 0, 0};
};

}  // namespace Math
}  // namespace TQ
