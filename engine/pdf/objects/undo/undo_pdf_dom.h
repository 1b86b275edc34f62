#pragma once
// One undo record of object changes: the changes reported while it was the transaction's
// current record, each kept as a small atom that can put the old state back and the new one
// again. Atoms and the copies of dictionary keys live in the record's own cluster heap and go
// with it; the data streams of stream changes are held until then.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/document/undo_operation.h"

namespace TQ {
namespace PDF {

class IObject;
class IArray;
class IDictionary;
class IStreamObject;

// The objects an atom names live in the document's object storage, which outlives the records
// of that document.
class CUndoPDFAtom {
 public:
  virtual void Undo() = 0;
  virtual void Redo() = 0;

 protected:
  ~CUndoPDFAtom() = default;
};

class CUndoPDFArrAtom final : public CUndoPDFAtom {
 public:
  CUndoPDFArrAtom(IArray* array, IObject* oldItem, IObject* newItem, uint32_t index)
      : m_array(array), m_old(oldItem), m_new(newItem), m_index(index) {}
  void Undo() override;
  void Redo() override;

 private:
  IArray* m_array;
  IObject* m_old;
  IObject* m_new;
  uint32_t m_index;
};

class CUndoPDFDictAtom final : public CUndoPDFAtom {
 public:
  CUndoPDFDictAtom(IDictionary* dictionary, IObject* newValue, IObject* oldValue, std::string_view key)
      : m_dictionary(dictionary), m_new(newValue), m_old(oldValue), m_key(key) {}
  void Undo() override;
  void Redo() override;

 private:
  IDictionary* m_dictionary;
  IObject* m_new;
  IObject* m_old;
  std::string_view m_key;  // the record's copy
};

class CUndoPDFStreamAtom final : public CUndoPDFAtom {
 public:
  CUndoPDFStreamAtom(IStreamObject* stream, IStream* oldData, IStream* newData, uint8_t flags)
      : m_stream(stream), m_old(oldData), m_new(newData), m_flags(flags) {}
  void Undo() override;
  void Redo() override;

 private:
  IStreamObject* m_stream;
  IStream* m_old;  // held by the record
  IStream* m_new;
  uint8_t m_flags;
};

class CUndoPDFDom final : public CRefCounter<Viewer::IUndoOperation> {
 public:
  CUndoPDFDom();

  void AddArrayAtom(IArray* array, uint32_t index, IObject* oldItem, IObject* newItem);
  void AddDictAtom(IDictionary* dictionary, std::string_view key, IObject* oldValue, IObject* newValue);
  void AddStreamAtom(IStreamObject* stream, const ISmartPtr<IStream>& oldData,
                     const ISmartPtr<IStream>& newData);

  // The atoms' Undo, last first; their Redo, first first.
  void Undo() override;
  void Redo() override;
  IRefObject* GetDetails() override { return nullptr; }
  bool IsEmpty() override { return m_atoms.empty(); }
  // The atoms and the data of the streams they hold.
  uint64_t EstimateSize() override { return kUndoStepSize + m_atoms.size() * kAtomSize + m_dataBytes; }
  uint32_t GetAtomCount() const { return static_cast<uint32_t>(m_atoms.size()); }

 private:
  ~CUndoPDFDom() override;
  template <class T, class... Args>
  void AddAtom(Args... args);
  IStream* HoldData(const ISmartPtr<IStream>& data);

  static constexpr uint64_t kAtomSize = 64;

  tq_vector<CUndoPDFAtom*> m_atoms;
  tq_map<IStream*, ISmartPtr<IStream>> m_streams;
  uint64_t m_dataBytes = 0;
  OS::IClusterHeap* m_heap;
};

}  // namespace PDF
}  // namespace TQ
