#pragma once
// The viewable form of a layout document: what the viewer, search and print see of it. Page
// sizes are in points at 72 units per inch; each page is drawn by a Graphics::CLayoutRenderer.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/document_provider.h"

namespace TQ {
namespace Layout {

class CLayoutDocument;
class CLink;

class CViewableDocument final : public Viewer::CBaseDocumentProvider {
 public:
  explicit CViewableDocument(CLayoutDocument* document);

  double GetResolution() override { return 72; }
  uint32_t GetPageCount() override;
  void GetPageBox(uint32_t index, double& width, double& height) override;
  // Not offered: ErrorInvalidUse.
  bool DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) override;
  IBaseDocument* GetDocument() override;
  IBaseDocument* AttachObserver(IRefObject* observer) override;
  // The index itself in decimal digits.
  void GetPageLabel(WString& label, uint32_t index) override;
  void GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution, double zoom,
                     double offsetX, double offsetY) override;
  bool DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                uint32_t extra) override;
  // The texts of the pages the placeholders show, one after another, so that a search finds a
  // word on every layout page that shows it.
  void GetPageText(WString& text, uint32_t index, uint32_t flags) override;
  // The text regions of the shown pages in the same order, their characters' areas carried
  // through the placeholders onto the layout page.
  IRefObject* GetTextRegions(uint32_t index, uint32_t flags) override;
  bool ExtractText(uint32_t, uint32_t, uint32_t, WString&) override { return false; }
  // The last link of the page under the point (in page points), or the one before `previous`;
  // a hot spot of the viewer with one reference, or null.
  IRefObject* HitTestLink(double x, double y, uint32_t index, IRefObject* previous) override;
  // The layout's pages as new pages of the target (ErrorInvalidParam without one).
  PDF::ICombiner* CreatePDFCombiner(PDF::IDocumentEx* target, uint32_t flags) override;
  IRefObject* CreateXpsConverter(IRefObject*, uint32_t) override { return nullptr; }
  bool ReplaceText(uint32_t, uint32_t, uint32_t, const char16_t*, uint32_t, int32_t) override {
    return false;
  }
  bool CompactPage(uint32_t) override { return false; }
  void PreparePage(uint32_t index) override;
  IRefObject* GetExtension() override { return nullptr; }

  // The last link of page `index` containing (x, y), searching before `after` when given.
  CLink* FindLinkAt(double x, double y, uint32_t index, const CLink* after);
  CLayoutDocument* GetLayoutDocument() const { return m_document.Get(); }

 private:
  ~CViewableDocument() override;

  ISmartPtr<CLayoutDocument> m_document;
  ISmartPtr<IRefObject> m_observer;
};

}  // namespace Layout
}  // namespace TQ
