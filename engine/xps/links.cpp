/*
 * Builds the link list of a page by walking its markup, and edits that markup when links or named
 * targets come and go. CLinks passes itself to a CPageNav as the processor; the walk calls
 * OnGlyphs and OnPath, which either report an accepted element with its area or look for the one
 * element to strip. The remove fields choose between the two and are set just for the length of
 * one walk. Link areas are held in page units, while positions of named elements go to the
 * document's CNamedDests.
 */
#include "engine/xps/links.h"

#include <cmath>
#include <string>
#include <string_view>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/log.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/glyphs_measure.h"
#include "engine/xps/attribute_readers.h"
#include "engine/xps/documents.h"
#include "engine/xps/geometry_reader.h"
#include "engine/xps/link.h"
#include "engine/xps/markup_values.h"
#include "engine/xps/named_dests.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/paint_writer.h"

namespace TQ::XPS {

namespace {

constexpr char16_t kNavigateUri[] = u"FixedPage.NavigateUri";

// Null on either side equals nothing, so an element without the attribute cannot match a removal.
bool Equal(const char16_t* a, const char16_t* b) { return a && b && std::u16string_view(a) == b; }

// A property may be written as an attribute or as a child property element; the limit 0 searches
// all children.
bool HasProperty(XML::Node* element, const char16_t* property) {
  return element->GetAttribute(property) || FindPropertyElement(element, property, 0);
}

void LogSkipped(const char* what) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3))
    LogLine(log) << "TQ: XPS links: " << what << "\n";
}

}  // namespace

// ---- CPageNav ----

CPageNav::CPageNav(CPage* page, IElementProcessor* processor)
    : CContentWalker(page->GetMarkup(), page->GetDocument() ? page->GetDocument()->GetPackage() : nullptr,
                     page->GetFolder()),
      m_page(page),
      m_processor(processor) {
  // The package's fonts measure glyph runs; a page outside a package estimates them.
  m_measure = m_page->CreateMeasure();
  if (!m_measure) {
    const AString base = m_page->GetPartName();
    m_measure =
        ISmartPtr<Graphics::IGlyphsMeasure>::Adopt(Graphics::CreateXPSGlyphsMeasure(nullptr, base.c_str()));
  }
}

CPageNav::~CPageNav() = default;

void CPageNav::CollectElements() {
  if (m_processor) Walk(true);
}

// Uses the walker's matrix as it stands at the call, so this belongs inside the walk's callbacks,
// while the element is the current one.
tq_rect CPageNav::PageArea(const tq_rect& area) const {
  tq_rect page = area;
  GetMatrix().TransformRect(page);
  return page;
}

// Errors are caught here so that one unreadable element does not end the walk over the rest of the
// page.
bool CPageNav::ElementArea(XML::Node* element, bool glyphs, tq_rect& area) {
  if (!glyphs) {
    try {
      GeometryReader reader(&GetScope(), nullptr);
      reader.ReadGeometry(element, tq_matrix(), u"Data", 0);
      area = reader.GetBounds();
    } catch (const CException&) {
      LogSkipped("a Path whose geometry cannot be read has no area");
      return false;
    }
    return true;
  }
  tq_vector<Graphics::GlyphClusterBox> boxes;
  try {
    m_measure->MeasureElement(element, boxes, nullptr);
  } catch (const CException&) {
    // A failed measurement may leave some boxes behind; clearing them sends the run to the
    // estimate below.
    boxes.clear();
  }
  // The first and last cluster boxes are joined to span the run; those between are not looked at.
  if (!boxes.empty()) {
    const Graphics::GlyphClusterBox& first = boxes.front();
    const Graphics::GlyphClusterBox& last = boxes.back();
    area = tq_rect(first.x, first.y, first.width, first.height);
    area.Union(tq_rect(last.x, last.y, last.width, last.height));
    return true;
  }
  // A run whose font cannot be measured: an em square per character above the baseline.
  const char16_t* text = element->GetAttribute(u"UnicodeString");
  if (!text || !*text) return false;
  const double em = element->GetAttributeDouble(u"FontRenderingEmSize");
  // A size that is not finite or not positive becomes 0, which makes the last line report no area.
  const double size = std::isfinite(em) && em > 0 ? em : 0;
  const double length = static_cast<double>(std::u16string_view(text).size());
  // Each UTF-16 unit counts as half an em wide. Ten of them at size 12 from origin (100, 200) give
  // x 100, y 188, width 60, height 12.
  area = tq_rect(element->GetAttributeDouble(u"OriginX"), element->GetAttributeDouble(u"OriginY") - size,
                 size * 0.5 * length, size);
  return size > 0;
}

