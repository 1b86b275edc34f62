#pragma once
// The one-page view in which a decoration element is edited in place: it draws the layout page
// or the provider's sample page around the decoration, leaving the decoration itself to the
// editing tools. CDecoDocument is the empty document the view reports as its own.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/layout/providers/provider.h"

namespace TQ {
namespace Content {
class IRichContentEx;
}
namespace Layout {

class CPage;

// The view for editing `decoration` on layout page `page`: of the whole page for placeholder -1,
// else of that placeholder's rectangle. ErrorInvalidParam without a decoration or for another
// placeholder index.
ISmartPtr<Viewer::IViewableDocument> CreatePageDecoViewable(CPage* page, IDecoElement* decoration,
                                                            int32_t placeholder, const tq_matrix* matrix);

class CDecoDocument final : public CRefCounter<CBaseEventDocument<IBaseDocument>> {
 public:
  int32_t GetType() const override { return DocumentKindDecorated; }
  Viewer::IViewableDocument* CreateViewable() override { return nullptr; }
  CSearchProvider* CreateSearchProvider() override { return nullptr; }
  CPrintProvider* CreatePrintProvider() override { return nullptr; }
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  void Close() override {}

 private:
  ~CDecoDocument() override = default;
};

class CDecoViewable final : public Viewer::CBaseDocumentProvider {
 public:
  // The view of layout page `page` (which must outlive the view) for the decoration of the whole
  // page (`placeholder` -1) or of one placeholder, under an extra page matrix when given.
  CDecoViewable(IDecoElement* decoration, CPage* page, int32_t placeholder, const tq_matrix* matrix);
  // The view of sample page `index` of a provider, kept alive through `owner`.
  CDecoViewable(IDecoElement* decoration, IRefObject* owner, IProviderEx* provider, int32_t index);

  double GetResolution() override { return 72; }
  uint32_t GetPageCount() override { return 1; }
  void GetPageBox(uint32_t index, double& width, double& height) override;
  bool DrawPageDefault(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                       uint32_t flags) override {
    return DrawPage(index, context, matrix, flags, 0);
  }
  IBaseDocument* GetDocument() override;
  IBaseDocument* AttachObserver(IRefObject* observer) override {
    return Viewer::AttachViewer(m_observer, observer, m_document.Get());
  }
  void GetPageLabel(WString& label, uint32_t) override { label.clear(); }
  void GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution, double zoom,
                     double offsetX, double offsetY) override;
  bool DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                uint32_t extra) override;
  void GetPageText(WString& text, uint32_t, uint32_t) override { text.clear(); }
  IRefObject* GetTextRegions(uint32_t, uint32_t) override { return nullptr; }
  bool ExtractText(uint32_t, uint32_t, uint32_t, WString&) override { return false; }
  IRefObject* HitTestLink(double, double, uint32_t, IRefObject*) override { return nullptr; }
  PDF::ICombiner* CreatePDFCombiner(PDF::IDocumentEx*, uint32_t) override { return nullptr; }
  IRefObject* CreateXpsConverter(IRefObject*, uint32_t) override { return nullptr; }
  bool ReplaceText(uint32_t, uint32_t, uint32_t, const char16_t*, uint32_t, int32_t) override {
    return false;
  }
  bool CompactPage(uint32_t) override { return false; }
  IRefObject* GetExtension() override { return nullptr; }

  // Writes where the decoration sits on the page (points) and returns its content with a
  // reference, or null without a decoration.
  ISmartPtr<Content::IRichContentEx> GetDecoContent(tq_rect& rect);

 private:
  ~CDecoViewable() override = default;

  ISmartPtr<CDecoDocument> m_document;
  ISmartPtr<IDecoElement> m_decoration;
  tq_rect m_decoRect{0, 0, 0, 0};
  tq_matrix m_matrix;
  double m_width = 0;
  double m_height = 0;
  ISmartPtr<IRefObject> m_observer;
  CPage* m_page = nullptr;
  ISmartPtr<IRefObject> m_providerOwner;
  IProviderEx* m_provider = nullptr;
  int32_t m_providerPage = 0;
};

}  // namespace Layout
}  // namespace TQ
