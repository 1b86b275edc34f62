#include "engine/pdf/objects/undo/undo_pdf_dom.h"

#include <cstring>
#include <new>

#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

// The array's own operations report again and mark the array modified; whoever runs the undo
// holds a suspension of the transaction, so nothing is recorded twice.
void CUndoPDFArrAtom::Undo() {
  if (!m_new) {
    if (m_old) m_array->Insert(m_old, m_index);
  } else if (m_old) {
    m_array->SetAt(m_index, m_old);
  } else {
    m_array->RemoveAt(m_index);
  }
}

void CUndoPDFArrAtom::Redo() {
  if (!m_new) {
    if (m_old) m_array->RemoveAt(m_index);
  } else if (m_old) {
    m_array->SetAt(m_index, m_new);
  } else {
    m_array->Insert(m_new, m_index);
  }
}

// Through the dictionary, not its entries: an undone edit is an edit, and the next save must
// write the object again.
void CUndoPDFDictAtom::Undo() {
  if (m_old) {
    m_dictionary->Set(m_key, m_old);
  } else if (m_new) {
    m_dictionary->Remove(m_key);
  }
}

void CUndoPDFDictAtom::Redo() {
  if (m_new) {
    m_dictionary->Set(m_key, m_new);
  } else {
    m_dictionary->Remove(m_key);
  }
}

// Only the mark of data still encrypted as read comes back with the old data; the stream
// stays modified.
void CUndoPDFStreamAtom::Undo() {
  m_stream->SetData(ISmartPtr<IStream>(m_old));
  const uint8_t flags = m_stream->GetFlags();
  m_stream->SetFlags(static_cast<uint8_t>((flags & ~FlagEncrypted) | (m_flags & FlagEncrypted)));
}

void CUndoPDFStreamAtom::Redo() { m_stream->SetData(ISmartPtr<IStream>(m_new)); }

CUndoPDFDom::CUndoPDFDom() : m_heap(OS::CMemory::Instance().CreateClusterHeap(2)) {}

CUndoPDFDom::~CUndoPDFDom() {
  // Atoms hold nothing that needs a destructor: the heap frees them all at once.
  m_atoms.clear();
  m_heap->Destroy();
}

template <class T, class... Args>
void CUndoPDFDom::AddAtom(Args... args) {
  m_atoms.reserve(m_atoms.size() + 1);
  m_atoms.push_back(new (m_heap->Alloc(sizeof(T))) T(args...));
}

IStream* CUndoPDFDom::HoldData(const ISmartPtr<IStream>& data) {
  if (data && m_streams.try_emplace(data.Get(), data).second) m_dataBytes += data->GetSize();
  return data.Get();
}

void CUndoPDFDom::AddArrayAtom(IArray* array, uint32_t index, IObject* oldItem, IObject* newItem) {
  AddAtom<CUndoPDFArrAtom>(array, oldItem, newItem, index);
}

void CUndoPDFDom::AddDictAtom(IDictionary* dictionary, std::string_view key, IObject* oldValue,
                              IObject* newValue) {
  char* copy = nullptr;
  if (!key.empty()) {
    copy = static_cast<char*>(m_heap->Alloc(key.size()));
    std::memcpy(copy, key.data(), key.size());
  }
  AddAtom<CUndoPDFDictAtom>(dictionary, newValue, oldValue, std::string_view(copy, key.size()));
}

void CUndoPDFDom::AddStreamAtom(IStreamObject* stream, const ISmartPtr<IStream>& oldData,
                                const ISmartPtr<IStream>& newData) {
  AddAtom<CUndoPDFStreamAtom>(stream, HoldData(oldData), HoldData(newData), stream->GetFlags());
}

void CUndoPDFDom::Undo() {
  for (size_t i = m_atoms.size(); i-- > 0;) m_atoms[i]->Undo();
}

void CUndoPDFDom::Redo() {
  for (size_t i = 0, n = m_atoms.size(); i < n; ++i) m_atoms[i]->Redo();
}

}  // namespace PDF
}  // namespace TQ
