/*
 * Implements the properties common to all rich objects as functions over a shared fields struct,
 * to which the class template forwards. Setters for clip, opacity, mask, matrix and mark push an
 * undo record, put the new value in its redo state, write the field and then notify the
 * collection. Blend mode, flags and extended state change without a record. Content and lock state
 * are reached through the collection, so an object without one has no content and counts as
 * unlocked.
 */
#include "engine/content/model/rich_object.h"

#include <cmath>

#include "engine/content/model/mark_info.h"
#include "engine/content/paths/path.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_ext_state.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/content/undo/undo_operations.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace Content {

namespace RichObjectOps {
namespace {

// The record of the object's common properties, pushed before the change; null when the
// content does not record.
ISmartPtr<CUndoObject> RecordObjectUndo(IRichObjectEx& self) {
  return PushUndoRecord<CUndoObject>(self.GetContent(), &self);
}

void CopyMatrix(const tq_matrix& m, double (&v)[6]) { m.GetValues(v); }

// Parent chains are walked in a loop; this bounds the walk should a chain ever close on itself.
constexpr uint32_t kMaxParentChain = 1u << 22;

}  // namespace

void SetClip(IRichObjectEx& self, RichObjectFields& fields, IPath* clip) {
  if (self.GetObject()->GetType() == RichObjectBase) ThrowEngineError(ErrorInvalidUse);
  if (ISmartPtr<CUndoObject> record = RecordObjectUndo(self)) record->GetRedoState().clip = clip;
  fields.clip = clip;
  NotifyModified(fields);
}

void SetOpacity(IRichObjectEx& self, RichObjectFields& fields, double opacity) {
  // Written as a negated range test so that NaN, which fails both comparisons, is rejected as
  // well.
  if (!(opacity >= 0.0 && opacity <= 1.0)) ThrowEngineError(ErrorInvalidParam);
  if (ISmartPtr<CUndoObject> record = RecordObjectUndo(self)) record->GetRedoState().opacity = opacity;
  fields.opacity = opacity;
  NotifyModified(fields);
}

void SetMask(IRichObjectEx& self, RichObjectFields& fields, IRichObject* mask) {
  const int32_t kind = self.GetObject()->GetType();
  if (kind == RichObjectBase) ThrowEngineError(ErrorInvalidUse);
  // Null skips these checks and removes the mask. A raster mask is accepted only on a raster
  // object, so text masked by a raster throws, and a group is never accepted as a mask. All checks
  // come before the record, so a refused mask leaves no undo step.
  if (mask) {
    const int32_t maskKind = mask->GetType();
    const bool allowed = maskKind == RichObjectText || maskKind == RichObjectVector ||
                         maskKind == RichObjectComposite ||
                         (maskKind == RichObjectRaster && kind == RichObjectRaster);
    if (!allowed || mask == self.GetObject()) ThrowEngineError(ErrorInvalidUse);
    // A mask lives in its content's arena: one of another content would outlive nothing.
    IRichObjectEx* maskEx = ToRichObjectEx(mask);
    if (!maskEx || maskEx->GetContent() != self.GetContent()) ThrowEngineError(ErrorInvalidParam);
  }
  if (ISmartPtr<CUndoObject> record = RecordObjectUndo(self)) record->GetRedoState().mask = mask;
  fields.mask = mask;
  NotifyModified(fields);
}

ISmartPtr<IStr> GetBlendMode(RichObjectFields& fields) { return GetExtStateBlendMode(fields.extState); }

void SetBlendMode(IRichObjectEx&, RichObjectFields& fields, const char16_t* name) {
  // Null and empty both mean no blend mode. Without a state there is nothing to reset; with one,
  // "Normal" is written instead of removing the entry. After "Multiply" and then null,
  // GetBlendMode therefore returns "Normal", not null.
  const bool none = !name || !*name;
  if (!fields.extState && none) return;
  if (!fields.extState) {
    IRichContentEx* content = GetContent(fields);
    if (!content) ThrowEngineError(ErrorInvalidUse);
    fields.extState = content->CreateExtState(nullptr);
  }
  fields.extState->SetText("BM", PDF::WideToUtf8(WString(none ? u"Normal" : name)));
  NotifyModified(fields);
}

void SetFlags(IRichObjectEx&, RichObjectFields& fields, uint16_t flags) {
  // Replaces the caller's low 16 bits and keeps the internal half: 0x00100005 with flags 2 becomes
  // 0x00100002.
  fields.flags = (fields.flags & 0xFFFF0000u) | flags;
  NotifyModified(fields);
}

void SetMatrix(IRichObjectEx& self, RichObjectFields& fields, const tq_matrix& matrix) {
  // A locked object ignores the call silently, with neither an error nor an undo record.
  if (IsLocked(fields)) return;
  if (ISmartPtr<CUndoObject> record = RecordObjectUndo(self))
    CopyMatrix(matrix, record->GetRedoState().matrix);
  fields.matrix = matrix;
  NotifyModified(fields);
}

// Starts with the own matrix and appends one parent after another. With an own scale of 2 under a
// parent that moves by (10, 0), the point (1, 0) goes to (2, 0) and then to (12, 0).
void GetTotalMatrix(RichObjectFields& fields, tq_matrix& total) {
  total = fields.matrix;
  IRichCollectionEx* collection = fields.collection;
  for (uint32_t steps = 0; collection && steps < kMaxParentChain; ++steps) {
    IRichObject* parent = collection->GetParent();
    if (!parent) return;
    tq_matrix parentMatrix;
    // A parent of the base kind ends the walk. Its total is taken instead of its own matrix, as
    // that already covers whatever lies above it.
    if (parent->GetType() == RichObjectBase) {
      parent->GetTotalMatrix(parentMatrix);
      total.Multiply(parentMatrix, true);
      return;
    }
    parent->GetMatrix(parentMatrix);
    total.Multiply(parentMatrix, true);
    collection = parent->GetCollection();
  }
}

void Transform(IRichObjectEx& self, RichObjectFields& fields, const tq_matrix& matrix) {
  if (self.GetObject()->GetType() == RichObjectBase) ThrowEngineError(ErrorInvalidUse);
  if (IsLocked(fields)) return;
  tq_matrix total;
  GetTotalMatrix(fields, total);
  tq_matrix inverse;
  if (!total.GetInverse(inverse)) ThrowEngineError(ErrorInvalidUse);
  // With total T = own * parents, the new own matrix is T * matrix * T^-1 * own, so the new total
  // comes out as T * matrix. For an identity own matrix under a parent scale of 2, a page move of
  // 10 becomes an own move of 5, and 2 * (x + 5) = 2x + 10. A total without an inverse cannot be
  // solved this way, hence the throw above.
  tq_matrix result = total.Multiplied(matrix).Multiplied(inverse).Multiplied(fields.matrix);
  // Goes through the object's SetMatrix so that the undo record and the notification are made
  // there.
  self.GetObject()->SetMatrix(result);
}

IMarkInfoEx* SetMarkTagEx(IRichObjectEx& self, RichObjectFields& fields, const char16_t* tag) {
  IRichContentEx* content = GetContent(fields);
  if (tag) {
    if (!content) ThrowEngineError(ErrorInvalidUse);
    if (content->GetFormatFlags() & RichFormatNoMarkedContent) ThrowEngineError(ErrorInvalidUse);
    // Keeps the content referenced until the new mark is recorded and stored.
    ISmartPtr<IRichContentEx> hold(content);
    IMarkInfoEx* info = content->CreateMarkInfo(tag, nullptr);
    if (ISmartPtr<CUndoObject> record = RecordObjectUndo(self)) record->GetRedoState().markInfo = info;
    fields.markInfo = info;
    NotifyModified(fields);
    return info;
  }
  // Removing a mark needs no content. If none is set, nothing is recorded or notified.
  if (fields.markInfo) {
    if (ISmartPtr<CUndoObject> record = RecordObjectUndo(self)) record->GetRedoState().markInfo = nullptr;
    fields.markInfo = nullptr;
    NotifyModified(fields);
  }
  return nullptr;
}

void SetMarkInfo(IRichObjectEx& self, RichObjectFields& fields, IMarkInfoEx* markInfo) {
  if (ISmartPtr<CUndoObject> record = RecordObjectUndo(self)) record->GetRedoState().markInfo = markInfo;
  fields.markInfo = markInfo;
  NotifyModified(fields);
}

void SetExtState(IRichObjectEx&, RichObjectFields& fields, PDF::Content::IPDFExtState* state) {
  fields.extState = state;
  NotifyModified(fields);
}

IRichContentEx* GetContent(RichObjectFields& fields) {
  return fields.collection ? fields.collection->GetContent() : nullptr;
}

bool IsLocked(RichObjectFields& fields) { return fields.collection && fields.collection->IsLocked(); }

void NotifyModified(RichObjectFields& fields) {
  if (fields.collection) fields.collection->NotifyModified();
}

IRichObject* Clone(IRichObjectEx& source, RichObjectFields& fields, IRichCollectionEx* targetCollection,
                   IRichContentEx* targetContent) {
  if (!targetContent) ThrowEngineError(ErrorInvalidParam);
  // Decides how the referenced parts travel: within one content the copy shares the pointers,
  // while another content needs its own copies.
  const bool sameContent = GetContent(fields) == targetContent;
  IRichObject* copy = targetContent->CreateRichObject(source.GetObject()->GetType(), targetCollection);
  if (!copy) ThrowEngineError(ErrorOutOfMemory);
  // The fields are written directly, so filling the copy pushes no undo records.
  RichObjectFields& target = *ToRichObjectEx(copy)->GetCommonFields();
  target.matrix = fields.matrix;
  target.opacity = fields.opacity;
  // The copy of a removed object does not start out as removed.
  target.flags = fields.flags & ~uint32_t{RichFlagRemoved};
  if (sameContent) {
    target.mask = fields.mask;
    target.markInfo = fields.markInfo;
    target.clip = fields.clip;
    target.extState = fields.extState;
    return copy;
  }
  if (fields.mask) {
    // A call with null looks up an earlier copy, and the call below with the new mask registers
    // it. Objects that share a mask in the source thus share a single copy in the target.
    IRichObject* mask = static_cast<IRichObject*>(targetContent->CopyMap(fields.mask, nullptr, false));
    if (!mask) {
      IRichObjectEx* maskEx = ToRichObjectEx(fields.mask);
      if (!maskEx) ThrowEngineError(ErrorInvalidUse);
      // The mask is cloned without a collection because it is referenced by the object, not placed
      // among its siblings.
      mask = maskEx->Clone(nullptr, targetContent);
      targetContent->CopyMap(fields.mask, mask, false);
    }
    target.mask = mask;
  }
  if (fields.markInfo) target.markInfo = fields.markInfo->CopyTo(targetContent);
  if (fields.extState) {
    // Same lookup and registration as for the mask, so shared states stay shared.
    auto* state =
        static_cast<PDF::Content::IPDFExtState*>(targetContent->CopyMap(fields.extState, nullptr, false));
    if (!state) {
      state = targetContent->CreateExtState(fields.extState);
      targetContent->CopyMap(fields.extState, state, false);
    }
    target.extState = state;
  }
  if (fields.clip) target.clip = fields.clip->Clone(targetContent);
  return copy;
}

ISmartPtr<IRefObject> CreateTrunk(IRichObjectEx& self) {
  IRichContentEx* content = self.GetContent();
  if (!content) ThrowEngineError(ErrorInvalidUse);
  // Adopt takes over the new object's initial reference instead of adding another.
  return ISmartPtr<IRefObject>::Adopt(new CRichTrunk(self.GetObject(), content));
}

bool ApplyUndo(IRichObjectEx&, RichObjectFields& fields, bool redo, Viewer::IUndoOperation* operation) {
  // A null operation or a record of another kind fails the cast, and the object stays untouched.
  auto* record = dynamic_cast<CUndoObject*>(operation);
  if (!record) return false;
  const RichObjectUndoState& state = record->GetState(redo);
  // All five properties are restored together, whichever one was edited, so both sides of a record
  // must hold a complete state. Writing the fields directly avoids pushing new records during undo
  // and also works on a locked object.
  fields.clip = state.clip;
  fields.mask = state.mask;
  fields.matrix = tq_matrix(state.matrix);
  fields.markInfo = state.markInfo;
  fields.opacity = state.opacity;
  NotifyModified(fields);
  return true;
}

}  // namespace RichObjectOps
}  // namespace Content
}  // namespace TQ
