/*
 * Follows one object outward through the composites that show its content, and uses the chain for
 * matrices and containment. The composites run from the innermost to the outermost, and the
 * contents hold one entry more: entry 0 is the object's own content, entry i + 1 the one holding
 * composite i. Extend keeps this pairing. The contents are held by counted reference; the object
 * and the composites are plain pointers, so calls that need the object in place check its removed
 * flag first.
 */
#include "engine/content/model/rich_trunk.h"

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/foundation/errors.h"

namespace TQ {
namespace Content {
namespace {

// The object and its group ancestors up to its content's root.
void AddWithAncestors(IRichObject* object, tq_vector<IRichObject*>& objects) {
  // The step limit ends the walk even if the parent links form a ring.
  for (uint32_t steps = 0; object && steps < (1u << 22); ++steps) {
    objects.push_back(object);
    IRichCollectionEx* collection = object->GetCollection();
    IRichObject* parent = collection ? collection->GetGroup() : nullptr;
    object = parent;
  }
}

}  // namespace

CRichTrunk::CRichTrunk(IRichObject* object, IRichContentEx* content) : m_object(object) {
  if (!object || !content) ThrowEngineError(ErrorInvalidParam);
  m_contents.emplace_back(content);
}

bool CRichTrunk::IsValid() {
  IRichObjectEx* ex = ToRichObjectEx(m_object);
  return ex && !(ex->GetInternalFlags() & RichFlagRemoved);
}

void CRichTrunk::CheckValid() {
  if (!IsValid()) ThrowEngineError(ErrorInvalidUse);
}

CRichTrunk* CRichTrunk::Other(IObjectTrunkEx* trunk) {
  if (!trunk) ThrowEngineError(ErrorInvalidParam);
  auto* other = dynamic_cast<CRichTrunk*>(trunk);
  if (!other) ThrowEngineError(ErrorInvalidParam);
  return other;
}

ISmartPtr<IRichContentEx> CRichTrunk::GetOuterContent() {
  CheckValid();
  return m_contents.back();
}

IRichObject* CRichTrunk::GetObject() { return IsValid() ? m_object : nullptr; }

void CRichTrunk::GetTotalMatrix(tq_matrix& matrix) {
  CheckValid();
  m_object->GetTotalMatrix(matrix);
  // From the innermost outward, the order in which Extend added them: each placement applies to
  // the result of those before it.
  for (IRichCompositeEx* composite : m_composites) {
    tq_matrix placement;
    composite->GetContentMatrix(placement);
    matrix.Multiply(placement, true);
  }
}

// The new own matrix must make the total equal the old total followed by `matrix`. In one
// dimension, with own 2x, a parent adding 10 and a shift of 4: the total 2x + 10 becomes 2x + 14,
// its inverse gives x + 2, and own makes 2x + 4, which the parent carries to 2x + 14.
void CRichTrunk::Transform(const tq_matrix& matrix) {
  CheckValid();
  if (m_object->GetType() == RichObjectBase) ThrowEngineError(ErrorInvalidUse);
  IRichObjectEx* ex = ToRichObjectEx(m_object);
  // A locked object is left as it is, without an error.
  if (ex->IsLocked()) return;
  tq_matrix total;
  GetTotalMatrix(total);
  tq_matrix inverse;
  if (!total.GetInverse(inverse)) ThrowEngineError(ErrorInvalidUse);
  tq_matrix own;
  m_object->GetMatrix(own);
  m_object->SetMatrix(total.Multiplied(matrix).Multiplied(inverse).Multiplied(own));
}

// With three composites, 0 gives entry 2, both 2 and -1 give entry 0, -3 gives entry 2, and 3
// gives null.
IRichCompositeEx* CRichTrunk::GetComposite(int32_t index) {
  CheckValid();
  const int32_t n = static_cast<int32_t>(m_composites.size());
  if (index >= 0 && index < n) return m_composites[n - 1 - index];
  if (index < 0 && -index <= n) return m_composites[-index - 1];
  return nullptr;
}

void CRichTrunk::Extend(IRichCompositeEx* composite) {
  CheckValid();
  if (!composite || composite->PeekContent() != m_contents.back().Get()) ThrowEngineError(ErrorInvalidUse);
  IRichContentEx* content = ToRichObjectEx(composite)->GetContent();
  if (!content) ThrowEngineError(ErrorInvalidUse);
  // A chain back into one of its own contents would never reach a page.
  for (const auto& held : m_contents)
    if (held.Get() == content) ThrowEngineError(ErrorInvalidUse);
  m_composites.push_back(composite);
  m_contents.emplace_back(content);
}

void CRichTrunk::AppendTo(IObjectTrunkEx* trunk) {
  CRichTrunk* other = Other(trunk);
  CheckValid();
  if (m_object->GetType() != RichObjectComposite) ThrowEngineError(ErrorInvalidUse);
  // The composite object comes first, being the next step outward for the other trunk; this
  // trunk's own composites then follow.
  static_cast<IRichCompositeEx*>(m_object)->ExtendTrunk(other);
  for (IRichCompositeEx* composite : m_composites) composite->ExtendTrunk(other);
}

bool CRichTrunk::IsSameObject(IObjectTrunkEx* trunk) {
  CRichTrunk* other = Other(trunk);
  CheckValid();
  return other->m_object == m_object;
}

bool CRichTrunk::IsEqual(IObjectTrunkEx* trunk) {
  CRichTrunk* other = Other(trunk);
  return other->m_object == m_object && other->m_composites == m_composites;
}

bool CRichTrunk::Contains(IObjectTrunkEx* trunk) {
  CRichTrunk* other = Other(trunk);
  CheckValid();
  if (other->m_object == m_object) return false;
  const int32_t kind = m_object->GetType();
  if (kind != RichObjectGroup && kind != RichObjectComposite) return false;
  tq_vector<IRichObject*> holders;
  AddWithAncestors(other->m_object, holders);
  // Each composite on the other's path brings its own groups, so a group several contents further
  // out is found as well.
  for (IRichCompositeEx* composite : other->m_composites) AddWithAncestors(composite, holders);
  for (IRichObject* holder : holders)
    if (holder == m_object) return true;
  return false;
}

IRichObject* CRichTrunk::GetParentObject() {
  IRichObject* object = GetObject();
  if (!object) return nullptr;
  IRichCollectionEx* collection = object->GetCollection();
  // A group in the same content is nearer than the composite showing that content, so the
  // innermost composite is the answer just for an object outside a group.
  if (IRichObject* group = collection ? collection->GetGroup() : nullptr) return group;
  return m_composites.empty() ? nullptr : m_composites.front();
}

}  // namespace Content
}  // namespace TQ
