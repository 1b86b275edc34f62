#include "engine/pdf/objects/dom/viewable_pdf.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/navigation/page_labels.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_text.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/combine/pdf_combiner.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"

namespace TQ {
namespace PDF {

CViewablePDF::CViewablePDF(CDoc* document) : m_document(document) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
}

// The observer goes before the document it observes.
CViewablePDF::~CViewablePDF() { m_observer.Reset(); }

uint32_t CViewablePDF::GetPageCount() { return m_document->GetPages()->GetCount(); }

ISmartPtr<IPageEx> CViewablePDF::Page(uint32_t index) {
  if (index >= GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  return m_document->GetPages()->GetPage(index);
}

void CViewablePDF::GetPageBox(uint32_t index, double& width, double& height) {
  ISmartPtr<IPageEx> page = Page(index);
  tq_rect box;
  page->GetPageBox(box);
  const double unit = page->GetUserUnit();
  width = box.width * unit;
  height = box.height * unit;
  if ((page->GetRotate() + 360) % 180 != 0) std::swap(width, height);
}

bool CViewablePDF::DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) {
  ThrowEngineError(ErrorInvalidUse);
}

IBaseDocument* CViewablePDF::GetDocument() {
  m_document->AddRef();
  return m_document.Get();
}

IBaseDocument* CViewablePDF::AttachObserver(IRefObject* observer) {
  if (!observer) {
    m_observer.Reset();
    return nullptr;
  }
  if (m_observer) ThrowEngineError(ErrorInvalidParam);
  // The viewer's canvas takes the document's undo context: that side arrives with the viewer.
  ThrowEngineError(ErrorNotImplemented);
}

void CViewablePDF::GetPageLabel(WString& label, uint32_t index) {
  Page(index);
  label = m_document->GetDom().GetDocProps()->GetPageLabels()->GetLabel(index);
}

void CViewablePDF::GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution,
                                 double zoom, double offsetX, double offsetY) {
  Page(index)->GetPageMatrix(matrix, rotation, resolution, zoom, offsetX, offsetY);
}

bool CViewablePDF::DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                            uint32_t flags, uint32_t annotFlags) {
  return Page(index)->DrawPage(context, matrix, flags, annotFlags);
}

void CViewablePDF::GetPageText(WString& text, uint32_t index, uint32_t flags) {
  TextOptions options;
  options.flags = flags;
  ISmartPtr<IStr> extracted = Page(index)->ExtractText(options);
  text = extracted && extracted->GetText() ? WString(extracted->GetText()) : WString();
}

IRefObject* CViewablePDF::GetTextRegions(uint32_t index, uint32_t flags) {
  TextOptions options;
  options.flags = flags;
  return Page(index)->GetTextRegions(options);
}

bool CViewablePDF::ExtractText(uint32_t index, uint32_t first, uint32_t last, WString& output) {
  WString text;
  GetPageText(text, index, 0);
  if (first > last || first >= text.size()) return false;
  output = text.substr(first, last - first + 1);
  return !output.empty();
}

IRefObject* CViewablePDF::HitTestLink(double, double, uint32_t, IRefObject*) {
  ThrowEngineError(ErrorNotImplemented);
}

ICombiner* CViewablePDF::CreatePDFCombiner(IDocumentEx* target, uint32_t flags) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  if (m_document->GetDocCollections()->GetCatalog()->Get("Collection")) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<CPDFCombiner> combiner = MakeRef<CPDFCombiner>(m_document.Get(), target->GetDOMService(), flags);
  combiner->AddRef();
  return combiner.Get();
}

IRefObject* CViewablePDF::CreateXpsConverter(IRefObject*, uint32_t) { ThrowEngineError(ErrorNotImplemented); }

bool CViewablePDF::ReplaceText(uint32_t index, uint32_t first, uint32_t end, const char16_t* replacement,
                               uint32_t flags, int32_t option) {
  return Page(index)->ReplaceText(first, end, replacement, flags, static_cast<uint32_t>(option));
}

bool CViewablePDF::CompactPage(uint32_t index) {
  Page(index)->Compact(15);
  return true;
}

}  // namespace PDF
}  // namespace TQ
