/*
 * Holds what the page providers share: placing a page in a box, keeping decorations, saving and
 * loading the page set, and drawing sample pages. Page lists and sizes are worked out from the
 * document's current source at each call; only drawn source pages are cached, until
 * ClearPageCache. Settings go into a "properties" element through SavePageSet and come back
 * through PropertiesElement and LoadPageSet. DrawSourcePage and DrawDeco both build a matrix from
 * their own units to page points and then apply the caller's matrix to the device.
 */
#include "engine/layout/providers/provider.h"

#include <algorithm>
#include <cmath>

#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/drawing_context.h"
#include "engine/layout/deco_element.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_limits.h"
#include "engine/layout/package.h"
#include "engine/layout/providers/property_text.h"
#include "platform/wic/wic_bitmap.h"

namespace TQ {
namespace Layout {

CFitPlacement PlaceInBox(double w, double h, double bw, double bh, int32_t fit, int32_t hAlign,
                         int32_t vAlign, double scale) {
  CFitPlacement p;
  // An empty page keeps factor 1 and offset 0, which also avoids the divisions by zero below.
  if (w <= 0 || h <= 0) return p;
  const double byWidth = bw / w, byHeight = bh / h;
  switch (fit) {
    case 1:
      p.fx = p.fy = scale;
      break;
    case 3:
      p.fx = p.fy = std::min(std::min(byWidth, byHeight), 1.0);
      break;
    case 4:
      p.fx = p.fy = byWidth;
      break;
    case 5:
      p.fx = p.fy = std::min(byWidth, 1.0);
      break;
    case 6:
      p.fx = p.fy = byHeight;
      break;
    case 7:
      p.fx = p.fy = std::min(byHeight, 1.0);
      break;
    case 8:
      p.fx = byWidth;
      p.fy = byHeight;
      break;
    default:
      p.fx = p.fy = std::min(byWidth, byHeight);
      break;
  }
  // A 200 x 100 page in a 100 x 100 box gets factor 0.5 under fit 2; centred, dy is (100 - 50) / 2
  // = 25. Under fit 6 the factor is 1 and a centred dx is (100 - 200) / 2 = -50: the page sticks
  // out equally on both sides.
  const double sw = w * p.fx, sh = h * p.fy;
  p.dx = hAlign == 2 ? (bw - sw) / 2 : hAlign == 3 ? bw - sw : 0;
  p.dy = vAlign == 2 ? (bh - sh) / 2 : vAlign == 3 ? bh - sh : 0;
  return p;
}

ISmartPtr<IDecoElement> AccessDeco(ISmartPtr<IDecoElement>& slot, CLayoutDocument* document, bool create,
                                   bool reset) {
  // The reset comes first, so `reset` with `create` swaps the stored element for a new one, and
  // `reset` alone returns null.
  if (reset) slot.Reset();
  if (create && !slot) slot = ISmartPtr<IDecoElement>::Adopt(document->CreateDecoElement());
  return slot;
}

void SaveDecoName(XML::Node* properties, const char16_t* name, IDecoElement* element, IPackage* package) {
  if (!element || !package) return;
  // The name is taken from the element that the registration returns, not from the one passed in.
  // Without a name no attribute is written, and LoadDecoName then returns false.
  auto* named = dynamic_cast<IDecoElementEx*>(package->RegisterDecoElement(element));
  if (!named) return;
  ISmartPtr<IStr> text = named->GetName();
  if (text) properties->SetAttribute(name, text->GetText());
}

bool LoadDecoName(const XML::Node* properties, const char16_t* name, ISmartPtr<IDecoElement>& slot,
                  IPackage* package) {
  const char16_t* text = properties->GetAttribute(name);
  if (!text || !package) return false;
  // True means only that the attribute was there; the slot takes whatever the package returns for
  // the name.
  slot = package->GetDecoElement(text);
  return true;
}

XML::Node* PropertiesElement(XML::Node* providerElement) {
  // Indented files put text between the elements: the first element counts, not the first node.
  for (XML::Node* child = providerElement ? providerElement->GetFirstChild() : nullptr; child;
       child = child->GetNextSibling()) {
    if (child->GetType() == XML::XmlElement) return child;
  }
  // A null `providerElement` ends here too.
  ThrowEngineError(ErrorInvalidFormat);
}

CProviderBase::CProviderBase(CLayoutDocument* document) : m_document(document) {}

CProviderBase::~CProviderBase() = default;

Viewer::IViewableDocument* CProviderBase::SourceWithPages() const {
  Viewer::IViewableDocument* source = m_document->GetSourceViewable();
  return source && source->GetPageCount() > 0 ? source : nullptr;
}

tq_vector<uint32_t> CProviderBase::SourcePages() const {
  Viewer::IViewableDocument* source = SourceWithPages();
  return source ? m_set.PageList(source->GetPageCount()) : tq_vector<uint32_t>();
}

tq_size CProviderBase::SourcePageSize(uint32_t index) const {
  Viewer::IViewableDocument* source = m_document->GetSourceViewable();
  if (!source || index >= source->GetPageCount()) return {0, 0};
  double w = 0, h = 0;
  source->GetPageBox(index, w, h);
  // Page boxes are in units of the source's resolution: at 96 per inch a width of 816 becomes 816
  // * 0.75 = 612 points.
  const double k = 72.0 / source->GetResolution();
  return {w * k, h * k};
}

void CProviderBase::CheckListLength(size_t entries, uint32_t sourcePages) {
  // The larger limit counts, so a source with more than kMaxProviderPages pages can still be
  // listed whole once.
  if (entries > std::max<size_t>(kMaxProviderPages, sourcePages)) ThrowEngineError(ErrorInvalidParam);
}

uint32_t CProviderBase::ClampPosition(uint32_t position) const {
  return std::min(position, m_document->GetPageCount());
}

// PropertiesElement takes the first child element when loading, so no other element may stand
// before this one. Attributes left out here read back as 0, which for PgRev means not reversed.
XML::Node* CProviderBase::SavePageSet(XML::Node* providerElement) const {
  XML::Node* properties =
      providerElement->CreateChild(providerElement->GetLastChild(), u"properties", XML::XmlElement);
  properties->SetAttributeInt(u"PgSet", m_set.GetKind());
  if (m_set.IsReversed()) properties->SetAttributeInt(u"PgRev", 1);
  if (m_set.GetKind() == PageSetOnePage) properties->SetAttributeInt(u"PgInd", m_set.GetPageIndex());
  if (m_set.GetKind() == PageSetRange || m_set.GetKind() == PageSetAllButRange)
    properties->SetAttribute(u"PgRng", m_set.GetRange().c_str());
  return properties;
}

void CProviderBase::LoadPageSet(const XML::Node* properties) {
  const int32_t kind = ReadIntAttribute(properties, u"PgSet");
  // An unknown kind leaves the whole set as it was, whatever the other attributes say.
  if (!IsPageSetKind(kind)) return;
  const char16_t* range = properties->GetAttribute(u"PgRng");
  m_set.Set(kind, range, ReadIntAttribute(properties, u"PgInd"), ReadIntAttribute(properties, u"PgRev") != 0);
}

bool CProviderBase::DrawSourcePage(Graphics::IDrawingContext* context, uint32_t page, const tq_size& fit,
                                   const tq_matrix& matrix) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!drawing) return false;
  // The key is the page alone: a call with another `fit` reuses the bitmap drawn for the first one
  // and only rescales it below. A failed rendering is not stored, so the next call tries again.
  auto found = m_pageCache.find(page);
  if (found == m_pageCache.end()) {
    ISmartPtr<Graphics::ID2DContext> drawn = m_document->RenderSourcePage(page, fit, context, 0, 0);
    if (!drawn) return false;
    found = m_pageCache.insert_or_assign(page, drawn).first;
  }
  auto* cached = dynamic_cast<Graphics::IDrawingContextEx*>(found->second.Get());
  if (!cached) return false;
  // The cached bitmap holds the page fitted into `fit`: its pixels are mapped back onto that size
  // (96 pixels per inch when the bitmap cannot tell its size).
  double sx = 72.0 / 96.0, sy = 72.0 / 96.0;
  uint32_t pixelsX = 0, pixelsY = 0;
  if (IWICBitmap* bitmap = cached->GetWICBitmap();
      bitmap && SUCCEEDED(bitmap->GetSize(&pixelsX, &pixelsY)) && pixelsX > 0 && pixelsY > 0) {
    const tq_size shown = SourcePageSize(page);
    // A 600 x 800 point page in a `fit` of 300 x 400 has s = 0.5 and is shown 300 points wide; a
    // bitmap 400 pixels wide then gives sx = 300 / 400 = 0.75.
    const double s = std::min(fit.width / shown.width, fit.height / shown.height);
    sx = shown.width * s / pixelsX;
    sy = shown.height * s / pixelsY;
  }
  tq_matrix place = tq_matrix::MakeScale(sx, sy);
  place.Multiply(matrix, true);
  cached->DrawToContext(context, &place, false, 0, 0);
  return true;
}

