#pragma once
// An XPS package, or one of its fixed documents, as the viewer, the search provider and the print
// provider see it: page sizes in 1/96 inch, page matrices, drawing, text and link hot spots. It
// holds no pages of its own; each call finds the page and hands it the work.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/document_provider.h"

namespace TQ {
namespace XPS {

class CDocument;
class CPackage;
class CPage;

class CViewableXPS final : public Viewer::CBaseDocumentProvider {
 public:
  // Over one document the page indexes are that document's; without one, the whole sequence's.
  CViewableXPS(CPackage* package, CDocument* document);

  double GetResolution() override { return 96; }
  uint32_t GetPageCount() override;
  void GetPageBox(uint32_t index, double& width, double& height) override;
  bool DrawPageDefault(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                       uint32_t flags) override;
  IBaseDocument* GetDocument() override;
  IBaseDocument* AttachObserver(IRefObject* observer) override;
  // "1" for the first page; ErrorOutOfRange past the last.
  void GetPageLabel(WString& label, uint32_t index) override;
  void GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution, double zoom,
                     double offsetX, double offsetY) override;
  bool DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                uint32_t annotFlags) override;
  void GetPageText(WString& text, uint32_t index, uint32_t flags) override;
  // The page's text with one quadrilateral per code unit (a text region, new reference).
  IRefObject* GetTextRegions(uint32_t index, uint32_t flags) override;
  Graphics::IRegion* GetTextRangeRegion(uint32_t index, uint32_t first, uint32_t end,
                                        uint32_t flags) override;
  bool ExtractText(uint32_t index, uint32_t first, uint32_t last, WString& output) override;
  // The link under the point (device units of the page at 96 dpi, zoom 1): an external hot spot
  // for an http, https or mailto address, a local one for a page of the package; with `previous`,
  // the next link below it. Addresses of any other scheme are not offered.
  IRefObject* HitTestLink(double x, double y, uint32_t index, IRefObject* previous) override;
  // Over one document its pages; over the package every document's, in sequence order.
  PDF::ICombiner* CreatePDFCombiner(PDF::IDocumentEx* target, uint32_t flags) override;
  // The combiner into an XPS document (CDocument): the same over one document or the package.
  IRefObject* CreateXpsConverter(IRefObject* package, uint32_t flags) override;
  // XPS pages keep no text to replace.
  bool ReplaceText(uint32_t index, uint32_t first, uint32_t end, const char16_t* replacement, uint32_t flags,
                   int32_t option) override;
  // Lets go of the page's markup (written back first).
  bool CompactPage(uint32_t index) override;
  IRefObject* GetExtension() override { return nullptr; }

  // The page at `index`, with a reference; ErrorOutOfRange past the last page.
  ISmartPtr<CPage> GetPage(uint32_t index);

 private:
  ~CViewableXPS() override;

  ISmartPtr<CPackage> m_package;
  ISmartPtr<CDocument> m_document;
  ISmartPtr<IRefObject> m_observer;
};

}  // namespace XPS
}  // namespace TQ