// The exact comparison works for links collected by the walk because Process got their areas by
// the same steps: ElementArea, then the walk's matrix. Changing the arithmetic in one place alone
// would stop such links from being found.
bool CPageNav::MatchesLink(XML::Node* element, bool glyphs) {
  if (!Equal(element->GetAttribute(kNavigateUri), m_removeUri)) return false;
  tq_rect area;
  if (!ElementArea(element, glyphs, area)) return false;
  const tq_rect page = PageArea(area);
  return page.x == m_removeArea.x && page.y == m_removeArea.y && page.width == m_removeArea.width &&
         page.height == m_removeArea.height;
}

// A name removal is tried first, then a link removal, then collecting. True goes on with the walk
// and false ends it, so a removal changes just the first match.
bool CPageNav::OnGlyphs(XML::Node* glyphs) {
  if (m_removeName) {
    if (!Equal(glyphs->GetAttribute(u"Name"), m_removeName)) return true;
    // The element itself stays, since it still draws its text.
    glyphs->RemoveAttribute(u"Name");
    return false;
  }
  if (m_removeUri) {
    if (!MatchesLink(glyphs, true)) return true;
    glyphs->RemoveAttribute(kNavigateUri);
    return false;
  }
  // The processor is asked before the area is worked out, which spares the measuring of runs that
  // carry neither link nor name.
  if (!m_processor || !m_processor->Accepts(glyphs)) return true;
  tq_rect area;
  if (!ElementArea(glyphs, true, area)) return true;
  return m_processor->Process(glyphs, area, GetMatrix());
}

// Same order of modes as OnGlyphs, but a Path that paints nothing is taken out whole, because it
// served only as a link area or target. A visible one loses just the attribute.
bool CPageNav::OnPath(XML::Node* path) {
  if (m_removeName) {
    if (!Equal(path->GetAttribute(u"Name"), m_removeName)) return true;
    if (IsTransparent(path))
      RemoveElement(path);
    else
      path->RemoveAttribute(u"Name");
    return false;
  }
  if (m_removeUri) {
    if (!MatchesLink(path, false)) return true;
    if (IsTransparent(path))
      RemoveElement(path);
    else
      path->RemoveAttribute(kNavigateUri);
    return false;
  }
  if (!m_processor || !m_processor->Accepts(path)) return true;
  tq_rect area;
  if (!ElementArea(path, false, area)) return true;
  return m_processor->Process(path, area, GetMatrix());
}

// Only notes the element; FinishRemoval detaches it once the walk is over.
void CPageNav::RemoveElement(XML::Node* element) { m_pendingRemoval = element; }

// Runs after a finished walk and after a failed one, and puts the navigator back into collecting
// mode.
void CPageNav::FinishRemoval() {
  m_removeUri = nullptr;
  m_removeName = nullptr;
  // Taken out only now: the walk was still stepping over its siblings.
  XML::Node* element = m_pendingRemoval;
  m_pendingRemoval = nullptr;
  if (element && element->GetParent()) element->GetParent()->RemoveChild(element);
}

// Keeps the caller's pointer, not a copy, so the text must stay alive until this returns.
void CPageNav::RemoveLinkElement(const char16_t* uri, const tq_rect& area) {
  if (!uri) return;
  m_removeUri = uri;
  m_removeArea = area;
  try {
    Walk(true);
  } catch (...) {
    // Clears the borrowed text pointer before the exception goes on.
    FinishRemoval();
    throw;
  }
  FinishRemoval();
}

