/*
 * Edits an ordered list of objects, the children of a group or of a content's root, and reads text
 * and bounds from it. An edit made by the user of the list checks its arguments, pushes an undo
 * record, changes the array through two low-level helpers and finally marks the content as
 * modified. Objects taken out are not deleted here: undo records refer to them, and replaying a
 * record puts them back at the stored index. The index in a record fits only the list as it stood
 * at that moment, so records must be replayed strictly in order. The clipboard class at the end
 * forwards to the root collection of an attached content.
 */
#include "engine/content/model/rich_collection.h"

#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/text/text_layout.h"
#include "engine/content/undo/undo_operations.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/regions/region.h"

namespace TQ {
namespace Content {
namespace {

// Parent chains are walked in a loop; this bounds the walk should a chain ever close on itself.
constexpr uint32_t kMaxParentChain = 1u << 22;

// Turns a failed conversion into ErrorInvalidParam, so that callers can use the result unchecked.
IRichObjectEx* CheckedEx(IRichObject* object) {
  IRichObjectEx* ex = ToRichObjectEx(object);
  if (!ex) ThrowEngineError(ErrorInvalidParam);
  return ex;
}

}  // namespace

// Only groups answer kind RichObjectGroup and only composites RichObjectComposite, so the kind
// says which interface the object is.
IRichCollectionEx* GetChildCollection(IRichObject* object) {
  if (!object || object->GetType() != RichObjectGroup) return nullptr;
  return static_cast<IRichGroupEx*>(object)->GetChildren();
}

IRichContentEx* GetPlacedContent(IRichObject* object) {
  if (!object || object->GetType() != RichObjectComposite) return nullptr;
  return static_cast<IRichCompositeEx*>(object)->PeekContent();
}

// Marks the object and everything in groups below it, using a work list so that deep nesting
// cannot exhaust the call stack. Placed contents are not entered, since only groups answer
// GetChildCollection.
void SetRemovedMark(IRichObject* object, bool removed) {
  tq_vector<IRichObject*> pending{object};
  while (!pending.empty()) {
    IRichObject* next = pending.back();
    pending.pop_back();
    if (IRichObjectEx* ex = ToRichObjectEx(next))
      ex->ChangeInternalFlags(removed ? RichFlagRemoved : 0, removed ? 0 : RichFlagRemoved);
    if (IRichCollectionEx* children = GetChildCollection(next)) {
      for (uint32_t i = 0, n = children->GetCount(); i < n; ++i) pending.push_back(children->GetAt(i));
    }
  }
}

CRichCollection::CRichCollection(IRichObject* parent, IRichContentEx* content)
    : m_parent(parent), m_content(content) {}

ISmartPtr<IRichContentEx> CRichCollection::GetContentRef() { return ISmartPtr<IRichContentEx>(GetContent()); }

IRichObject* CRichCollection::GetGroup() {
  return m_parent && m_parent->GetType() == RichObjectGroup ? m_parent : nullptr;
}

IRichObject* CRichCollection::GetAt(uint32_t index) {
  if (index >= m_items.Count()) ThrowEngineError(ErrorOutOfRange);
  return m_items[index];
}

// Compares addresses in a linear search, so a copy of an object is not found.
uint32_t CRichCollection::IndexOf(IRichObject* object) {
  for (uint32_t i = 0; i < m_items.Count(); ++i)
    if (m_items[i] == object) return i;
  return kRichNotFound;
}

IRichContentEx* CRichCollection::GetContent() { return m_content; }

// Changes only the array; undo record, owner, removed mark and modification notice are the
// caller's task.
void CRichCollection::InsertItem(uint32_t index, IRichObject* object) {
  const uint32_t count = m_items.Count();
  if (index > count) ThrowEngineError(ErrorOutOfRange);
  // Appending makes room for one more and may move the array, so the data pointer is taken
  // afterwards. Inserting X at 1 into A, B, C shifts C, then B, and gives A, X, B, C.
  m_items.Append(object);
  IRichObject** data = m_items.Data();
  for (uint32_t i = count; i > index; --i) data[i] = data[i - 1];
  data[index] = object;
}

// The counterpart of InsertItem: closes the gap and returns the object, which keeps its owner and
// flags.
IRichObject* CRichCollection::TakeItem(uint32_t index) {
  const uint32_t count = m_items.Count();
  if (index >= count) ThrowEngineError(ErrorOutOfRange);
  IRichObject** data = m_items.Data();
  IRichObject* object = data[index];
  for (uint32_t i = index; i + 1 < count; ++i) data[i] = data[i + 1];
  m_items.SetCount(count - 1);
  return object;
}

// Must be called with the index that is valid at that point in the sequence of changes. `source`
// names the other collection when an object changes its owner, and is null for a plain insertion
// or removal.
void CRichCollection::RecordCollectionUndo(uint32_t index, IRichObject* object, bool insertion,
                                           IRichCollectionEx* source) {
  IRichContentEx* content = GetContent();
  if (!content) return;
  PushUndoRecord<CUndoCollection>(content, content, this, index, object, insertion, source);
}

// Decides whether objects of another content may be copied into this one. Within one content it is
// always allowed; otherwise both need a provider, and the other must be a plain generated page or
// share a non-null document with this one. CRCProvider gives a null document, so a generated page
// backed by a form is refused as a foreign source.
void CRichCollection::CheckContentRule(IRichContentEx* other) {
  IRichContentEx* mine = GetContent();
  if (!mine || !other) ThrowEngineError(ErrorInvalidUse);
  if (other == mine) return;
  IRichContentProvider* otherProvider = other->GetProvider();
  IRichContentProvider* myProvider = mine->GetProvider();
  if (!otherProvider || !myProvider) ThrowEngineError(ErrorInvalidUse);
  if (otherProvider->GetType() == ProviderGenerated) return;
  IRefObject* document = otherProvider->GetDocument();
  if (document && document == myProvider->GetDocument()) return;
  ThrowEngineError(ErrorInvalidUse);
}

IRichObject* CRichCollection::CreateObject(uint32_t index, int32_t kind) {
  if (IsLocked()) ThrowEngineError(ErrorInvalidUse);
  return CreateObjectAt(index, kind);
}

// Leaves out the lock check, so it also works in the list of a shape group, where CreateObject
// refuses.
IRichObject* CRichCollection::CreateObjectAt(uint32_t index, int32_t kind) {
  if (index > m_items.Count()) ThrowEngineError(ErrorOutOfRange);
  IRichContentEx* content = GetContent();
  if (!content) ThrowEngineError(ErrorInvalidUse);
  IRichObject* object = content->CreateRichObject(kind, this);
  if (!object) ThrowEngineError(ErrorOutOfMemory);
  // The object exists but is not yet in the list; undo will take it from this same index.
  RecordCollectionUndo(index, object, true, nullptr);
  InsertItem(index, object);
  NotifyModified();
  return object;
}

// Inserts a clone and returns it; the object passed in stays where it is, and later changes to it
// do not reach the copy.
IRichObject* CRichCollection::Insert(uint32_t index, IRichObject* object) {
  if (IsLocked()) ThrowEngineError(ErrorInvalidUse);
  if (index > m_items.Count()) ThrowEngineError(ErrorOutOfRange);
  if (!object) ThrowEngineError(ErrorInvalidParam);
  IRichObjectEx* source = CheckedEx(object);
  CheckContentRule(source->GetContent());
  IRichObject* copy = source->Clone(this, GetContent());
  RecordCollectionUndo(index, copy, true, nullptr);
  InsertItem(index, copy);
  NotifyModified();
  return copy;
}

IRichObject* CRichCollection::InsertShape(uint32_t index, int32_t shapeType) {
  if (IsLocked()) ThrowEngineError(ErrorInvalidUse);
  if (index > m_items.Count()) ThrowEngineError(ErrorOutOfRange);
  // A type the shape factory does not know is refused before anything changes.
  if (!IsShapeTypeBuilt(shapeType)) ThrowEngineError(ErrorInvalidParam);
  // The cast relies on the content creating a CRichGroup for this kind.
  auto* group = static_cast<CRichGroup*>(CreateObject(index, RichObjectGroup));
  if (!group->MakeShape(shapeType)) ThrowEngineError(ErrorInvalidParam);
  return group;
}

void CRichCollection::InsertCollection(uint32_t index, IRichCollectionEx* other) {
  if (IsLocked()) ThrowEngineError(ErrorInvalidUse);
  if (index > m_items.Count()) ThrowEngineError(ErrorOutOfRange);
  if (!other || other == this || other->GetCount() == 0) ThrowEngineError(ErrorInvalidParam);
  CheckContentRule(other->GetContent());
  // Copying an ancestor's own list into itself would never end.
  IRichObject* parent = m_parent;
  // Climbs from this list to the root and refuses `other` if it belongs to a group on the way or
  // is the root list itself. The chain may consist of groups only, and a missing parent before the
  // root counts as a malformed tree.
  for (uint32_t steps = 0; steps < kMaxParentChain; ++steps) {
    if (!parent) ThrowEngineError(ErrorInvalidFormat);
    if (parent->GetType() == RichObjectBase) {
      IRichContentEx* content = GetContent();
      if (content && content->GetRootCollection() == other) ThrowEngineError(ErrorInvalidUse);
      break;
    }
    if (parent->GetType() != RichObjectGroup) ThrowEngineError(ErrorInvalidFormat);
    if (GetChildCollection(parent) == other) ThrowEngineError(ErrorInvalidUse);
    IRichCollectionEx* up = parent->GetCollection();
    parent = up ? up->GetParent() : nullptr;
  }
  IRichContentEx* content = GetContent();
  const uint32_t n = other->GetCount();
  // Each copy gets its own record and the index moves on, so two objects inserted at 2 land at 2
  // and 3 in their old order. Undo, going backwards, takes out 3 and then 2.
  for (uint32_t i = 0; i < n; ++i) {
    IRichObject* copy = CheckedEx(other->GetAt(i))->Clone(this, content);
    RecordCollectionUndo(index, copy, true, nullptr);
    InsertItem(index, copy);
    ++index;
  }
  content->CopyMap(nullptr, nullptr, true);
  NotifyModified();
}

void CRichCollection::Ungroup(uint32_t index) {
  IRichObject* object = GetAt(index);
  IRichCollectionEx* children = GetChildCollection(object);
  // The children's list is locked when the group is a shape, and a shape is not taken apart.
  if (!children || children->IsLocked()) ThrowEngineError(ErrorInvalidUse);
  // Only the group's matrix is folded into its children: a clip, mask, opacity or graphics
  // state of the group would be lost.
  IRichObjectEx* group = ToRichObjectEx(object);
  if (object->GetClip() || object->GetMask() || object->GetOpacity() < 1.0 || group->GetExtState())
    ThrowEngineError(ErrorInvalidUse);
  tq_matrix groupMatrix;
  object->GetMatrix(groupMatrix);
  const uint32_t n = children->GetCount();
  for (uint32_t i = 0; i < n; ++i) {
    IRichObject* child = children->GetAt(i);
    tq_matrix matrix;
    child->GetMatrix(matrix);
    // Folding in the group's matrix keeps each child where it was on the page after the group is
    // gone.
    matrix.Multiply(groupMatrix, true);
    child->SetMatrix(matrix);
  }
  for (uint32_t i = 0; i < n; ++i) {
    IRichObject* child = children->GetAt(i);
    // The children stay listed in the group as well; only their owner changes. Recording the
    // group's list as source lets undo give them back to it without inserting them there again.
    RecordCollectionUndo(index + i, child, true, children);
    CheckedEx(child)->SetCollection(this);
    InsertItem(index + i, child);
  }
  // Inserting n children ahead of the group has pushed it back by n: A, G, B with children X and Y
  // becomes A, X, Y, G, B, so G now stands at 3. It is taken out without a removed mark, which
  // would spread to the children it still lists.
  RecordCollectionUndo(index + n, object, false, nullptr);
  TakeItem(index + n);
  NotifyModified();
}

// `to` is the index the object has afterwards: moving 0 to 2 in A, B, C, D gives B, C, A, D. With
// a count of 4, a target of 4 becomes 3.
void CRichCollection::Move(uint32_t from, uint32_t to) {
  if (IsLocked()) ThrowEngineError(ErrorInvalidUse);
  const uint32_t count = m_items.Count();
  if (from >= count || to > count || from == to) ThrowEngineError(ErrorOutOfRange);
  // A target of the old count means the end of the list once the object is out of it.
  const uint32_t target = to == count ? count - 1 : to;
  // A move is a removal followed by an insertion, each recorded against the list as it stands at
  // that moment.
  RecordCollectionUndo(from, m_items[from], false, nullptr);
  IRichObject* object = TakeItem(from);
  RecordCollectionUndo(target, object, true, nullptr);
  InsertItem(target, object);
  NotifyModified();
}

void CRichCollection::RemoveAt(uint32_t index) {
  if (IsLocked()) ThrowEngineError(ErrorInvalidUse);
  if (index >= m_items.Count()) ThrowEngineError(ErrorOutOfRange);
  IRichObject* object = m_items[index];
  RecordCollectionUndo(index, object, false, nullptr);
  // The mark covers all nested children too; undoing the removal clears it in the same way.
  SetRemovedMark(object, true);
  TakeItem(index);
  NotifyModified();
}

void CRichCollection::SetDeferredAll(bool deferred) {
  // Nested lists are taken from a work list, not by recursion, and each placed content once.
  struct Pending {
    IRichCollectionEx* collection;
    uint32_t depth;
  };
  tq_vector<Pending> pending{{this, 0}};
  tq_set<IRichContentEx*> seen;
  while (!pending.empty()) {
    Pending next = pending.back();
    pending.pop_back();
    for (uint32_t i = 0, n = next.collection->GetCount(); i < n; ++i) {
      IRichObject* object = next.collection->GetAt(i);
      if (IRichCollectionEx* children = GetChildCollection(object)) {
        // Groups at the nesting cap are not entered, so their contents keep their flag.
        if (next.depth + 1 < kMaxRichNesting) pending.push_back({children, next.depth + 1});
      } else if (IRichContentEx* placed = GetPlacedContent(object)) {
        // Each placed content passes the flag on to what it places itself.
        if (seen.insert(placed).second && placed != GetContent()) placed->SetDeferred(deferred);
      }
    }
  }
}

void CRichCollection::NotifyModified() {
  if (IRichContentEx* content = GetContent()) content->SetModified();
}

// Takes the object itself rather than a clone, appends it and becomes its owner. No undo record is
// made, so undo cannot reverse it.
void CRichCollection::Attach(IRichObject* object) {
  IRichObjectEx* ex = CheckedEx(object);
  ex->SetCollection(this);
  m_items.Append(object);
  SetRemovedMark(object, false);
  NotifyModified();
}

void CRichCollection::Clear() {
  const uint32_t count = m_items.Count();
  if (count == 0) return;
  // Index 0 each: undoing the records, most recent first, puts the objects back in order.
  for (uint32_t i = 0; i < count; ++i) RecordCollectionUndo(0, m_items[i], false, nullptr);
  for (uint32_t i = 0; i < count; ++i) SetRemovedMark(m_items[i], true);
  m_items.Clear();
  NotifyModified();
}

// Only the list of a shape group is locked; a root list has no group as parent and is therefore
// never locked.
bool CRichCollection::IsLocked() {
  auto* group =
      m_parent && m_parent->GetType() == RichObjectGroup ? static_cast<IRichGroupEx*>(m_parent) : nullptr;
  return group && group->IsShape();
}

void CRichCollection::GroupInChunks(uint32_t chunkSize) {
  // A chunk size of 0 would never advance the loop below.
  if (chunkSize == 0) ThrowEngineError(ErrorInvalidParam);
  const uint32_t n = m_items.Count();
  // Each pass takes the first of the original items, which stay ahead of the new groups; every
  // move is recorded, so that undo takes the groups apart again.
  for (uint32_t i = 0; i < n;) {
    // Comparing what remains avoids an overflow of i + chunkSize. Seven items in chunks of 3 give
    // groups of 3, 3 and 1.
    const uint32_t k = n - i < chunkSize ? n - i : chunkSize;
    auto* group = static_cast<CRichGroup*>(CreateObject(m_items.Count(), RichObjectGroup));
    auto* children = static_cast<CRichCollection*>(group->GetChildren());
    for (uint32_t j = 0; j < k; ++j) {
      // Always index 0, because each pass removes the front item and the next one moves up.
      IRichObject* object = m_items[0];
      // With the other collection as source, undo gives the object back its owner.
      RecordCollectionUndo(0, object, false, children);
      TakeItem(0);
      CheckedEx(object)->SetCollection(children);
      // The pair of records mirrors the move: undo first takes the object out of the group, then
      // puts it back at the front of this list.
      children->RecordCollectionUndo(j, object, true, this);
      children->InsertItem(j, object);
    }
    i += k;
  }
  NotifyModified();
}

// Replays one record through the low-level helpers, so that replaying makes no new records.
// Operations of another type are declined with false.
bool CRichCollection::ApplyUndo(bool redo, Viewer::IUndoOperation* operation) {
  auto* record = dynamic_cast<CUndoCollection*>(operation);
  if (!record) return false;
  const uint32_t index = record->GetIndex();
  // Redoing an insertion and undoing a removal both put the object in; the other two combinations
  // take it out.
  if (redo == record->IsInsertion()) {
    IRichObject* object = record->GetObject();
    if (index > m_items.Count()) ThrowEngineError(ErrorOutOfRange);
    SetRemovedMark(object, false);
    InsertItem(index, object);
    if (record->GetSource()) CheckedEx(object)->SetCollection(this);
  } else {
    if (index >= m_items.Count()) ThrowEngineError(ErrorOutOfRange);
    // Takes whatever stands at the index, which is the recorded object as long as records are
    // replayed in order.
    IRichObject* object = m_items[index];
    SetRemovedMark(object, true);
    TakeItem(index);
    // Only undoing an insertion hands the object back to its source. A redone removal leaves the
    // owner alone, because the matching insertion record sets it.
    if (!redo && record->GetSource()) CheckedEx(object)->SetCollection(record->GetSource());
  }
  NotifyModified();
  return true;
}

namespace {

// Appends the text of the texts below a collection; each placed content is entered once and no
// deeper than the nesting cap.
void ExtractFrom(IRichCollectionEx* collection, Graphics::IRegion* quads, const tq_matrix& matrix, WString& text,
                 tq_set<const void*>& entered, RCTextBreaks& breaks, uint32_t depth) {
  if (depth >= kMaxRichNesting) return;
  for (uint32_t i = 0; i < collection->GetCount(); ++i) {
    IRichObject* object = collection->GetAt(i);
    tq_matrix own;
    object->GetMatrix(own);
    const tq_matrix total = own.Multiplied(matrix);
    if (CRichText* rich = AsRichText(object)) {
      RCTextLayoutContext context;
      ISmartPtr<Graphics::IRegion> region;
      // A region is created only when the caller wants quads. The layout fills it in the text's
      // own space, and each quad is mapped to the page afterwards.
      if (quads) region.Assign(CApp::Instance()->GetFactory()->CreateRegion().Get());
      context.Init(rich->GetContent(), region.Get(), nullptr);
      context.SetTextBreaks(&breaks, total);
      text += context.LayoutText(rich, false);
      // Remembers the last character across separate texts, so the next one knows what it follows.
      if (!text.empty()) breaks.last = text.back();
      if (region) {
        tq_quad quad;
        for (uint32_t k = 0; k < region->GetCount(); ++k) {
          region->GetAt(k, quad);
          total.TransformQuad(quad);
          quads->Add(quad);
        }
      }
    } else if (IRichCollectionEx* children = GetChildCollection(object)) {
      ExtractFrom(children, quads, total, text, entered, breaks, depth + 1);
    } else if (object->GetType() == RichObjectComposite) {
      // A form still waiting to be converted is converted here, so that its text is read too;
      // one that cannot be converted has no text to give.
      auto* composite = dynamic_cast<IRichCompositeEx*>(object);
      ISmartPtr<IRichContentEx> placed;
      try {
        if (composite) placed = composite->GetPlacedContent();
      } catch (const IException&) {
        continue;
      }
      // The set holds the contents now being walked through, so a form that places itself,
      // directly or through another, is skipped.
      if (!placed || !entered.insert(placed.Get()).second) continue;
      tq_matrix placement;
      placed->GetProviderMatrix(placement);
      ExtractFrom(placed->GetRootCollection(), quads, placement.Multiplied(total), text, entered, breaks,
                  depth + 1);
      // Taken out again, so that a form placed at two positions is read at both.
      entered.erase(placed.Get());
    }
  }
}

}  // namespace

void CRichCollection::ExtractText(Graphics::IRegion* quads, const tq_matrix& matrix, WString& text) {
  tq_set<const void*> entered;
  // Seeded with this collection's own content, so a composite that places that content is not
  // followed.
  entered.insert(m_content);
  // Words and lines are told apart by where the glyphs stand, as on a page.
  RCTextBreaks breaks;
  // Text is appended to what the caller passes in, and its last character counts as the one before
  // the first glyph.
  if (!text.empty()) breaks.last = text.back();
  ExtractFrom(this, quads, matrix, text, entered, breaks, 0);
}

// A visitor stops the walk by returning false. The count is read anew each round, so the loop
// stays within the list if it shrinks.
void CRichCollection::ForEach(IRCWalker* walker) {
  if (!walker) ThrowEngineError(ErrorInvalidParam);
  for (uint32_t i = 0; i < m_items.Count(); ++i)
    if (!walker->Visit(m_items[i])) return;
}

void CRichCollection::GetItemsBounds(tq_rect& bounds) {
  bounds.SetEmpty();
  const uint32_t count = m_items.Count();
  if (count == 0) return;
  tq_matrix matrix;
  m_items[0]->GetMatrix(matrix);
  m_items[0]->GetBounds(matrix, bounds);
  // Item 0 is already in, and stopping at 1 keeps the unsigned index from wrapping below zero.
  for (uint32_t i = count - 1; i >= 1; --i) {
    tq_rect box{};
    try {
      m_items[i]->GetMatrix(matrix);
      m_items[i]->GetBounds(matrix, box);
    } catch (const IException&) {
      // An item that cannot give bounds (no pixels, no placed content) is left out.
      continue;
    }
    if (box.width == 0 && box.height == 0) continue;
    // An empty result is replaced, not united, or its position would stretch the bounds towards a
    // point where nothing lies.
    if (bounds.width == 0 && bounds.height == 0)
      bounds = box;
    else
      bounds.Union(box);
  }
}

// The other clipboard calls go through here, so they fail with ErrorInvalidUse until a content is
// attached.
IRichCollectionEx* CRichClipboard::Collection() {
  if (!m_content) ThrowEngineError(ErrorInvalidUse);
  return m_content->GetRootCollection();
}

uint32_t CRichClipboard::GetCount() { return Collection()->GetCount(); }

IRichObject* CRichClipboard::GetAt(uint32_t index) { return Collection()->GetAt(index); }

IRichObject* CRichClipboard::Insert(uint32_t index, IRichObject* object) {
  return Collection()->Insert(index, object);
}

void CRichClipboard::RemoveAt(uint32_t index) { Collection()->RemoveAt(index); }

void CRichClipboard::Clear() {
  // Removing one item at a time through RemoveAt keeps its lock check and gives each removal its
  // own undo record.
  IRichCollectionEx* collection = Collection();
  while (collection->GetCount() > 0) collection->RemoveAt(0);
}

void CRichClipboard::AttachContent(IRichContentEx* content) {
  if (!content) return;
  // A content can be attached only once; null is ignored and does not detach the present one.
  if (m_content) ThrowEngineError(ErrorInvalidUse);
  m_content.Assign(content);
}

}  // namespace Content
}  // namespace TQ
