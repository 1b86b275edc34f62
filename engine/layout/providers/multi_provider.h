#pragma once
// The multi provider is an ordered list of providers that insert their pages one after the
// other, so that one layout can combine, say, a booklet of part of the source with a poster of
// another page and the pages of other documents. A ref provider, which exists only as a member
// of a multi provider, works like the basic provider over a document of its own; a saved package
// keeps that document as a PDF entry of its own name.

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/layout/providers/basic_providers.h"

namespace TQ {
class IBaseDocument;
namespace Layout {

class IMultiProvider : public IProvider {
 public:
  virtual uint32_t GetCount() = 0;
  // With a reference; ErrorOutOfRange past the last member.
  virtual ISmartPtr<IProvider> GetProvider(uint32_t index) = 0;
  // Type 51 makes a ref provider, other types come from the layout document (type 50 a nested
  // multi provider, at most kMaxProviderNesting deep, else ErrorInvalidParam).
  virtual ISmartPtr<IProvider> AddProvider(int32_t type) = 0;
  // `to` is an insertion position from 0 to the count.
  virtual void MoveProvider(uint32_t from, uint32_t to) = 0;
  virtual void RemoveProvider(uint32_t index) = 0;
  virtual ISmartPtr<IStr> GetProviderName(uint32_t index) = 0;
  virtual void SetProviderName(uint32_t index, const char16_t* name) = 0;

 protected:
  ~IMultiProvider() = default;
};

class IRefProvider : public IBasicProvider {
 public:
  // With a reference, or null.
  virtual ISmartPtr<IBaseDocument> GetRefDocument() = 0;
  // Null lets the document go; the name stays. ErrorInvalidParam for this layout document or a
  // document that leads back to it.
  virtual void SetRefDocument(IBaseDocument* document) = 0;
  // The entry name of the document in a package; made from a new GUID on first request.
  virtual ISmartPtr<IStr> GetRefDocName() = 0;

 protected:
  ~IRefProvider() = default;
};

class IRefProviderEx : public IRefProvider {
 public:
  // As SetRefDocument, and sets the name (null empties it). A name must be a valid package entry
  // name (IsValidEntryName), else ErrorInvalidParam and nothing changes.
  virtual void SetRefDocument(IBaseDocument* document, const char16_t* name) = 0;
  using IRefProvider::SetRefDocument;

 protected:
  ~IRefProviderEx() = default;
};

class CMultiProvider final : public CProvider<IMultiProvider, 50> {
 public:
  // `depth` counts this provider and the multi providers it sits in.
  CMultiProvider(CLayoutDocument* document, uint32_t depth = 1);

  // A multi provider has no page set of its own: ErrorInvalidUse.
  void SetPageSet(int32_t, const char16_t*, int32_t, bool) override { ThrowEngineError(ErrorInvalidUse); }
  uint32_t InsertPages(uint32_t position) override;
  uint32_t GetCount() override { return static_cast<uint32_t>(m_members.size()); }
  ISmartPtr<IProvider> GetProvider(uint32_t index) override;
  ISmartPtr<IProvider> AddProvider(int32_t type) override;
  void MoveProvider(uint32_t from, uint32_t to) override;
  void RemoveProvider(uint32_t index) override;
  ISmartPtr<IStr> GetProviderName(uint32_t index) override;
  void SetProviderName(uint32_t index, const char16_t* name) override;

  void SaveProperties(XML::Node* providerElement, IPackage* package) override;
  void LoadProperties(XML::Node* providerElement, IPackage* package) override;

 private:
  struct CMember {
    ISmartPtr<IProvider> provider;
    WString name;
  };

  ~CMultiProvider() override = default;

  CMember& Member(uint32_t index);

  uint32_t m_depth;
  tq_vector<CMember> m_members;
};

class CRefProvider final : public CProvider<IRefProviderEx, 51> {
 public:
  using CProvider::CProvider;

  uint32_t InsertPages(uint32_t position) override;
  ISmartPtr<IDecoElement> GetBack(bool create, bool reset) override {
    return AccessDeco(m_back, GetDocument(), create, reset);
  }
  ISmartPtr<IDecoElement> GetOver(bool create, bool reset) override {
    return AccessDeco(m_over, GetDocument(), create, reset);
  }
  ISmartPtr<IBaseDocument> GetRefDocument() override { return m_refDocument; }
  void SetRefDocument(IBaseDocument* document) override;
  ISmartPtr<IStr> GetRefDocName() override;
  void SetRefDocument(IBaseDocument* document, const char16_t* name) override;

  void SaveProperties(XML::Node* providerElement, IPackage* package) override;
  void LoadProperties(XML::Node* providerElement, IPackage* package) override;

  // The referenced document as the bytes of a PDF file, or null without one.
  ISmartPtr<IStream> SaveRefDocument();

 private:
  ~CRefProvider() override = default;

  ISmartPtr<IDecoElement> m_back;
  ISmartPtr<IDecoElement> m_over;
  ISmartPtr<IBaseDocument> m_refDocument;
  WString m_refName;
};

}  // namespace Layout
}  // namespace TQ
