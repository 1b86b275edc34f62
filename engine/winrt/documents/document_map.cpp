/*
 * Maps engine documents to their public wrappers and back. WrapDocument picks a wrap function by
 * the document's kind and hands it to WrapAs, which narrows the base reference to the engine type
 * that function takes. UnwrapDocument goes the other way and returns the engine pointer behind a
 * public object, with no reference for the caller to release.
 */
#include "engine/winrt/documents/document_map.h"

#include "engine/documents/composite_document.h"
#include "engine/documents/fragment_document.h"
#include "engine/documents/image_document.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rich_text_document.h"
#include "engine/documents/text_document.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/layout/layout_document.h"
#include "engine/pdf/document/parts/part_document.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/winrt/acquisition/acquisition_document_impl.h"
#include "engine/winrt/documents/document_kinds_impl.h"
#include "engine/winrt/documents/text_document_impl.h"
#include "engine/winrt/layout/layout_impl.h"
#include "engine/winrt/pdf/document_impl.h"
#include "engine/winrt/pdf/navigation_impl.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "engine/winrt/xhtml/rich_text_document_impl.h"
#include "engine/winrt/xps/package_impl.h"
#include "engine/winrt/zugferd/invoice_impl.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"

namespace TQ::UWP {

namespace {

// Both template arguments are deduced from the wrap function's signature, so a case names the
// function alone and the cast below follows from its parameter type.
template <class Engine, class Wrapper>
Platform::CRuntimePtr<IBaseDocument> WrapAs(ISmartPtr<TQ::IBaseDocument>& document,
                                            Platform::CRuntimePtr<Wrapper> (*wrap)(ISmartPtr<Engine>)) {
  ISmartPtr<Engine> typed(dynamic_cast<Engine*>(document.Get()));
  // The kind is a number the document reports, while the cast tests its real class: where the two
  // disagree the result is null, not a wrapper over an interface the object lacks.
  if (!typed) return nullptr;
  return wrap(std::move(typed));
}

}  // namespace

Platform::CRuntimePtr<IBaseDocument> WrapDocument(ISmartPtr<TQ::IBaseDocument> document) {
  if (!document) return nullptr;
  switch (document->GetType()) {
    case DocumentKindImage:
      return WrapAs(document, WrapImageDocument);
    case DocumentKindAcquisition:
      return WrapAs(document, WrapAcquisitionDocument);
    case DocumentKindFragment:
      return WrapAs(document, WrapFragmentDocument);
    case DocumentKindComposite:
      return WrapAs(document, WrapCompositeDocument);
    case DocumentKindDocx:
      return WrapAs(document, WrapSimpleDocument);
    case DocumentKindPDF:
      return WrapAs(document, PDF::MakeDocument);
    case DocumentKindPDFPart:
      return WrapAs(document, PDF::MakePartDocument);
    case DocumentKindZugferdInvoice:
      return WrapAs(document, ZUGFeRD::Impl::WrapInvoiceDocument);
    case DocumentKindXpsPackage:
      return WrapAs(document, XPS::WrapPackage);
    case DocumentKindXpsDocument:
      return WrapAs(document, XPS::WrapDocument);
    case DocumentKindLayout:
      return WrapAs(document, Layout::WrapLayoutDocument);
    case DocumentKindText:
      return WrapAs(document, WrapTextDocument);
    case DocumentKindRichText:
      return WrapAs(document, XHTML::WrapRichTextDocument);
    // A kind with no case ends like a null document or a failed cast, so callers cannot tell the
    // three apart. A new document kind needs a case here, or it stays unwrapped.
    default:
      return nullptr;
  }
}

TQ::IBaseDocument* UnwrapDocument(Platform::IRuntimeObject* object) {
  return UnwrapEngine<TQ::IBaseDocument>(object, EngineFamily::Document);
}

}  // namespace TQ::UWP
