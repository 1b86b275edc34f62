/*
 * Places one whole content inside another while keeping a content from ending up, at some depth,
 * inside itself. SetData, SetContent and Clone ask ContentPlaces before they store or share a rich
 * content. What is placed may start as a PDF form; GetPlacedContent swaps it for its rich content,
 * and until then PeekContent answers null, so bounds and trunk calls fail with ErrorInvalidUse.
 * The placed object, the value and the path form one state, which SetContent resets together and
 * ApplyUndo restores together.
 */
#include "engine/content/model/rich_composite.h"

#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/undo/undo_operations.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"

namespace TQ {
namespace Content {
namespace {

constexpr int32_t kPDFFormType = 13;

// The content a placed object stands for when it is one already.
IRichContentEx* AsContent(IRefObject* placed) {
  // The type code decides, so a form that has not been converted yet counts as no content here.
  return placed && placed->GetType() == kRichContentType ? static_cast<IRichContentEx*>(placed) : nullptr;
}

}  // namespace

// With A placing B and B placing C, ContentPlaces(A, C) takes A, then B, then C from the list and
// answers true. Reading a root collection may make its provider load it, so this check can be slow
// and can throw.
bool ContentPlaces(IRichContentEx* from, IRichContentEx* target) {
  if (!from || !target) return false;
  // A work list of contents, each looked into once, and of the collections in them: nesting of
  // any depth is walked without recursion.
  tq_set<IRichContentEx*> seen{from};
  tq_vector<IRichContentEx*> contents{from};
  while (!contents.empty()) {
    IRichContentEx* content = contents.back();
    contents.pop_back();
    if (content == target) return true;
    tq_vector<IRichCollectionEx*> collections{content->GetRootCollection()};
    while (!collections.empty()) {
      IRichCollectionEx* collection = collections.back();
      collections.pop_back();
      for (uint32_t i = 0, n = collection->GetCount(); i < n; ++i) {
        IRichObject* object = collection->GetAt(i);
        if (IRichCollectionEx* children = GetChildCollection(object)) {
          collections.push_back(children);
        } else if (IRichContentEx* placed = GetPlacedContent(object)) {
          // Contents are marked when queued, not when taken out, so one placed ten times is still
          // queued once.
          if (seen.insert(placed).second) contents.push_back(placed);
        } else if (object->GetType() == RichObjectVector) {
          // The cells of pattern brushes are shown by the vectors they paint.
          auto* vector = static_cast<IRichVectorEx*>(object);
          for (IBrush* brush : {vector->GetFillBrush(), vector->GetStrokeBrush()}) {
            IBrushEx* ex = GetBrushEx(brush);
            IRichContentEx* cell = ex ? ex->GetState().pattern.Get() : nullptr;
            if (cell && seen.insert(cell).second) contents.push_back(cell);
          }
        }
      }
    }
  }
  return false;
}

void CRichComposite::SetData(IRefObject* data) {
  if (IRichContentEx* content = AsContent(data)) {
    // A composite outside a content passes this test, because ContentPlaces answers false for a
    // null target.
    if (ContentPlaces(content, GetContent())) ThrowEngineError(ErrorInvalidParam);
  }
  m_placed.Assign(data);
}

IRichContentEx* CRichComposite::PeekContent() { return AsContent(m_placed.Get()); }

// The conversion happens once: afterwards m_placed holds a rich content and the type test fails.
// If it does not succeed, the form stays in place and the next call tries again.
ISmartPtr<IRichContentEx> CRichComposite::GetPlacedContent() {
  IRichContentEx* owner = GetContent();
  if (m_placed && m_placed->GetType() == kPDFFormType) {
    auto* form = dynamic_cast<PDF::ICompositeImage*>(m_placed.Get());
    IRichContentEx* content = form && owner ? dynamic_cast<IRichContentEx*>(form->GetRichContent(
                                                  static_cast<int32_t>(owner->GetFormatFlags())))
                                            : nullptr;
    if (!content) return nullptr;
    // Assigning drops the form that handed out this plain pointer; the hold keeps the content
    // counted across the switch.
    ISmartPtr<IRichContentEx> hold(content);
    m_placed.Assign(content);
  }
  IRichContentEx* content = PeekContent();
  if (!content) return nullptr;
  // Repeated on each call, so the placed content follows the owner's present deferred flag and
  // undo stack.
  if (owner) {
    content->SetDeferred(owner->IsDeferred());
    content->SetUndoStack(owner->GetUndoStack(true));
  }
  return ISmartPtr<IRichContentEx>(content);
}

// Starts from the content's provider, since after conversion m_placed no longer holds the form
// itself.
ISmartPtr<IRefObject> CRichComposite::GetSourceForm() {
  IRichContentEx* content = PeekContent();
  IRichContentProvider* provider = content ? content->GetProvider() : nullptr;
  auto* form = provider ? dynamic_cast<PDF::ICompositeImage*>(provider) : nullptr;
  // A form's provider is part of the form, which it gives as its backing object.
  if (!form && provider && provider->GetType() == ProviderPDF)
    form = dynamic_cast<PDF::ICompositeImage*>(provider->GetBackingObject());
  return ISmartPtr<IRefObject>(form);
}

void CRichComposite::GetBounds(const tq_matrix& matrix, tq_rect& bounds) {
  IRichContentEx* content = PeekContent();
  if (!content) ThrowEngineError(ErrorInvalidUse);
  // The answer is ignored on purpose of the box: even when it is false, the box has been filled
  // from the items.
  content->GetPageBox(bounds);
  tq_matrix placement;
  content->GetProviderMatrix(placement);
  placement.Multiply(matrix, true);
  placement.TransformRect(bounds);
}

// Undoes the placed page's own matrix, then applies the provider's placement and this object's
// total matrix. If the page scales by 2 and the others are identity, the result scales by 0.5.
// Without a content the plain total matrix is returned.
void CRichComposite::GetContentMatrix(tq_matrix& matrix) {
  GetTotalMatrix(matrix);
  IRichContentEx* content = PeekContent();
  if (!content) return;
  tq_matrix page;
  content->GetMatrix(page);
  tq_matrix placement;
  content->GetProviderMatrix(placement);
  tq_matrix pageInverse;
  if (!page.GetInverse(pageInverse)) ThrowEngineError(ErrorInvalidFormat);
  matrix = pageInverse.Multiplied(placement).Multiplied(matrix);
}

void CRichComposite::ExtendTrunk(IRefObject* trunk) {
  auto* chain = dynamic_cast<CRichTrunk*>(trunk);
  if (!chain) ThrowEngineError(ErrorInvalidParam);
  if (!PeekContent()) ThrowEngineError(ErrorInvalidUse);
  chain->Extend(this);
}

// An unconverted form is passed over; it gets the owner's flag later, in GetPlacedContent.
void CRichComposite::SetPlacedDeferred(bool deferred) {
  if (IRichContentEx* content = PeekContent()) content->SetDeferred(deferred);
}

void CRichComposite::SetPlacementValue(int32_t value) {
  m_value = value;
  NotifyModified();
}

// The path is kept as a plain pointer, neither copied nor counted, so it must live as long as the
// composite uses it.
void CRichComposite::SetPlacementPath(IPath* path) {
  m_path = path;
  NotifyModified();
}

void CRichComposite::SetContent(IRichContentEx* content) {
  IRichContentEx* owner = GetContent();
  if (!owner || !content) ThrowEngineError(ErrorInvalidParam);
  IRichContentProvider* ownerProvider = owner->GetProvider();
  IRichContentProvider* provider = content->GetProvider();
  if (!ownerProvider || !provider || !provider->Accepts(ownerProvider)) ThrowEngineError(ErrorInvalidUse);
  // A content placing, at any depth, the content it is placed in would never end drawing.
  if (ContentPlaces(content, owner)) ThrowEngineError(ErrorInvalidParam);

  // Pushed while the fields still hold the old placement; the redo state is filled in further
  // down. The record is null when nothing is being recorded.
  ISmartPtr<CUndoComposite> record = PushUndoRecord<CUndoComposite>(owner, this);
  m_placed.Assign(content);

  tq_rect box{};
  // Needs m_placed to be set already, because GetBounds measures the placed content.
  GetBounds(tq_matrix(), box);
  const int32_t current = ownerProvider->GetType();
  const int32_t placed = provider->GetType();
  bool flip = false, shift = false;
  // A PDF content in a PDF content is mirrored and moved to the origin, a generated one in a
  // generated one is only moved, and pairs not listed keep the matrix they have.
  if ((current == ProviderPDF && placed == ProviderPDF) ||
      (current == ProviderGenerated && placed == ProviderGeneratedForm) ||
      (current == ProviderGeneratedForm && placed == ProviderGeneratedForm)) {
    flip = shift = true;
  } else if ((current == ProviderGenerated || current == ProviderGeneratedForm) &&
             placed == ProviderGenerated) {
    shift = true;
  }
  if (shift) {
    tq_matrix m;
    if (flip) {
      // Mirrors about the middle of the box: with y 10 and height 20, cy is 20 and y becomes 40 -
      // y, so 10 and 30 change places. The shift by -10 then brings the box to 0..20.
      const double cy = box.y + box.height / 2;
      m = tq_matrix(1, 0, 0, -1, 0, 2 * cy);
    }
    m.Multiply(tq_matrix::MakeTranslate(-box.x, -box.y), true);
    // The parent's total matrix, so that this object's total becomes m.
    tq_matrix parent;
    if (IRichCollectionEx* collection = GetCollection(); collection && collection->GetParent())
      collection->GetParent()->GetTotalMatrix(parent);
    tq_matrix parentInverse;
    // A parent matrix without an inverse leaves this object's matrix as it was.
    if (parent.GetInverse(parentInverse)) SetMatrix(m.Multiplied(parentInverse));
  }
  m_value = 0;
  m_path = nullptr;
  if (record) {
    record->GetRedoState().placed.Assign(content);
    record->GetRedoState().value = 0;
    record->GetRedoState().path = nullptr;
  }
  content->SetUndoStack(owner->GetUndoStack(true));
  content->SetDeferred(owner->IsDeferred());
  NotifyModified();
}

IRichObject* CRichComposite::Clone(IRichCollectionEx* targetCollection, IRichContentEx* targetContent) {
  if (IRichContentEx* placed = PeekContent()) {
    // Copying a composite that places B into B itself would make B contain itself. The test comes
    // first, so a refusal leaves no copy behind.
    if (ContentPlaces(placed, targetContent)) ThrowEngineError(ErrorInvalidParam);
  }
  IRichObject* copy = RichObjectOps::Clone(*this, m_fields, targetCollection, targetContent);
  auto* composite = static_cast<CRichComposite*>(copy);
  composite->m_placed = m_placed;
  composite->m_value = m_value;
  composite->m_softMask = m_softMask;
  // Paths are made in their content's arena, so a copy for another content needs its own path, or
  // it would point into freed memory once the source content is gone.
  if (m_path) composite->m_path = GetContent() == targetContent ? m_path : m_path->Clone(targetContent);
  return copy;
}

bool CRichComposite::ApplyUndo(bool redo, Viewer::IUndoOperation* operation) {
  // The common fields get the first try; false at the end means the operation is of a kind this
  // object does not know.
  if (RichObjectOps::ApplyUndo(*this, m_fields, redo, operation)) return true;
  auto* record = dynamic_cast<CUndoComposite*>(operation);
  if (!record) return false;
  const CUndoComposite::State& state = record->GetState(redo);
  m_placed = state.placed;
  m_value = state.value;
  m_path = state.path;
  NotifyModified();
  return true;
}

}  // namespace Content
}  // namespace TQ
