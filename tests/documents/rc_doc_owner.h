/*
 * Passes page work through to a page store that the document makes for itself and hands its own
 * pointer, so each test gets a document and store as one unit. Search, printing and closing do
 * nothing here; tests reach those of the store through the direct accessor.
 */
#pragma once
// The document that owns a page store, as the rich-text and word-processing documents do.

#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"

namespace TQ::Testing {

class CRCDocOwner final : public CRefCounter<CBaseEventDocument<IBaseDocument>>,
                          public Content::IRCDocExtension {
 public:
  CRCDocOwner() : m_store(MakeRef<Content::CRCDocProvider>(this)) {}

  Viewer::IViewableDocument* CreateViewable() override { return m_store->CreateViewable(); }
  CSearchProvider* CreateSearchProvider() override { return nullptr; }
  CPrintProvider* CreatePrintProvider() override { return nullptr; }
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  void Close() override {}
  IBaseDocument* GetDocument() override { return this; }
  Content::CRCDocProvider* GetPageProvider() override { return m_store.Get(); }

  Content::CRCDocProvider& Store() { return *m_store; }

 private:
  // Private, so an instance ends only through its reference count.
  ~CRCDocOwner() override = default;

  ISmartPtr<Content::CRCDocProvider> m_store;
};

}  // namespace TQ::Testing
