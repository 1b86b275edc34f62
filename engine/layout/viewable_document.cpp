/*
 * Presents a layout document through the viewer's document interface, mostly by passing calls on
 * to its pages. Text is gathered by walking a page's placeholders and asking the document each one
 * shows, with character areas mapped onto the layout page. Links are searched from last to first,
 * and a hit becomes a hot spot that can be passed back to find the next link beneath it.
 */
#include "engine/layout/viewable_document.h"

#include <string>

#include "engine/content/text/text_region.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/navigation.h"
#include "engine/layout/placeholder.h"
#include "engine/pdf/document/combine/layout_combiner.h"
#include "engine/viewer/hot_spot.h"

namespace TQ {
namespace Layout {

CViewableDocument::CViewableDocument(CLayoutDocument* document) : m_document(document) {}

CViewableDocument::~CViewableDocument() = default;

uint32_t CViewableDocument::GetPageCount() { return m_document->GetPageCount(); }

void CViewableDocument::GetPageBox(uint32_t index, double& width, double& height) {
  IPageEx* page = m_document->GetPage(index);
  width = page->GetWidth();
  height = page->GetHeight();
}

bool CViewableDocument::DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) {
  ThrowEngineError(ErrorInvalidUse);
}

IBaseDocument* CViewableDocument::GetDocument() {
  // The caller receives a reference of its own, besides the one m_document keeps.
  m_document->AddRef();
  return m_document.Get();
}

IBaseDocument* CViewableDocument::AttachObserver(IRefObject* observer) {
  return Viewer::AttachViewer(m_observer, observer, static_cast<IBaseDocument*>(m_document.Get()));
}

void CViewableDocument::GetPageLabel(WString& label, uint32_t index) {
  if (index >= m_document->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  // The label counts from zero, so the first page is "0". Digits are plain ASCII, so they can be
  // widened one by one.
  const std::string digits = std::to_string(index);
  label.assign(digits.begin(), digits.end());
}

// The resolution goes into the scale: 96 units per inch at zoom 1.5 gives 1.5 * 96 / 72 = 2.
void CViewableDocument::GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution,
                                      double zoom, double offsetX, double offsetY) {
  IPageEx* page = m_document->GetPage(index);
  // The page matrix takes a whole number of units per inch; the scale carries any fraction.
  page->GetPageMatrix(matrix, rotation, 72, zoom * resolution / 72.0, offsetX, offsetY);
}

bool CViewableDocument::DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix,
                                 uint32_t flags, uint32_t extra) {
  return m_document->GetPage(index)->Draw(context, &matrix, flags, extra);
}

void CViewableDocument::GetPageText(WString& text, uint32_t index, uint32_t flags) {
  text.clear();
  // The index is checked inside the argument, before GetPageAt runs; the 0 after the throw only
  // gives the expression a value type.
  CPage* page = m_document->GetPageAt(
      index < m_document->GetPageCount() ? index : (ThrowEngineError(ErrorOutOfRange), 0));
  for (uint32_t i = 0; i < page->GetPlaceholderCount(); ++i) {
    CPlaceholder* placeholder = page->GetPlaceholderAt(i);
    const int32_t shown = placeholder->GetPageIndex();
    Viewer::IViewableDocument* viewable = placeholder->GetRefViewable();
    // A placeholder's own referenced document comes first; the layout's source is used only when
    // it has none.
    if (!viewable) viewable = m_document->GetSourceViewable();
    if (shown < 0 || !viewable || static_cast<uint32_t>(shown) >= viewable->GetPageCount()) continue;
    WString part;
    viewable->GetPageText(part, static_cast<uint32_t>(shown), flags);
    // A break goes only between two texts that are not empty, so pages without text leave no blank
    // lines.
    if (!text.empty() && !part.empty()) text += u'\n';
    text += part;
  }
}

