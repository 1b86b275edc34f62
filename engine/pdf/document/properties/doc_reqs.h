#pragma once
// The features a reader must support to process the document: the catalog's "Requirements"
// array of requirement dictionaries (type "S", version "V", handlers "RH", "Penalty").
// Types and versions are names in the system code page.

#include <cstdint>

#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace PDF {

class CDocReq;
class IRawProps;

class IDocReqs {
 public:
  virtual uint32_t GetCount() = 0;
  // Null for an element that is not a dictionary; ErrorOutOfRange beyond the array.
  virtual ISmartPtr<CDocReq> GetAt(uint32_t index) = 0;
  // The index of the last requirement of the type, or -1.
  virtual int32_t Find(const char16_t* type) = 0;
  virtual ISmartPtr<CDocReq> Add(const char16_t* type) = 0;
  virtual void RemoveAt(uint32_t index) = 0;

 protected:
  ~IDocReqs() = default;
};

class IDocReq : public IRefObject {
 public:
  // "S": the type of the requirement (GetType is the object kind of every counted object).
  virtual ISmartPtr<IStr> GetReqType() = 0;
  virtual ISmartPtr<IStr> GetVersion() = 0;
  virtual void SetVersion(const char16_t* version) = 0;
  virtual ISmartPtr<IStr> GetExtensionBaseVersion(const char16_t* prefix) = 0;
  virtual uint32_t GetExtensionLevel(const char16_t* prefix) = 0;
  // A null base version removes the extension.
  virtual void SetExtension(const char16_t* prefix, const char16_t* baseVersion, uint32_t level) = 0;
  virtual uint32_t GetPenalty() = 0;
  virtual void SetPenalty(uint32_t penalty) = 0;
  // Views of the handler, encryption and signature entries (new references) or null; `create`
  // replaces the entry by a new empty one.
  virtual IRawProps* GetHandlers(bool create, bool dictionary) = 0;
  virtual IRawProps* GetEncrypt(bool create) = 0;
  virtual IRawProps* GetDigSig(bool create) = 0;

 protected:
  ~IDocReq() = default;
};

// Plain object owned by the catalog object.
class CDocReqs final : public IDocReqs {
 public:
  explicit CDocReqs(IDictionary* catalog);

  uint32_t GetCount() override;
  ISmartPtr<CDocReq> GetAt(uint32_t index) override;
  int32_t Find(const char16_t* type) override;
  ISmartPtr<CDocReq> Add(const char16_t* type) override;
  void RemoveAt(uint32_t index) override;

 private:
  IArray* GetArray(bool create);

  IDictionary* m_catalog;
};

class CDocReq final : public CDocObjectT<IDocReq> {
 public:
  static constexpr int32_t kKind = DocObjectRequirement;
  explicit CDocReq(IDictionary* requirement);
  int32_t GetKindTag() const override { return kKind; }

  // The object kind (GetType) stays unimplemented: requirements have none of their own.
  ISmartPtr<IStr> GetReqType() override;
  ISmartPtr<IStr> GetVersion() override;
  void SetVersion(const char16_t* version) override;
  ISmartPtr<IStr> GetExtensionBaseVersion(const char16_t* prefix) override;
  uint32_t GetExtensionLevel(const char16_t* prefix) override;
  void SetExtension(const char16_t* prefix, const char16_t* baseVersion, uint32_t level) override;
  uint32_t GetPenalty() override;
  void SetPenalty(uint32_t penalty) override;
  IRawProps* GetHandlers(bool create, bool dictionary) override;
  IRawProps* GetEncrypt(bool create) override;
  IRawProps* GetDigSig(bool create) override;

 private:
  ~CDocReq() override = default;

  IDictionary* GetExtension(const char16_t* prefix);
  IRawProps* GetDictionaryView(const char* key, bool create);
};

}  // namespace PDF
}  // namespace TQ
