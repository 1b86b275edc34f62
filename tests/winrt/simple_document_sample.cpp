// The boundary sweep's simple document: no engine document of rich-content pages exists in the
// library yet, so the sweep's one is an empty document of no pages that refuses every page.

#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/errors.h"
#include "engine/winrt/documents/document_kinds_impl.h"

namespace TQ {
namespace {

class CEmptySimpleDocument final : public CRefCounter<CBaseEventDocument<Content::ISimpleDocument>> {
 public:
  int32_t GetType() const override { return DocumentKindDocx; }
  Viewer::IViewableDocument* CreateViewable() override { return nullptr; }
  CSearchProvider* CreateSearchProvider() override { return nullptr; }
  CPrintProvider* CreatePrintProvider() override { return nullptr; }
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  void Close() override {}
  uint32_t GetPageCount() override { return 0; }
  ISmartPtr<Content::CRCOutline> GetOutlineRoot() override { return nullptr; }
  ISmartPtr<Content::CRCOutline> FindOutlineItem(uint32_t) override { ThrowEngineError(ErrorInvalidParam); }
  void ResolveLinks() override {}
  ISmartPtr<Graphics::IBitmapDataEx> RenderPages(const ColorRecord&, double, uint32_t, uint32_t) override {
    ThrowEngineError(ErrorOutOfRange);
  }
  ISmartPtr<IStr> GetText(uint32_t, uint32_t) override { ThrowEngineError(ErrorOutOfRange); }
  void DeletePage(uint32_t) override { ThrowEngineError(ErrorOutOfRange); }
};

}  // namespace

namespace UWP::Impl {

Platform::CRuntimePtr<SimpleDocument> SampleSimpleDocument() {
  return WrapSimpleDocument(MakeRef<CEmptySimpleDocument>());
}

}  // namespace UWP::Impl
}  // namespace TQ
