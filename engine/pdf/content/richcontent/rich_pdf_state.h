#pragma once
// The conversion of PDF content (the operator list of a page, form or pattern) into an editable
// rich content: painted paths become vector objects, images rasters, forms composites, text text
// objects, and clips, soft masks, marked content and the transform data the rich-content writer
// leaves ("tqrc" blocks) become groups with their clip, mask, mark and matrix.
//
// A caller runs one conversion per context:
//
//   RichPDFStateData context;
//   InitRichPDFState(context, contentStream, resources);
//   CRichPDFState::Convert(context, target);
//   DestroyRichPDFStateData(context);
//
// What the conversion leaves on the model for the writer and the drawers:
// - Brushes made from a PDF pattern keep that pattern as their source (`BrushState::source`);
//   shading brushes keep the shading dictionary they paint (`BrushState::shading`); a brush made
//   by `sh` has no source. Function-based and mesh shadings (types 1 and 4 to 7), which colour
//   stops cannot hold, become a linear brush (kind 2) without colour stops that keeps its shading
//   (and, from a pattern, the pattern as its source): writers write that object again and drawers
//   paint the shading itself. A gradient's Extend entry is `BrushState::extend` (1 before the
//   start, 2 beyond the end).
// - Solid brushes of a colour space resource carry a `COriginalColor` with the operands and the
//   colour space and pattern objects (`COriginalColor::GetColorSpaceObject`, `GetPatternObject`);
//   a colour of more than six components has none, its brush holds the RGB equivalent.
// - Rasters and composites keep their image or form XObject through `IDataEx`; an image's mask
//   image is a raster (not inserted) given as the raster's mask; a stencil mask paints with its
//   mask brush. An inline image becomes a bitmap with its Decode array applied: 8-bit grey, BGRA,
//   or for an image mask 8-bit coverage (255 where it paints).
// - A soft mask is a composite (not inserted) over the mask's group form that keeps the SMask
//   dictionary (`IRichCompositeEx::GetSoftMaskDictionary`), given as the mask of the group of
//   what it masks.
// - Text runs hold the shown bytes in the font's encoding, with the PDF font as the style's font
//   data; a clipping text object (render modes 4 to 7) is the mask of the group that follows.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/pdf/content/richcontent/pdf_state.h"

namespace TQ {
namespace Content {
class IRichContentEx;
class IRichCollectionEx;
class IRichObject;
class IRichTextEx;
class IPath;
class IFigure;
class IPen;
class IBrush;
class IDashStyle;
class ITextStyle;
class IMarkInfoEx;
class ISubText;
}  // namespace Content
namespace PDF {

// Matrices equal up to the digits the rich-content writer keeps of a number: what it writes
// reads back as the same matrix.
bool SameWrittenMatrix(const tq_matrix& a, const tq_matrix& b);

// A space whose inverse does not give back what is drawn in it to those digits: one without an
// inverse, one nearly so, or one shifted far beyond any page. What is drawn in a group begun in
// such a space is placed by the `cm` operators since the group began, not through the inverse.
bool ImpreciseSpace(const tq_matrix& m);

class IObject;
class IResources;
class CRichState;
namespace Content {
class IContentStream;
class IOperator;
class IPDFExtState;
}  // namespace Content

// Objects (forms, patterns, soft-mask groups, Type 3 glyph procedures) being converted, written
// or drawn on this thread, and how deep those walks nest. Every conversion, writer and drawer
// that follows one object into another enters it here first: an object already in use, or a walk
// deeper than kMaxRichNesting, is not followed again, so that a cycle is handled once.
class CRichInUse {
 public:
  // False when `object` is in use already or the nesting is at its limit.
  static bool Enter(const void* object);
  static void Leave(const void* object);
  static bool IsInUse(const void* object);
  static uint32_t Depth();
};

// Enters an object for the life of the scope; `entered` says whether it may be followed.
class CRichInUseScope {
 public:
  explicit CRichInUseScope(const void* object) : m_object(object), entered(CRichInUse::Enter(object)) {}
  ~CRichInUseScope() {
    if (entered) CRichInUse::Leave(m_object);
  }
  CRichInUseScope(const CRichInUseScope&) = delete;
  CRichInUseScope& operator=(const CRichInUseScope&) = delete;

 private:
  const void* m_object;

 public:
  const bool entered;
};

// Groups nest at most this deep in one conversion; deeper content fails the conversion with
// ErrorInvalidFormat.
constexpr uint32_t kMaxRichGroupDepth = 1024;

// Status bits of a conversion: what the content held that the rich content does not carry.
enum RichConversionStatus : uint32_t {
  // Text that could not be converted (a damaged font or string) was left out.
  RichStatusTextSkipped = 0x01,
  // A shading or pattern could not be read and painted nothing.
  RichStatusPaintSkipped = 0x02,
  // An image or form could not be placed.
  RichStatusObjectSkipped = 0x04,
};

// A graphics state of the conversion with the rich resources built from it, each dropped when a
// value it was built from changes and rebuilt on demand. The copy made for q shares them.
class CRichPDFState final : public CPDFState {
 public:
  CRichPDFState() = default;
  explicit CRichPDFState(const CRichPDFState& other);

