#pragma once
// Dictionaries and the dictionary part of streams: the entries object holds the keys, the
// dictionary adds change reporting, modified marks, its document and an attached document
// object of another subsystem.

#include <cstdint>
#include <string_view>

#include "engine/pdf/objects/model/container_object.h"

namespace TQ {
namespace PDF {

template <class I>
class CDictionaryT : public CContainerObject<I> {
 public:
  // With no entries, the dictionary makes its own through the document's factory.
  CDictionaryT(IDictEntries* entries, IDOMService* dom, bool parsed);
  ~CDictionaryT() override;

  int32_t GetType() const override { return ObjectDictionary; }
  void Write(IStreamWriter* writer) override;
  void Accept(IObjectWalker* walker, uint32_t walkFlags) override;
  IObject* Clone(IObjectFactory* factory, IIndirectCloner* cloner) override;

  IObject* Get(std::string_view key) const override { return m_entries->Get(key); }
  void Set(std::string_view key, IObject* value) override;
  bool Remove(std::string_view key) override;
  IObject* GetResolved(std::string_view key) override { return m_entries->GetResolved(key); }
  IBoolean* GetBoolean(std::string_view key) override { return m_entries->GetBoolean(key); }
  INumeric* GetNumeric(std::string_view key) override { return m_entries->GetNumeric(key); }
  IName* GetName(std::string_view key) override { return m_entries->GetName(key); }
  IString* GetString(std::string_view key) override { return m_entries->GetString(key); }
  IDictionary* GetDictionary(std::string_view key) override { return m_entries->GetDictionary(key); }
  IArray* GetArray(std::string_view key) override { return m_entries->GetArray(key); }
  IStreamObject* GetStream(std::string_view key) override { return m_entries->GetStream(key); }
  uint32_t GetCount() const override { return m_entries->GetCount(); }
  const DictEntry* GetEntryAt(uint32_t index) const override { return m_entries->GetEntryAt(index); }
  void SetParent(IObject* parent) override { m_entries->SetParent(this->TakeParent(parent)); }
  void CopyMissingTo(IDictEntries* target, IIndirectCloner* cloner) override {
    m_entries->CopyMissingTo(target, cloner);
  }
  void Clear() override;

  IDictEntries* GetEntries() const override { return m_entries; }
  void SetEntries(IDictEntries* entries) override;
  IRefObject* GetDocObject() const override { return m_docObject; }
  void SetDocObject(IRefObject* object) override;
  IObjectFactory* GetObjectFactory() const override;
  IDOMService* GetDOM() const override { return this->m_dom; }

 protected:
  // Lets an attached document object write its state back (walk flag WalkFlushDocObjects).
  void FlushDocObject();
  void WriteSignatureForm(IStreamWriter* writer);

  IDictEntries* m_entries;
  IRefObject* m_docObject = nullptr;
};

using CDictionary = CDictionaryT<IDictionary>;

extern template class CDictionaryT<IDictionary>;
extern template class CDictionaryT<IStreamObject>;

}  // namespace PDF
}  // namespace TQ
