#include "engine/pdf/document/combine/image_combiner.h"

#include <cmath>

#include "engine/documents/image_document.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/objects/dom/dom_service.h"

namespace TQ {
namespace PDF {

namespace {

// Automatic choice of compression by the target's raster options, JPEG at quality 50.
constexpr int32_t kAutomaticCompression = 255;
constexpr int32_t kQuality = 50;

}  // namespace

CImageCombiner::CImageCombiner(CViewableImage* source, IDOMService* target)
    : m_source(source), m_target(target) {
  if (!source || !target || !target->GetDocCollections()) ThrowEngineError(ErrorInvalidParam);
}

CImageCombiner::~CImageCombiner() = default;

double CImageCombiner::PlacedResolution(Graphics::IBitmapData* frame) {
  const double dpi = frame->GetResolution();
  if (!std::isfinite(dpi) || !(dpi > 0)) return kDefaultResolution;
  // PNG and BMP keep whole dots per metre, which hold no whole dots-per-inch figure exactly (72
  // is stored as 2834 or 2835): a resolution within one such unit of a whole figure places the
  // page at that figure, so that a 72 dpi image makes a page of exactly its pixels.
  constexpr double kDotPerMetre = 0.0254;
  const double whole = std::round(dpi);
  return std::fabs(dpi - whole) <= kDotPerMetre ? whole : dpi;
}

void CImageCombiner::CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, ICombineStatus* status) {
  const uint32_t count = m_source->GetPageCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (status && !status->OnProgress(i, count)) break;
    CombinePage(i, targetIndex + i, annotKinds);
  }
}

void CImageCombiner::CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t) {
  IDocCollections* collections = m_target->GetDocCollections();
  IPagesEx* pages = collections->GetPages();
  if (pageIndex >= m_source->GetPageCount() || targetIndex > pages->GetCount())
    ThrowEngineError(ErrorOutOfRange);
  Graphics::IBitmapDataEx* frame = m_source->GetFrame(pageIndex);
  // The image is made from all of the frame's pixels at once.
  if (uint64_t{frame->GetWidth()} * frame->GetHeight() > Filters::GetPixelLimit())
    ThrowEngineError(ErrorOutOfMemory);
  ISmartPtr<IRefObject> image = collections->CreateImage(frame, kAutomaticCompression, kQuality);
  const double scale = 72 / PlacedResolution(frame);
  ISmartPtr<IPageEx> page = pages->InsertNewPage(targetIndex);
  // The new page has no box yet: it takes the size of the placed image.
  page->PlaceXObjectCore(image.Get(), tq_matrix(scale, 0, 0, scale, 0, 0), false, 1 | kPlaceFit);
}

void CImageCombiner::Finish() { m_target->SetModified(ModifyReasonEdit); }

}  // namespace PDF
}  // namespace TQ