IRefObject* CViewableDocument::GetTextRegions(uint32_t index, uint32_t flags) {
  if (index >= m_document->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  CPage* page = m_document->GetPageAt(index);
  WString text;
  auto region = MakeRef<Graphics::CRegion>();
  tq_quad last{};
  for (uint32_t i = 0; i < page->GetPlaceholderCount(); ++i) {
    CPlaceholder* placeholder = page->GetPlaceholderAt(i);
    const int32_t shown = placeholder->GetPageIndex();
    Viewer::IViewableDocument* viewable = placeholder->GetRefViewable();
    if (!viewable) viewable = m_document->GetSourceViewable();
    if (shown < 0 || !viewable || static_cast<uint32_t>(shown) >= viewable->GetPageCount()) continue;
    // Adopt takes over the reference that GetTextRegions returns, so it is released at the end of
    // each pass, also when the placeholder is skipped below.
    auto regions =
        ISmartPtr<IRefObject>::Adopt(viewable->GetTextRegions(static_cast<uint32_t>(shown), flags));
    auto* part = dynamic_cast<Content::ITextRegion*>(regions.Get());
    if (!part || part->GetLength() == 0) continue;
    tq_matrix matrix;
    // The order matters: first the shown page's own matrix at its own resolution, unrotated and at
    // zoom 1, then the placeholder's matrix, then the shift to the placeholder's corner.
    viewable->GetPageMatrix(static_cast<uint32_t>(shown), matrix, 0, viewable->GetResolution(), 1, 0, 0);
    matrix.Multiply(placeholder->GetMatrix(), true);
    const tq_rect r = placeholder->GetRect();
    matrix.Translate(r.x, r.y, true);
    if (!text.empty()) {
      // One break between the pages, so that no word runs from one into the next.
      text += u'\n';
      // Text and region must stay in step, one area per character, so the break repeats the area
      // of the character before it. "ab" and "cd" give five characters and five areas, the third
      // equal to that of "b".
      region->Add(last);
    }
    for (uint32_t c = 0, n = part->GetLength(); c < n; ++c) {
      tq_quad quad;
      part->GetCharQuad(c, quad);
      matrix.TransformQuad(quad);
      region->Add(quad);
      text += part->GetChar(c);
      last = quad;
    }
  }
  if (text.empty()) return nullptr;
  return new Content::CTextRegion(region.Get(), text);
}

CLink* CViewableDocument::FindLinkAt(double x, double y, uint32_t index, const CLink* after) {
  if (index >= m_document->GetPageCount()) return nullptr;
  auto& links = m_document->GetPageAt(index)->GetLinks();
  size_t end = links.size();
  // The search resumes just below the given link: if it is number 3, then 2, 1 and 0 are tried. If
  // it is no longer on the page, end stays 0 and nothing is found, which stops a repeated search
  // from starting over.
  if (after) {
    end = 0;
    for (size_t i = links.size(); i-- > 0;)
      if (links[i].Get() == after) {
        end = i;
        break;
      }
  }
  const tq_point point{x, y};
  // The index is unsigned, so it is tested before being lowered; a test for i >= 0 would never end
  // the loop.
  for (size_t i = end; i-- > 0;)
    if (links[i]->GetRect().Contains(point)) return links[i].Get();
  return nullptr;
}

IRefObject* CViewableDocument::HitTestLink(double x, double y, uint32_t index, IRefObject* previous) {
  const CLink* after = nullptr;
  // With null, or an object that is not a hot spot over a link, after stays null and the search
  // begins at the last link.
  if (auto* spot = dynamic_cast<Viewer::IHotSpot*>(previous))
    after = dynamic_cast<const CLink*>(spot->GetArea());
  CLink* link = FindLinkAt(x, y, index, after);
  if (!link) return nullptr;
  if (link->GetKind() == LinkKindExternal) return new Viewer::CHotSpotExtLink(link, link->GetURI().c_str());
  tq_point target;
  // Links of other kinds lead to a page and point within this layout document, which the hot spot
  // gets as its target.
  const int32_t page = link->GetTarget(target);
  auto* spot = new Viewer::CHotSpotLocalLink(link, target);
  spot->SetTarget(m_document.Get(), page);
  return spot;
}

void CViewableDocument::PreparePage(uint32_t index) { m_document->PreparePage(index); }

PDF::ICombiner* CViewableDocument::CreatePDFCombiner(PDF::IDocumentEx* target, uint32_t flags) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  // Detach hands the reference to the caller instead of dropping it with the temporary.
  return MakeRef<PDF::CLayoutToPDFCombiner>(m_document.Get(), target, flags).Detach();
}

}  // namespace Layout
}  // namespace TQ
