#pragma once
// A small document for tests of the object layer: owns an object storage, resolves
// references from a table of numbered objects, counts what the objects ask of it and records
// undo reports. Stream data "decrypts" by inverting every byte, so that tests can tell
// decrypted from raw bytes.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_storage.h"

namespace TQ {
namespace PDF {
namespace Test {

// One undo report, as the containers sent it.
struct UndoReport {
  enum Kind { Array, Dict, Stream } kind;
  IObject* container;
  uint32_t index;   // arrays
  std::string key;  // dictionaries
  IObject* oldValue;
  IObject* newValue;
  IStream* oldData;  // streams
  IStream* newData;
};

class CTestUndo final : public IUndoPDFTransaction {
 public:
  int32_t GetType() const override { return 1; }
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  void RecordStreamData(IStreamObject* stream, const ISmartPtr<IStream>& oldData,
                        const ISmartPtr<IStream>& newData) override {
    reports.push_back({UndoReport::Stream, stream, 0, {}, nullptr, nullptr, oldData.Get(), newData.Get()});
  }
  void RecordArrayItem(IArray* array, uint32_t index, IObject* oldItem, IObject* newItem) override {
    reports.push_back({UndoReport::Array, array, index, {}, oldItem, newItem, nullptr, nullptr});
  }
  void RecordDictEntry(IDictionary* dictionary, std::string_view key, IObject* oldValue,
                       IObject* newValue) override {
    reports.push_back(
        {UndoReport::Dict, dictionary, 0, std::string(key), oldValue, newValue, nullptr, nullptr});
  }
  // Reports only: no records, no steps.
  ISmartPtr<IUndoPDFOperation> BeginOperation() override { return nullptr; }
  void AddOperation(Viewer::IUndoOperation*) override {}
  void DropRecords() override { ++dropped; }

  int dropped = 0;

  std::vector<UndoReport> reports;
};

class CTestDom final : public IRelay, public IDOMService {
 public:
  CTestDom() : m_storage(this) {}

  CObjectStorage& Storage() { return m_storage; }
  IObjectFactory* Factory() { return &m_storage; }

  // Makes `object` the indirect object `number` that references resolve to.
  void AddIndirect(uint32_t number, IObject* object) {
    object->SetFlags(object->GetFlags() | FlagIndirect);
    object->SetObjNum(number);
    objects[number] = object;
  }

  // IObject: the document itself.
  int32_t GetType() const override { return ObjectRelay; }
  uint8_t GetFlags() const override { return 0; }
  void SetFlags(uint8_t) override {}
  uint32_t GetObjNum() const override { return 0; }
  void SetObjNum(uint32_t) override {}
  void Write(IStreamWriter*) override {}
  void Accept(IObjectWalker*, uint32_t) override {}
  IObject* Clone(IObjectFactory*, IIndirectCloner*) override { return nullptr; }

  IObject* ResolveReference(IIndirect* reference) override {
    ++loads;
    auto it = objects.find(reference->GetRefObjNum());
    return it == objects.end() ? nullptr : it->second;
  }

  OS::ICriticalSection* GetLock() override { return nullptr; }
  IObject* GetDomObject() override { return this; }
  IObjectFactory* GetObjectStorage() override { return &m_storage; }
  bool SetModified(int32_t) override {
    modified = true;
    return true;
  }
  void DecodeStream(IStreamObject* stream, ISmartPtr<IStream>& out, bool) override {
    GetRawStreamData(stream, out);
  }
  void GetRawStreamData(IStreamObject* stream, ISmartPtr<IStream>& out) override {
    const ISmartPtr<IStream>& data = stream->GetData();
    if (!data || !(stream->GetFlags() & FlagEncrypted)) {
      out = data;
      return;
    }
    ISmartPtr<CMemoryStream> plain = CMemoryStream::Create();
    data->Rewind();
    uint8_t byte;
    while (data->Read(&byte, 1) == 1) {
      byte = static_cast<uint8_t>(~byte);
      plain->Write(&byte, 1);
    }
    plain->Rewind();
    out = plain;
  }
  IUndoPDFTransaction* GetUndoManager(int32_t reason) override {
    if (reason != 0) SetModified(reason);
    return m_undo;
  }
  void SetUndoManager(IUndoPDFTransaction* manager) override { m_undo = manager; }

  std::map<uint32_t, IObject*> objects;
  int loads = 0;
  bool modified = false;

 private:
  IUndoPDFTransaction* m_undo = nullptr;
  CObjectStorage m_storage;
};

// A memory stream holding `bytes`, positioned at 0.
inline ISmartPtr<IStream> MakeData(std::string_view bytes) {
  ISmartPtr<CMemoryStream> s = CMemoryStream::Create();
  if (!bytes.empty()) s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  s->Rewind();
  return ISmartPtr<IStream>(s);
}

// All bytes of `stream` from its start.
inline std::string ReadAll(IStream* stream) {
  std::string out;
  if (!stream) return out;
  stream->Rewind();
  char buffer[256];
  while (uint32_t n = stream->Read(buffer, sizeof buffer)) out.append(buffer, n);
  return out;
}

}  // namespace Test
}  // namespace PDF
}  // namespace TQ
