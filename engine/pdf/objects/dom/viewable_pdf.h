/*
 * Declares the adapter that lets the viewer work on a PDF document through the general document
 * provider interface. It keeps one reference to the document for its whole life and one slot for
 * the attached observer, and fetches pages by index on each call. Apart from PreparePage, a page
 * index out of range raises an error.
 */
#pragma once
// A PDF document as the viewer sees it: every operation goes to the document's pages.

#include <cstdint>

#include "engine/foundation/records/document_provider.h"

namespace TQ {
struct tq_rect;
namespace PDF {

class CDest;
class CDoc;
class IPageEx;

class CViewablePDF final : public Viewer::CBaseDocumentProvider {
 public:
  // Throws ErrorInvalidParam for null, so the other methods use the document without testing it.
  explicit CViewablePDF(CDoc* document);

  // PDF page space has 72 units to the inch, the same figure the link and content matrices are
  // built with.
  double GetResolution() override { return 72; }
  uint32_t GetPageCount() override;
  // The size is that of the page as shown, with user unit and rotation applied.
  void GetPageBox(uint32_t index, double& width, double& height) override;
  bool DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) override;
  IBaseDocument* GetDocument() override;
  IBaseDocument* AttachObserver(IRefObject* observer) override;
  void GetPageLabel(WString& label, uint32_t index) override;
  void GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution, double zoom,
                     double offsetX, double offsetY) override;
  bool DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                uint32_t annotFlags) override;
  void GetPageText(WString& text, uint32_t index, uint32_t flags) override;
  IRefObject* GetTextRegions(uint32_t index, uint32_t flags) override;
  bool ExtractText(uint32_t index, uint32_t first, uint32_t last, WString& output) override;
  // Takes the point in viewer space at zoom 1 without rotation; null means no usable link there.
  IRefObject* HitTestLink(double x, double y, uint32_t index, IRefObject* previous) override;
  ICombiner* CreatePDFCombiner(IDocumentEx* target, uint32_t flags) override;
  IRefObject* CreateXpsConverter(IRefObject* package, uint32_t flags) override;
  bool ReplaceText(uint32_t index, uint32_t first, uint32_t end, const char16_t* replacement, uint32_t flags,
                   int32_t option) override;
  bool CompactPage(uint32_t index) override;
  void PreparePage(uint32_t index) override;
  IRefObject* GetExtension() override { return nullptr; }
  uint64_t GetPageTextStamp(uint32_t index) override;
  ::TQ::Content::IRichContent* GetPageContent(uint32_t index, uint32_t contentFlags, tq_matrix& matrix,
                                              tq_rect& pageBox, tq_rect& contentBox) override;

 private:
  // Private, so outside code cannot delete the object or place it on the stack; its life ends
  // through reference counting.
  ~CViewablePDF() override;

  ISmartPtr<IPageEx> Page(uint32_t index);
  // The index of the destination's page (-1 when it is none of this document's) and the target
  // rectangle in that page's viewer space.
  int32_t DestPage(CDest& dest, tq_rect& target);

  ISmartPtr<CDoc> m_document;
  // Declared after m_document, so member destruction would also take it first.
  ISmartPtr<IRefObject> m_observer;
};

}  // namespace PDF
}  // namespace TQ