// Goes by name alone, without comparing areas; a null name does nothing. As with links, the text
// must outlive the walk.
void CPageNav::RemoveNamedTarget(const char16_t* name) {
  if (!name) return;
  m_removeName = name;
  try {
    Walk(true);
  } catch (...) {
    FinishRemoval();
    throw;
  }
  FinishRemoval();
}

// Draws the rectangle as a closed outline: for x 10, y 20, width 30, height 40 the corners are
// (10,20), (10,60), (40,60) and (40,20). Appending it to the root puts it above everything drawn
// before, which matches the place of a new link at the end of the list.
XML::Node* CPageNav::AddTargetPath(const tq_rect& rect, const char16_t* name, const char16_t* uri) {
  XML::Node* root = GetRoot();
  if (!root) ThrowEngineError(ErrorInvalidUse);
  const double left = rect.x, top = rect.y, right = rect.x + rect.width, bottom = rect.y + rect.height;
  WString data = u"M ";
  const auto point = [&data](double x, double y) {
    AppendMarkupNumber(data, x);
    data += u',';
    AppendMarkupNumber(data, y);
  };
  point(left, top);
  data += u" L ";
  point(left, bottom);
  data += u" L ";
  point(right, bottom);
  data += u" L ";
  point(right, top);
  data += u" Z";
  XML::Node* path = root->AppendChild(u"Path", XML::XmlElement);
  path->SetAttribute(u"Data", data.c_str());
  // The first of the four bytes is alpha, here 0. This is what lets IsTransparent recognise the
  // Path later, so that removing the link removes the element too.
  path->SetAttribute(u"Fill", u"#00000000");
  if (name) path->SetAttribute(u"Name", name);
  if (uri) path->SetAttribute(kNavigateUri, uri);
  return path;
}

// The starting values decide the missing cases: no Stroke counts as invisible, but no Fill leaves
// the opacity at 1, so such a Path is not reported as transparent.
bool CPageNav::IsTransparent(XML::Node* element) {
  const PaintWriter paint(&GetScope(), 1);
  double stroke = 0;
  // A stroke given as a plain colour shows as much as one given as a brush.
  if (HasProperty(element, u"Stroke")) paint.GetBrushOpacity(element, u"Stroke", stroke);
  if (stroke > 0) return false;
  double fill = 1;
  if (HasProperty(element, u"Fill")) paint.GetBrushOpacity(element, u"Fill", fill);
  return fill == 0;
}

// ---- CLinks ----

CLinks::CLinks(CPage* page) : m_page(page) {
  if (!page) ThrowEngineError(ErrorInvalidParam);
  // The walk calls Process on this object while it is still under construction; m_links already
  // exists by then and can be filled.
  CPageNav nav(page, this);
  nav.CollectElements();
}

// Callers may still hold references to links. Detach clears their plain page pointer, which could
// otherwise dangle.
CLinks::~CLinks() {
  for (auto& link : m_links) link->Detach();
}

bool CLinks::Accepts(XML::Node* element) {
  return element->GetAttribute(kNavigateUri) || element->GetAttribute(u"Name");
}

// The link is looked for first, and an element that has one is listed without its Name being read.
// Returning true in both cases carries the walk on through the whole page.
bool CLinks::Process(XML::Node* element, const tq_rect& area, const tq_matrix& matrix) {
  tq_rect page = area;
  matrix.TransformRect(page);
  if (const char16_t* uri = element->GetAttribute(kNavigateUri)) {
    m_links.push_back(MakeRef<CLink>(m_page, page, WString(uri)));
    return true;
  }
  CDocument* document = m_page->GetDocument();
  // Names that are not declared link targets may be passed too; SetPosition ignores them.
  if (const char16_t* name = element->GetAttribute(u"Name"); name && document)
    document->GetNamedDests()->SetPosition(name, tq_point{page.x, page.y});
  return true;
}

