/*
 * Holds the elements of a PDF array and keeps undo recording and the modified mark in step with
 * its changes. Each edit checks its arguments, reports the old and new element to the undo
 * recorder if there is one, and only then touches the list. Replacing, inserting, removing and
 * clearing also mark the array modified, while Add does not. The typed getters resolve references
 * first and then go by the object's type.
 */
#include "engine/pdf/objects/model/array.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/indirect_cloner.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/object_writer.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"

namespace TQ {
namespace PDF {

namespace {
// Index value that asks Insert to append; it is replaced by the count before the range check,
// which it would otherwise fail.
constexpr uint32_t kAppend = 0xFFFFFFFFu;
}

void CArray::Write(IStreamWriter* writer) { WriteArray(writer, this); }

void CArray::Accept(IObjectWalker* walker, uint32_t walkFlags) {
  const bool indirectMode = (walkFlags & WalkIndirect) != 0;
  // When walking indirect objects, a direct array is not visited itself, but its elements are
  // still searched for references. If Visit returns false, the whole subtree is skipped.
  if (!(indirectMode && !IsIndirect())) {
    if (!walker->Visit(this)) return;
  }
  // Indexes, not iterators: a walker may change the array while it is walked.
  for (size_t i = 0; i < m_items.size(); ++i) {
    IObject* child = m_items[i];
    if (!indirectMode) {
      child->Accept(walker, walkFlags);
      continue;
    }
    const int32_t type = child->GetType();
    // In this mode a reference leads on to its target and a direct container is searched; plain
    // values such as numbers hold no references and are passed over.
    if (type == ObjectIndirect) {
      VisitReferenceTarget(static_cast<IIndirect*>(child), walker, walkFlags);
    } else if (IsContainerType(type)) {
      child->Accept(walker, walkFlags);
    }
  }
}

IObject* CArray::Clone(IObjectFactory* factory, IIndirectCloner* cloner) {
  IArray* copy = factory->CreateArray(false);
  for (size_t i = 0; i < m_items.size(); ++i) {
    IObject* item = m_items[i];
    // With a cloner, it decides how each element is copied, references included; without one, each
    // element clones itself.
    copy->Add(cloner ? cloner->Clone(item) : item->Clone(factory, nullptr));
  }
  return copy;
}

IObject* CArray::GetAt(uint32_t index) const {
  if (index >= m_items.size()) ThrowEngineError(ErrorOutOfRange);
  return m_items[index];
}

void CArray::SetAt(uint32_t index, IObject* object) {
  if (index >= m_items.size()) ThrowEngineError(ErrorOutOfRange);
  // A null object leaves the element as it was, with nothing recorded; the index has been checked
  // by then, so a bad one still throws.
  if (!object) return;
  if (IUndoPDFTransaction* undo = UndoManager(true))
    undo->RecordArrayItem(this, index, m_items[index], object);
  m_items[index] = object;
  MarkModified();
}

void CArray::Insert(IObject* object, uint32_t index) {
  if (index == kAppend) index = GetCount();
  // An index equal to the count is valid and appends: with 3 elements, 0 to 3 are accepted.
  if (index > m_items.size()) ThrowEngineError(ErrorOutOfRange);
  if (!object) ThrowEngineError(ErrorInvalidParam);
  // Null as the old element describes an insertion; RemoveAt passes null as the new one.
  if (IUndoPDFTransaction* undo = UndoManager(true)) undo->RecordArrayItem(this, index, nullptr, object);
  m_items.insert(m_items.begin() + index, object);
  MarkModified();
}

void CArray::RemoveAt(uint32_t index) {
  if (index >= m_items.size()) ThrowEngineError(ErrorOutOfRange);
  if (IUndoPDFTransaction* undo = UndoManager(true))
    undo->RecordArrayItem(this, index, m_items[index], nullptr);
  m_items.erase(m_items.begin() + index);
  MarkModified();
}

IObject* CArray::GetResolvedAt(uint32_t index) { return ResolveObject(GetAt(index)); }

IBoolean* CArray::GetBooleanAt(uint32_t index) {
  return TypedObject<IBoolean>(GetResolvedAt(index), ObjectBoolean);
}
INumeric* CArray::GetNumericAt(uint32_t index) {
  return TypedObject<INumeric>(GetResolvedAt(index), ObjectNumeric);
}
IName* CArray::GetNameAt(uint32_t index) { return TypedObject<IName>(GetResolvedAt(index), ObjectName); }
IString* CArray::GetStringAt(uint32_t index) {
  return TypedObject<IString>(GetResolvedAt(index), ObjectString);
}
IDictionary* CArray::GetDictionaryAt(uint32_t index) {
  return TypedObject<IDictionary>(GetResolvedAt(index), ObjectDictionary);
}
IArray* CArray::GetArrayAt(uint32_t index) { return TypedObject<IArray>(GetResolvedAt(index), ObjectArray); }
IStreamObject* CArray::GetStreamAt(uint32_t index) {
  return TypedObject<IStreamObject>(GetResolvedAt(index), ObjectStream);
}

void CArray::SetParent(IObject* parent) {
  // The children get what TakeParent returns, not the argument itself.
  IObject* handed = TakeParent(parent);
  for (IObject* item : m_items) {
    const int32_t type = item->GetType();
    // Only direct containers are followed; a reference is left alone, so its target keeps its own
    // parent.
    if (type == ObjectArray) {
      static_cast<IArray*>(item)->SetParent(handed);
    } else if (type == ObjectDictionary || type == ObjectStream) {
      static_cast<IDictionary*>(item)->SetParent(handed);
    }
  }
}

void CArray::Add(IObject* object) {
  if (!object) ThrowEngineError(ErrorInvalidParam);
  // Passes false and skips MarkModified, so filling an array, as Clone does, is not marked as an
  // edit here. Insert is the call that appends and marks.
  if (IUndoPDFTransaction* undo = UndoManager(false))
    undo->RecordArrayItem(this, GetCount(), nullptr, object);
  m_items.push_back(object);
}

void CArray::Clear() {
  // Clearing an empty array changes nothing, so it is neither recorded nor marked.
  if (m_items.empty()) return;
  // Three elements are reported as 2, 1, 0, and undo puts them back at 0, 1, 2.
  if (IUndoPDFTransaction* undo = UndoManager(true)) {
    // Last element first: each report then describes a removal that is valid where it stands,
    // so undoing the reports in reverse re-inserts at indexes that exist.
    for (uint32_t i = GetCount(); i-- > 0;) undo->RecordArrayItem(this, i, m_items[i], nullptr);
  }
  m_items.clear();
  // An emptied array must reach the next save like any other edit: an incremental update
  // writes only what is marked.
  MarkModified();
}

}  // namespace PDF
}  // namespace TQ
