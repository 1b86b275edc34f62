/*
 * Keeps scanned images as pages by forwarding nearly everything to a composite document obtained
 * from the application's factory. Adding wraps a bitmap in an image document, and reading unwraps
 * it again.
 */
#include "engine/documents/acquisition_document.h"

#include "engine/documents/composite_document.h"
#include "engine/documents/image_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/bitmap_data.h"

namespace TQ {

CAcquisitionDocument::CAcquisitionDocument()
    : m_pages(CApp::Instance()->GetFactory()->CreateCompositeDocument()) {}

CAcquisitionDocument::~CAcquisitionDocument() = default;

Viewer::IViewableDocument* CAcquisitionDocument::CreateViewable() { return m_pages->CreateViewable(); }
CSearchProvider* CAcquisitionDocument::CreateSearchProvider() { return m_pages->CreateSearchProvider(); }
CPrintProvider* CAcquisitionDocument::CreatePrintProvider() { return m_pages->CreatePrintProvider(); }
void CAcquisitionDocument::Close() { m_pages->Close(); }
uint32_t CAcquisitionDocument::GetImageCount() { return m_pages->GetCount(); }

ISmartPtr<Graphics::IBitmapDataEx> CAcquisitionDocument::GetImageAt(uint32_t index) {
  ISmartPtr<IBaseDocument> part = m_pages->GetAt(index);
  // A part that is no image document gives null here rather than an error.
  auto* image = dynamic_cast<IImageDocument*>(part.Get());
  return image ? image->GetImage() : nullptr;
}

void CAcquisitionDocument::AddImage(Graphics::IBitmapDataEx* image, uint32_t position) {
  if (!image) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IImageDocument> document = CApp::Instance()->GetFactory()->CreateImageDocument();
  // Truncated; SetImage refuses what is no usable resolution.
  const double dpi = image->GetResolution();
  // The range is tested before the cast because converting a double that does not fit is
  // undefined. 299.9 becomes 299, while a negative, too large or NaN value becomes 0.
  const uint32_t resolution = dpi >= 0 && dpi < 4294967296.0 ? static_cast<uint32_t>(dpi) : 0;
  document->SetImage(image, resolution);
  // The insertion comes last, so an image refused by SetImage leaves the pages as they were.
  m_pages->Insert(document.Get(), position);
}

void CAcquisitionDocument::MoveImage(uint32_t from, uint32_t to) { m_pages->Move(from, to); }
void CAcquisitionDocument::RemoveImage(uint32_t index) { m_pages->Remove(index); }

}  // namespace TQ
