#pragma once
// The pages of a generated document as rich contents: the holder that owns them and one
// clipboard page, and the provider of each page, which may be backed by a PDF form object.

#include <cstdint>

#include "engine/content/model/rich_content_provider.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {
class CDoc;
class IXOFormEx;
}  // namespace PDF
namespace Content {

class CRCProvider;

struct CRCHolder {
  CRCHolder();
  ~CRCHolder();
  CRCHolder(const CRCHolder&) = delete;
  CRCHolder& operator=(const CRCHolder&) = delete;

  // A new page; the caller holds the creation reference of the returned content.
  ISmartPtr<IRichContentEx> AddPage(double width, double height, uint32_t formatFlags);
  // A page backed by a copy of the form in `document` (the holder's own document when null);
  // null without a form.
  ISmartPtr<IRichContentEx> AddPageFrom(PDF::CDoc* document, IRefObject* form, uint32_t formatFlags);
  void DestroyItem(CRCProvider* provider);
  // The clipboard page, made on first use; no reference added.
  IRichContentEx* GetClipboard();
  // The holder's own document, made on first use; no reference added.
  PDF::CDoc* GetDocument();
  uint32_t GetPageCount() const { return static_cast<uint32_t>(pages.size()); }
  void Clear();

  ISmartPtr<PDF::CDoc> document;
  tq_vector<ISmartPtr<CRCProvider>> pages;
  ISmartPtr<CRCProvider> clipboardProvider;
  ISmartPtr<IRichContentEx> clipboardContent;
};

class CRCProvider final : public CRefCounter<IRichContentProvider> {
 public:
  CRCProvider(double width, double height, IRichContentEx* content, CRCHolder* holder);

  int32_t GetType() const override;
  bool GetPageBox(tq_rect& box) override;
  void GetMatrix(tq_matrix& matrix) override;
  void GetPlacementMatrix(tq_matrix& matrix) override;
  int32_t ReleaseNotice() override;
  void Load(IRichContentEx* content) override;
  bool Accepts(IRichContentProvider* other) override;
  ISmartPtr<IRefObject> AddPageFrom(IRefObject* object, uint32_t formatFlags) override;
  ISmartPtr<IRefObject> AddPage(double width, double height, uint32_t formatFlags) override;
  CRCHolder* GetHolder() override { return m_holder; }
  IRefObject* GetDocument() override { return nullptr; }
  int32_t GetPageIndex() override { return -1; }
  IAutoText* GetAutoTextInfo() override { return nullptr; }
  int32_t ProviderCommand(int32_t) override { return 0; }
  IRefObject* GetBackingObject() override;
  void Commit(uint32_t argument) override;
  IRefObject* GetBackingDocument() override;
  bool SetPageBox(double width, double height, double dx, double dy) override;
  IRichContentEx* GetClipboard() override;

  // Replaces the backing form and its document.
  void SetBacking(PDF::IXOFormEx* form, PDF::CDoc* document);
  IRichContentEx* GetContent() const { return m_content.Get(); }
  // The holder is going: the provider no longer reaches it.
  void ForgetHolder() { m_holder = nullptr; }

 private:
  ~CRCProvider() override;

  tq_rect m_box;
  ISmartPtr<IRichContentEx> m_content;
  CRCHolder* m_holder;
  ISmartPtr<PDF::CDoc> m_document;
  ISmartPtr<PDF::IXOFormEx> m_form;
};

}  // namespace Content
}  // namespace TQ
