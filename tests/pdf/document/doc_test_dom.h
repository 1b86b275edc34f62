#pragma once
// A small document for the document-structure tests: an object storage, an event sink that
// records what it hears, the document's undo transaction, and builders for the
// objects of a page tree as a file would give them (parsed, indirect).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/undo_list.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/object_storage.h"
#include "engine/pdf/objects/undo/undo_pdf_transaction.h"

namespace TQ {
namespace PDF {
namespace Test {

// The document's undo transaction and the list its records and steps join.
struct CUndoRecorder {
  CUndoRecorder()
      : list(MakeRef<Viewer::CUndoList>()), transaction(MakeRef<CUndoPDFTransaction>(nullptr, list.Get())) {}
  // Records of object changes in the list (page steps are not records).
  int Records() const {
    int n = 0;
    for (uint32_t i = 0; i < list->GetCount(); ++i) n += dynamic_cast<CUndoPDFDom*>(list->GetAt(i)) ? 1 : 0;
    return n;
  }
  ISmartPtr<Viewer::CUndoList> list;
  ISmartPtr<CUndoPDFTransaction> transaction;
};

class CDocTestDom final : public IRelay, public IDOMService, public IBaseDocEvents {
 public:
  CDocTestDom() : m_storage(this) {}

  IObjectFactory* Factory() { return &m_storage; }

  // IObject: the document itself.
  int32_t GetType() const override { return ObjectRelay; }
  uint8_t GetFlags() const override { return 0; }
  void SetFlags(uint8_t) override {}
  uint32_t GetObjNum() const override { return 0; }
  void SetObjNum(uint32_t) override {}
  void Write(IStreamWriter*) override {}
  void Accept(IObjectWalker*, uint32_t) override {}
  IObject* Clone(IObjectFactory*, IIndirectCloner*) override { return nullptr; }
  IObject* ResolveReference(IIndirect*) override { return nullptr; }

  OS::ICriticalSection* GetLock() override { return nullptr; }
  IObject* GetDomObject() override { return this; }
  IObjectFactory* GetObjectStorage() override { return &m_storage; }
  bool SetModified(int32_t) override {
    modified = true;
    return true;
  }
  void DecodeStream(IStreamObject* stream, ISmartPtr<IStream>& out, bool) override {
    out = stream->GetData();
  }
  void GetRawStreamData(IStreamObject* stream, ISmartPtr<IStream>& out) override { out = stream->GetData(); }
  IBaseDocEvents* GetEventSink() override { return this; }
  IUndoPDFTransaction* GetUndoManager(int32_t reason) override {
    if (reason != 0) SetModified(reason);
    return m_undo;
  }
  void SetUndoManager(IUndoPDFTransaction* manager) override { m_undo = manager; }

  bool FireEvent(int32_t code, int32_t value) override {
    events.emplace_back(code, value);
    return false;
  }

  // Builders. Objects made here look parsed: no flags until they are referenced.
  IDictionary* Dict(std::initializer_list<std::pair<const char*, IObject*>> entries = {}) {
    IDictionary* dict = m_storage.CreateDictionary(nullptr, true);
    for (const auto& [key, value] : entries) dict->GetEntries()->Set(key, value);
    return dict;
  }
  IArray* Array(std::initializer_list<IObject*> items = {}) {
    IArray* array = m_storage.CreateArray(true);
    for (IObject* item : items) array->Add(item);
    return array;
  }
  IObject* Ref(IObject* target) { return m_storage.CreateReference(target); }
  IObject* Name(const char* name) { return m_storage.CreateName(name, true, true); }
  IObject* Num(double value) { return m_storage.CreateNumeric(value, true, true); }
  IArray* Box(double x1, double y1, double x2, double y2) {
    return Array({Num(x1), Num(y1), Num(x2), Num(y2)});
  }
  // A page-tree node over `kids`, each linked back to it.
  IDictionary* Node(std::initializer_list<IDictionary*> kids) {
    IDictionary* node = Dict({{"Type", Name("Pages")}});
    IArray* array = Array();
    for (IDictionary* kid : kids) {
      array->Add(Ref(kid));
      kid->GetEntries()->Set("Parent", Ref(node));
    }
    double leaves = 0;
    for (IDictionary* kid : kids) {
      INumeric* count = kid->GetNumeric("Count");
      leaves += count ? count->GetReal() : 1;
    }
    node->GetEntries()->Set("Kids", array);
    node->GetEntries()->Set("Count", Num(leaves));
    return node;
  }
  IDictionary* Page() { return Dict({{"Type", Name("Page")}}); }

  std::vector<std::pair<int32_t, int32_t>> events;
  bool modified = false;

 private:
  IUndoPDFTransaction* m_undo = nullptr;
  CObjectStorage m_storage;
};

}  // namespace Test
}  // namespace PDF
}  // namespace TQ