  // Converts the context's operators into `target`. Raises ErrorInvalidFormat for content whose
  // groups nest deeper than kMaxRichGroupDepth; what was converted before stays in the target.
  static void Convert(struct RichPDFStateData& context, ::TQ::Content::IRichContentEx* target);

  // Borrowed from the target content, which owns them.
  ::TQ::Content::IPen* pen = nullptr;
  ::TQ::Content::IBrush* fillBrush = nullptr;
  ::TQ::Content::IBrush* strokeBrush = nullptr;
  ::TQ::Content::IDashStyle* dashStyle = nullptr;
  ::TQ::Content::IRichObject* softMask = nullptr;
  ::TQ::Content::IBrush* fillTint = nullptr;
  ::TQ::Content::IBrush* strokeTint = nullptr;
  ::TQ::Content::ITextStyle* textStyle = nullptr;
  // Blend mode and overprint of ExtGState entries, given to each object made under this state;
  // a graphics-state value, so that Q ends it.
  Content::IPDFExtState* extState = nullptr;
  // A group begun under a singular CTM has a space the CTM cannot be divided by, and one begun in
  // an imprecise space (ImpreciseSpace) one that division would not give back: what the `cm`
  // operators since it began made of the space is kept here, by the group's id, for as many of
  // the innermost such groups as kMaxSingularSpaces.
  static constexpr size_t kMaxSingularSpaces = 8;
  std::vector<std::pair<uint64_t, tq_matrix>> singularSpaces;
  // The matrix concatenated since the group of `id` began; null when that is not known.
  const tq_matrix* SingularSpace(uint64_t id) const;
  // Every space kept takes `cm` too.
  void ConcatSingularSpaces(const tq_matrix& cm);

 private:
  ~CRichPDFState() override = default;
};

// A pending group: where objects go while a clip, soft mask, marked-content sequence or
// transform block is in force. Its group object is made when the first object arrives.
class CRichState final : public CRefCounter<IRefObject> {
 public:
  enum Flags : uint32_t {
    TransformPresent = 1,
    OpacityPresent = 2,
    ParentTransformApplied = 4,
    OpacityInherited = 8,
  };

  // The CTM of its graphics state when it was made.
  tq_matrix matrix;
  ::TQ::Content::IRichCollectionEx* collection = nullptr;
  // The group object whose children `collection` is; null for the root.
  ::TQ::Content::IRichObject* group = nullptr;
  ISmartPtr<CRichState> parent;
  ISmartPtr<CRichPDFState> pdfState;
  ::TQ::Content::IPath* clip = nullptr;
  ::TQ::Content::IRichObject* mask = nullptr;
  bool hasGroupChild = false;
  ::TQ::Content::IMarkInfoEx* markInfo = nullptr;
  Content::IPDFExtState* extState = nullptr;
  double opacity = 1.0;
  tq_matrix transformData;
  tq_matrix inverseTransform;
  uint32_t flags = 0;
  // Nesting below the root.
  uint32_t depth = 0;
  // Names the group for the spaces of CRichPDFState::singularSpaces; a group that goes on after
  // a marked sequence keeps the id.
  uint64_t id = 0;
  // Under a parent whose matrix is singular, the matrix concatenated since the parent began
  // (`hasSpaceInParent`): the group's matrix in the parent's space.
  tq_matrix spaceInParent;
  bool hasSpaceInParent = false;

 private:
  ~CRichState() override = default;
};

// The conversion context: a plain record on the caller's stack.
struct RichPDFStateData {
  std::vector<ISmartPtr<CRichPDFState>> states;
  std::vector<ISmartPtr<CRichState>> groups;
  // The content's operators (owned by the content stream, which outlives the conversion).
  const tq_array<Content::IOperator*>* operators = nullptr;
  IResources* resources = nullptr;
  ::TQ::Content::IRichContentEx* target = nullptr;
  ::TQ::Content::IFigure* figure = nullptr;
  ::TQ::Content::IPath* path = nullptr;
  ::TQ::Content::IRichObject* textObject = nullptr;
  // The run the last string went into.
  ::TQ::Content::ISubText* textRun = nullptr;
  // The brush made from each pattern or shading object.
  tq_map<const IObject*, ::TQ::Content::IBrush*> brushCache;
  tq_point currentPoint{0, 0};
  tq_matrix lastTextMatrix;
  uint32_t openMarkedGroups = 0;
  ::TQ::Content::IMarkInfoEx* textMarkInfo = nullptr;
  // RichConversionStatus bits.
  uint32_t status = 0;
  // Inside BT ... ET.
  bool inText = false;
};

// Empty stacks and map, the operators of `contentStream` and `resources` as given.
void InitRichPDFState(RichPDFStateData& context, Content::IContentStream* contentStream,
                      IResources* resources);
// Frees the map and both stacks.
void DestroyRichPDFStateData(RichPDFStateData& context);

}  // namespace PDF
}  // namespace TQ
