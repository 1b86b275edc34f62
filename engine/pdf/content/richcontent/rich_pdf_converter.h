#pragma once
// The working parts of the PDF-to-rich-content conversion, shared by its source files: the
// driver with the state and group stacks, colours and brushes, paths, painting and images, and
// text. Only the conversion's own files include this header.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/richcontent/rich_pdf_state.h"

namespace TQ {
namespace Content {
class IRichObjectEx;
}
namespace PDF {

class IDictionary;
class ICSTransformer;
struct COperandText;
struct COperandDict;
namespace Content {
class IOperator;
}

namespace RichConversion {

// What a marked-content sequence opened, so that its EMC ends the same thing.
struct MarkEntry {
  enum Kind : uint8_t { Group, Transform };
  Kind kind = Group;
  // A transform block: the group state it set and what that state held before.
  CRichState* state = nullptr;
  tq_matrix transformData;
  double opacity = 1.0;
  uint32_t flags = 0;
};

class CConverter {
 public:
  explicit CConverter(RichPDFStateData& context) : c(context) {}

  void Run();

  RichPDFStateData& c;
  std::vector<MarkEntry> marks;
  // A W or W* waiting for the painting operator that ends its path: 1 nonzero, 2 even-odd.
  int32_t pendingClip = 0;
  // Groups nested deeper than the limit: the conversion ends.
  bool tooDeep = false;
  // The id the next group state takes.
  uint64_t nextGroupId = 1;
  // `ctm`, drawn under `graphics`, in the space of `group`.
  tq_matrix InGroupSpace(const tq_matrix& ctm, const CRichState& group, const CRichPDFState& graphics) const;
  [[noreturn]] void TooDeep();
  // The default grey, RGB and CMYK spaces of the resources, as first asked for.
  ISmartPtr<ICSTransformer> defaultSpaces[3];

  CRichPDFState& State() { return *c.states.back(); }
  CRichState& Top() { return *c.groups.back(); }

  // --- driver, states and groups ---
  void Dispatch(Content::IOperator* op);
  ::TQ::Content::IRichObject* CreateRichObject(CRichState& group, int32_t kind, CRichPDFState& graphics);
  ::TQ::Content::IRichCollectionEx* GetGroupCollection(CRichState& state, bool create);
  CRichState& PushGroupState(::TQ::Content::IPath* clip, ::TQ::Content::IRichObject* mask);
  void CloseGroupState(CRichState& state);
  void PopGroupState();
  void EndTextObject();
  // Q; `final` pops the base state too (the end of the content).
  void PopGraphicsState(bool final);
  void EndMarkedGroup();
  void BeginMarked(std::string_view tag, const COperandText* propertyName, const COperandDict* properties,
                   bool sequence);
  void EndMarked();
  void ExtGState(std::string_view name);
  void SoftMask(IObject* entry);
  // Ends a path: paints it when `paintId` is a painting operator, then starts a waiting clip.
  void EndPath(int32_t paintId);
  ::TQ::Content::IMarkInfoEx* MakeMarkInfo(std::string_view tag, const COperandText* propertyName,
                                           const COperandDict* properties);
  IObject* Resource(int32_t kind, const COperandText& name);

  // --- colours, brushes, patterns and shadings ---
  void ColorOperator(Content::IOperator* op);
  ::TQ::Content::IBrush* BrushForRecord(PDFStateRecord& record, bool stroke);
  ::TQ::Content::IBrush* FillBrush();
  ::TQ::Content::IBrush* StrokeBrush();
  ::TQ::Content::IBrush* SolidBrush(PDFStateRecord& record);
  ::TQ::Content::IBrush* TilingBrush(IDictionary* pattern, ::TQ::Content::IBrush* tint);
  ::TQ::Content::IBrush* ShadingBrush(IDictionary* shading, PDFStateRecord& record, IObject* source);
  ::TQ::Content::IPen* PenForState();
  void ShadingFill(const COperandText& name);
  // A brush of its own for an object that changes its opacity.
  ::TQ::Content::IBrush* CopyBrush(::TQ::Content::IBrush* brush);
  void DropFill();
  void DropStroke();
  void DropPen();

  // --- paths, painting and images ---
  void PathOperator(Content::IOperator* op);
  void Paint(int32_t id, ::TQ::Content::IPath* path);
  void XObject(const COperandText& name);
  void InlineImage(Content::IOperator* op);
  // Object opacity for images and forms from the fill alpha.
  void PlacedOpacity(::TQ::Content::IRichObject* object);

  // --- text ---
  void TextOperator(Content::IOperator* op);
  ::TQ::Content::ITextStyle* TextStyleForState();
  void BeforeShow();
  void ShowText(std::string_view bytes, double adjustment);
};

// The inverse, or the identity for a singular or non-finite matrix, so that no NaN or infinite
// value enters the model.
tq_matrix SafeInverse(const tq_matrix& matrix);
using ::TQ::IsFinite;
bool NearlyEqual(const tq_matrix& a, const tq_matrix& b, double tolerance = 0.001);
::TQ::Content::IRichObjectEx& Ex(::TQ::Content::IRichObject* object);
// A copy of a path's figures in the same content, with its fill rule.
::TQ::Content::IPath* CopyPath(::TQ::Content::IRichContentEx* target, ::TQ::Content::IPath* path);
void LogLine6(const char* text);

}  // namespace RichConversion
}  // namespace PDF
}  // namespace TQ