void CProviderBase::DrawDeco(Graphics::IDrawingContext* context, IDecoElement* element,
                             const tq_point& offset, const tq_matrix& matrix, IDecoElement* skip) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  auto* fitted = dynamic_cast<IDecoElementEx*>(element);
  if (!drawing || !fitted || element == skip || !element->GetContent()) return;
  // The text is expanded before the fit is asked for, so the box and matrix belong to the content
  // that is drawn.
  m_document->ExpandDecoAutoText(element, 0, -1);
  tq_rect box;
  tq_matrix place;
  fitted->GetFitMatrix(box, place);
  // The offset is in page points and so goes in before `matrix`: under a scale of 2, an offset of
  // 10 moves the element by 20 device units.
  place.Translate(offset.x, offset.y, true);
  place.Multiply(matrix, true);
  bool stepPass = false;
  // The context may be in the middle of its own rendering. Its renderer and pass flag are set
  // aside, the decoration is drawn to its end in the loop, and both are put back, even when
  // StartRendering returns false.
  Graphics::IRenderer* aside = drawing->DetachRenderer(stepPass);
  bool more =
      drawing->StartRendering(drawing->CreateRichContentRenderer(element->GetContent()), &place, &box, 0);
  while (more) more = context->RenderStep(false);
  drawing->AttachRenderer(aside, stepPass);
}

// CreateDecoViewable calls this first, so a new view renders its source pages afresh.
void CProviderBase::ClearPageCache() { m_pageCache.clear(); }

}  // namespace Layout
}  // namespace TQ