ISmartPtr<CLink> CLinks::GetAt(uint32_t index) const {
  if (index >= m_links.size()) ThrowEngineError(ErrorOutOfRange);
  return m_links[index];
}

// The list follows drawing order, so searching from the back finds the topmost link. If `after`
// has index 2, the search tries 1 and then 0.
ISmartPtr<CLink> CLinks::FindAt(const tq_point& point, CLink* after) const {
  size_t end = m_links.size();
  if (after) {
    end = 0;
    bool found = false;
    for (size_t i = 0; i < m_links.size(); ++i) {
      if (m_links[i].Get() != after) continue;
      end = i;
      found = true;
      break;
    }
    if (!found) return nullptr;
  }
  // The index is tested before it is lowered, so an end of 0 runs no turn and the unsigned value
  // is not used after wrapping.
  for (size_t i = end; i-- > 0;)
    if (m_links[i]->GetRect().Contains(point)) return m_links[i];
  return nullptr;
}

// The markup is edited first, so a failure there leaves the list unchanged. The returned pointer
// is borrowed: the list holds the reference.
CLink* CLinks::AddLink(const char16_t* uri, const tq_rect& rect) {
  if (!uri || !*uri) ThrowEngineError(ErrorInvalidParam);
  CPageNav nav(m_page, nullptr);
  nav.AddTargetPath(rect, nullptr, uri);
  m_links.push_back(MakeRef<CLink>(m_page, rect, WString(uri)));
  return m_links.back().Get();
}

// The page number becomes decimal text and takes the place of a target name in the URI. A null
// `document` means the page's own.
CLink* CLinks::AddLinkToPageIndex(uint32_t pageIndex, CDocument* document, const tq_rect& rect) {
  CDocument* own = m_page->GetDocument();
  CPackage* package = own ? own->GetPackage() : nullptr;
  if (!package) ThrowEngineError(ErrorInvalidUse);
  const std::string digits = std::to_string(pageIndex);
  const WString number(digits.begin(), digits.end());
  const WString base = OPC::OpcWide(m_page->GetFolder().c_str());
  const WString uri = package->MakeLinkUri(number.c_str(), document ? document : own, base.c_str());
  return AddLink(uri.c_str(), rect);
}

CLink* CLinks::AddLinkToPage(const char16_t* name, const tq_rect& rect, CDocument* document) {
  CDocument* target = document ? document : m_page->GetDocument();
  if (!target || !target->GetPackage()) ThrowEngineError(ErrorInvalidUse);
  // Called for its check, not its result: a null or unknown name raises here, before any markup is
  // changed.
  target->GetNamedDests()->GetPageIndex(name);
  const WString base = OPC::OpcWide(m_page->GetFolder().c_str());
  const WString uri = target->GetPackage()->MakeLinkUri(name, target, base.c_str());
  return AddLink(uri.c_str(), rect);
}

void CLinks::RemoveAt(uint32_t index) {
  if (index >= m_links.size()) ThrowEngineError(ErrorOutOfRange);
  // This reference keeps the link alive after the erase, since the walk still reads its target
  // text and area.
  ISmartPtr<CLink> link = m_links[index];
  m_links.erase(m_links.begin() + index);
  CPageNav nav(m_page, nullptr);
  nav.RemoveLinkElement(link->GetTarget().c_str(), link->GetRect());
  link->Detach();
}

// Edits the page markup only. The table of names and the document's link target list are updated
// by CNamedDests::AddDestination, which calls this.
void CLinks::AddNamedTarget(const char16_t* name, const tq_rect& rect) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  CPageNav nav(m_page, nullptr);
  nav.AddTargetPath(rect, name, nullptr);
}

void CLinks::RemoveNamedTarget(const char16_t* name) {
  CPageNav nav(m_page, nullptr);
  nav.RemoveNamedTarget(name);
}

}  // namespace TQ::XPS
