/*
 * Implements the dictionary layer over an entries object: lookups and storage are delegated, while
 * each entry change is first reported to the undo manager, then applied, then marked as modified.
 * Writing also delegates, except for the signature dictionary of the current save, which gets
 * placeholders whose positions are handed to the writer. An attached document object can be
 * flushed into the dictionary at the start of a walk.
 */
#include "engine/pdf/objects/model/dictionary.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/object_writer.h"
#include "engine/pdf/objects/save/signature_reservation.h"
#include "engine/pdf/objects/save/stream_writer.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"

namespace TQ {
namespace PDF {

namespace {
// Room for the four numbers of the byte range, patched in once the file length is known.
constexpr int kByteRangeRoom = 40;
}  // namespace

template <class I>
CDictionaryT<I>::CDictionaryT(IDictEntries* entries, IDOMService* dom, bool parsed)
    : CContainerObject<I>(dom, parsed), m_entries(entries) {
  // A dictionary always has an entries object, so that its operations never meet a null map.
  if (!m_entries) {
    // Without a document there is no factory to make the entries object from.
    if (!dom) ThrowEngineError(ErrorInvalidParam);
    m_entries = dom->GetObjectStorage()->CreateDictEntries();
  }
}

template <class I>
CDictionaryT<I>::~CDictionaryT() {
  // Gives up the reference held on the attached object; the entries object is not released here.
  SafeReleaseNull(m_docObject);
}

template <class I>
void CDictionaryT<I>::Write(IStreamWriter* writer) {
  // Compares identity, so only the very dictionary the writer was given takes this form.
  if (writer->GetSignatureDictionary() == this) {
    WriteSignatureForm(writer);
    return;
  }
  m_entries->Write(writer);
}

template <class I>
void CDictionaryT<I>::WriteSignatureForm(IStreamWriter* writer) {
  // Stays 0 when the attached object is absent or reserves nothing, which makes Contents an empty
  // "<>".
  uint32_t reserved = 0;
  if (auto* signature = dynamic_cast<ISignatureReservation*>(m_docObject))
    reserved = signature->GetReservedSize();

  if (m_entries->GetType() == ObjectDictEntries) {
    static_cast<CDictEntries*>(m_entries)->WriteEntries(writer, true);
  } else {
    writer->WriteToken("<<", true);
    writer->SetSeparator(false);
    for (uint32_t i = 0, n = m_entries->GetCount(); i < n; ++i) {
      const DictEntry* entry = m_entries->GetEntryAt(i);
      if (entry->first == "Contents" || entry->first == "ByteRange") continue;
      WriteName(writer, entry->first);
      entry->second->Write(writer);
    }
  }

  WriteName(writer, "Contents", 8);
  // Taken before "<" and again after ">", so the span handed to the writer includes both brackets.
  const uint64_t contentsPosition = writer->GetPosition();
  writer->WriteToken("<", true);
  // Two hex digits per reserved byte: 4 bytes give 8 zeros. Widening before doubling keeps a size
  // of 2^31 or more from wrapping.
  for (uint64_t i = 0, n = uint64_t{reserved} * 2; i < n; ++i) writer->WriteChar('0');
  writer->WriteToken(">", true);
  const uint64_t contentsEnd = writer->GetPosition();

  WriteName(writer, "ByteRange", 9);
  writer->WriteToken("[", true);
  const uint64_t byteRangePosition = writer->GetPosition();
  // The numbers and their separators must fit here: four nine-digit numbers with three spaces take
  // 39 of the 40 places.
  for (int i = 0; i < kByteRangeRoom; ++i) writer->WriteChar(' ');
  writer->WriteToken("]", true);
  writer->WriteToken(">>", true);
  writer->SetSignaturePlaceholders(contentsPosition, contentsEnd, byteRangePosition);
}

template <class I>
void CDictionaryT<I>::FlushDocObject() {
  if (IDocObject* docObject = GetAttachedDocObject(this)) docObject->Flush();
}

template <class I>
void CDictionaryT<I>::Accept(IObjectWalker* walker, uint32_t walkFlags) {
  // Flushing comes first so that the walk sees the entries the attached object writes back.
  if (walkFlags & WalkFlushDocObjects) FlushDocObject();
  // In indirect mode a direct dictionary is not visited itself, but its entries are still walked.
  // When a visit does happen and returns false, the entries are skipped.
  if (!((walkFlags & WalkIndirect) && !this->IsIndirect())) {
    if (!walker->Visit(this)) return;
  }
  m_entries->Accept(walker, walkFlags);
}

template <class I>
IObject* CDictionaryT<I>::Clone(IObjectFactory* factory, IIndirectCloner* cloner) {
  return factory->CreateDictionary(CloneDictEntries(m_entries, factory, cloner), false);
}

template <class I>
void CDictionaryT<I>::Set(std::string_view key, IObject* value) {
  // Reported before the entries check the value: a null value is reported, then refused.
  if (IUndoPDFTransaction* undo = this->UndoManager(true))
    undo->RecordDictEntry(this, key, m_entries->Get(key), value);
  m_entries->Set(key, value);
  this->MarkModified();
}

// An absent key returns before the undo manager is requested, since that request alone marks the
// document modified. A null new value in the record stands for removal.
template <class I>
bool CDictionaryT<I>::Remove(std::string_view key) {
  IObject* old = m_entries->Get(key);
  if (!old) return false;
  if (IUndoPDFTransaction* undo = this->UndoManager(true)) undo->RecordDictEntry(this, key, old, nullptr);
  m_entries->Remove(key);
  this->MarkModified();
  return true;
}

template <class I>
void CDictionaryT<I>::Clear() {
  const uint32_t count = m_entries->GetCount();
  if (count == 0) return;
  // Every entry is recorded while the map is still intact; clearing first would lose the old
  // values.
  if (IUndoPDFTransaction* undo = this->UndoManager(true)) {
    if (m_entries->GetType() == ObjectDictEntries) {
      for (const auto& [key, value] : static_cast<CDictEntries*>(m_entries)->GetMap()) {
        undo->RecordDictEntry(this, key, value, nullptr);
      }
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        const DictEntry* entry = m_entries->GetEntryAt(i);
        undo->RecordDictEntry(this, entry->first, entry->second, nullptr);
      }
    }
  }
  m_entries->Clear();
  this->MarkModified();
}

// Swaps the whole map without an undo record or a modified mark, and does not set the parent of
// the new children.
template <class I>
void CDictionaryT<I>::SetEntries(IDictEntries* entries) {
  if (!entries) ThrowEngineError(ErrorInvalidParam);
  m_entries = entries;
}

// Takes over the caller's reference, as none is added here. Setting the same object again returns
// early; otherwise the release below would drop the reference still in use. The new pointer is
// stored first, so code run by the release no longer finds the old one.
template <class I>
void CDictionaryT<I>::SetDocObject(IRefObject* object) {
  if (object == m_docObject) return;
  IRefObject* old = m_docObject;
  m_docObject = object;
  SafeRelease(old);
}

template <class I>
IObjectFactory* CDictionaryT<I>::GetObjectFactory() const {
  return this->m_dom ? this->m_dom->GetObjectStorage() : nullptr;
}

// The member bodies live in this source file, so these two instantiations are what other sources
// link against; another interface type needs its own line here.
template class CDictionaryT<IDictionary>;
template class CDictionaryT<IStreamObject>;

IDocObject* GetAttachedDocObject(IObject* object) {
  if (!object) return nullptr;
  const int32_t type = object->GetType();
  // The cast below is valid only for these two types. A reference is not resolved and gives null.
  if (type != ObjectDictionary && type != ObjectStream) return nullptr;
  return dynamic_cast<IDocObject*>(static_cast<IDictionary*>(object)->GetDocObject());
}

}  // namespace PDF
}  // namespace TQ
