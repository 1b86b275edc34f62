#include "engine/documents/rc_doc_viewable.h"

#include <cmath>
#include <string>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/text_region.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/document/combine/rc_doc_combiner.h"

namespace TQ {
namespace Content {

namespace {

// A point on the rectangle's edge counts as inside, as do points within rounding of it.
bool Holds(const tq_rect& rect, double x, double y) {
  constexpr double kTolerance = 1e-6;
  return x >= rect.x - kTolerance && x <= rect.x + rect.width + kTolerance && y >= rect.y - kTolerance &&
         y <= rect.y + rect.height + kTolerance;
}

}  // namespace

CRCDocViewable::CRCDocViewable(IRCDocExtension* owner) : m_owner(owner) {
  if (!owner) ThrowEngineError(ErrorInvalidParam);
  m_document.Assign(owner->GetDocument());
}

// The viewer goes before the document it shows.
CRCDocViewable::~CRCDocViewable() { m_observer.Reset(); }

CRCDocProvider& CRCDocViewable::Store() {
  CRCDocProvider* store = m_owner->GetPageProvider();
  if (!store) ThrowEngineError(ErrorInvalidUse);
  return *store;
}

ISmartPtr<IRichContentEx> CRCDocViewable::PageContent(uint32_t index) {
  return Store().GetPageContent(index);
}

uint32_t CRCDocViewable::GetPageCount() { return Store().GetPageCount(); }

void CRCDocViewable::GetPageBox(uint32_t index, double& width, double& height) {
  ISmartPtr<IRichContentEx> content = PageContent(index);
  tq_matrix matrix;
  content->GetMatrix(matrix);
  tq_rect box;
  content->GetBounds(matrix, box);
  width = box.width;
  height = box.height;
}

bool CRCDocViewable::DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) {
  ThrowEngineError(ErrorInvalidUse);
}

IBaseDocument* CRCDocViewable::GetDocument() { return ISmartPtr<IBaseDocument>(m_document).Detach(); }

IBaseDocument* CRCDocViewable::AttachObserver(IRefObject* observer) {
  return Viewer::AttachViewer(m_observer, observer, m_document.Get());
}

void CRCDocViewable::GetPageLabel(WString& label, uint32_t index) {
  const WString& name = Store().GetPageName(index);
  if (!name.empty()) {
    label = name;
    return;
  }
  const std::string number = std::to_string(uint64_t{index} + 1);
  label.assign(number.begin(), number.end());
}

void CRCDocViewable::GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution,
                                   double zoom, double offsetX, double offsetY) {
  ISmartPtr<IRichContentEx> content = PageContent(index);
  content->GetMatrix(matrix);
  tq_rect box;
  content->GetBounds(matrix, box);
  matrix.Translate(-(box.x + box.width / 2), -(box.y + box.height / 2), true);
  const double scale = resolution / 72 * zoom;
  matrix.Scale(scale, scale, true);
  matrix.Rotate(rotation, true);
  double halfWidth = scale * box.width / 2;
  double halfHeight = scale * box.height / 2;
  if (rotation % 180 != 0) std::swap(halfWidth, halfHeight);
  matrix.Translate(halfWidth + offsetX, halfHeight + offsetY, true);
}

bool CRCDocViewable::DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                              uint32_t flags, uint32_t) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!drawing) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<IRichContentEx> content = PageContent(index);
  tq_rect box;
  content->GetPageBox(box);
  return drawing->StartRendering(drawing->CreateRichContentRenderer(content.Get()), &matrix, &box, flags);
}

void CRCDocViewable::GetPageText(WString& text, uint32_t index, uint32_t) {
  text = Store().GetPageText(index);
}

IRefObject* CRCDocViewable::GetTextRegions(uint32_t index, uint32_t) {
  ISmartPtr<IRichContentEx> content = PageContent(index);
  tq_matrix matrix;
  content->GetMatrix(matrix);
  ISmartPtr<Graphics::IRegionEx> quads = CApp::Instance()->GetFactory()->CreateRegion();
  WString text;
  content->GetRootCollection()->ExtractText(quads.Get(), matrix, text);
  return MakeRef<CTextRegion>(quads.Get(), std::u16string_view(text.data(), text.size())).Detach();
}

bool CRCDocViewable::ExtractText(uint32_t index, uint32_t first, uint32_t last, WString& output) {
  const WString text = Store().GetPageText(index);
  if (first > last || first >= text.size()) return false;
  output = text.substr(first, last - first + 1);
  return !output.empty();
}

IRefObject* CRCDocViewable::HitTestLink(double x, double y, uint32_t index, IRefObject* previous) {
  CRCDocProvider& store = Store();
  if (index >= store.GetPageCount()) return nullptr;
  const auto& links = store.GetPageLinks(index);
  size_t end = links.size();
  if (previous) {
    for (size_t i = 0; i < links.size(); ++i) {
      if (static_cast<IRefObject*>(links[i].Get()) == previous) end = i;
    }
  }
  for (size_t i = end; i > 0; --i) {
    const tq_rect* rect = CRCDocProvider::GetLinkRect(links[i - 1].Get());
    if (rect && Holds(*rect, x, y)) return ISmartPtr<Viewer::IHotSpot>(links[i - 1]).Detach();
  }
  return nullptr;
}

PDF::ICombiner* CRCDocViewable::CreatePDFCombiner(PDF::IDocumentEx* target, uint32_t flags) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  return MakeRef<PDF::CRCDocToPDFCombiner>(&Store(), target, flags).Detach();
}

IRichContent* CRCDocViewable::GetPageContent(uint32_t index, uint32_t, tq_matrix& matrix, tq_rect& pageBox,
                                             tq_rect& contentBox) {
  ISmartPtr<IRichContentEx> content = PageContent(index);
  GetPageMatrix(index, matrix, 0, 72, 1, 0, 0);
  content->GetPageBox(pageBox);
  contentBox.width = 0;
  contentBox.height = 0;
  return content.Detach();
}

}  // namespace Content
}  // namespace TQ
