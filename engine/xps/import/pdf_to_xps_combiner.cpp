/*
 * Converts PDF pages into pages of an XPS document and afterwards carries over links and the
 * outline. CombinePage inserts a target page, runs the importer over the content and records
 * source page, target index and transform in m_pages. Finish reads these records to place link
 * areas and to find the pages destinations point at, so it belongs after the last CombinePage:
 * indexes can still move until then, and a destination on a page not yet converted is dropped.
 * Links and outline share the destination names kept in m_destNames.
 */
#include "engine/xps/import/pdf_to_xps_combiner.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/link.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/xps/doc_structure.h"
#include "engine/xps/documents.h"
#include "engine/xps/import/canvas.h"
#include "engine/xps/import/markup_text.h"
#include "engine/xps/import/page_importer.h"
#include "engine/xps/import/page_rels.h"
#include "engine/xps/link.h"
#include "engine/xps/links.h"
#include "engine/xps/named_dests.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"

namespace TQ::XPS {

namespace {

// PDF points are 1/72 inch and XPS units 1/96 inch, so the ratio is 96/72 and 612 points become
// 816 units.
constexpr double kPixelsPerPoint = 1.3333333333333333;

// What a link or outline item points at: a URI, or an explicit or named destination.
struct Target {
  ISmartPtr<PDF::CDest> dest;
  WString name;
  WString uri;
};

// An explicit destination wins over a named one. Actions of other types leave target as it was,
// which callers see as no target.
void FromAction(PDF::IPDFAction* action, Target& target) {
  if (!action) return;
  if (action->GetActionType() == PDF::ActionGoTo) {
    if (auto* goTo = dynamic_cast<PDF::IActionGoTo*>(action)) {
      target.dest = goTo->GetDest();
      if (!target.dest)
        if (ISmartPtr<IStr> name = goTo->GetNamedDest(); name && name->GetText())
          target.name = name->GetText();
    }
  } else if (action->GetActionType() == PDF::ActionURI) {
    if (auto* uri = dynamic_cast<PDF::IActionGoToURI*>(action))
      if (ISmartPtr<IStr> text = uri->GetURI(); text && text->GetText()) target.uri = text->GetText();
  }
}

// Only web and mail addresses leave the document; other schemes are dropped.
bool KeepUri(const WString& uri) {
  if (IsOfferedAddress(uri)) return true;
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(4))
    LogLine(log) << "TQ: PDF2XPS: a link to an address of another scheme is left out\n";
  return false;
}

}  // namespace

CPDFtoXPSCombiner::CPDFtoXPSCombiner(PDF::CDoc* source, CDocument* target, uint32_t options)
    : m_source(source), m_target(target), m_options(options) {
  if (!source || !target || !target->GetPackage()) ThrowEngineError(ErrorInvalidParam);
}

CPDFtoXPSCombiner::~CPDFtoXPSCombiner() = default;

// Maps PDF user space, with y up and the box at any origin, to a page with y down and its top left
// corner at 0,0; width and height come back already swapped for quarter turns.
tq_matrix CPDFtoXPSCombiner::PageTransform(const tq_rect& box, int32_t rotate, double& width,
                                           double& height) {
  const double w = box.width * kPixelsPerPoint, h = box.height * kPixelsPerPoint;
  // (x, y) to ((x - x0) * 4/3, (y0 + h - y) * 4/3).
  tq_matrix matrix(kPixelsPerPoint, 0, 0, -kPixelsPerPoint, -box.x * kPixelsPerPoint,
                   (box.y + box.height) * kPixelsPerPoint);
  width = w;
  height = h;
  // Brings the angle into 0 to 359: -90 becomes 270 and 450 becomes 90. Angles that are no quarter
  // turn fall to the default and leave the page upright.
  switch (((rotate % 360) + 360) % 360) {
    case 90:
      // The turn comes after scaling and sends x,y to h-y,x. For a 612 by 792 page h is 1056, so
      // the upright top left 0,0 lands at 1056,0, the top right of the 1056 by 816 page.
      matrix = matrix.Multiplied(tq_matrix(0, 1, -1, 0, h, 0));
      std::swap(width, height);
      break;
    case 180:
      matrix = matrix.Multiplied(tq_matrix(-1, 0, 0, -1, w, h));
      break;
    case 270:
      matrix = matrix.Multiplied(tq_matrix(0, -1, 1, 0, 0, w));
      std::swap(width, height);
      break;
    default:
      break;
  }
  return matrix;
}

void CPDFtoXPSCombiner::CombineAllPages(uint32_t targetIndex, uint32_t annotKinds,
                                        PDF::ICombineStatus* status) {
  const uint32_t count = m_source->GetPages()->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    // A false return stops the run; pages converted so far stay in the target and in m_pages.
    if (status && !status->OnProgress(i, count)) return;
    CombinePage(i, targetIndex + i, annotKinds);
  }
}

// Compares page objects by identity. The pointer goes into m_pages, so it must not be kept across
// the next CombinePage.
const CPDFtoXPSCombiner::ConvertedPage* CPDFtoXPSCombiner::FindConverted(PDF::IPageEx* page) const {
  for (const ConvertedPage& converted : m_pages)
    if (converted.page.Get() == page) return &converted;
  return nullptr;
}

void CPDFtoXPSCombiner::CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t) {
  PDF::IPagesEx* pages = m_source->GetPages();
  if (pageIndex >= pages->GetCount()) ThrowEngineError(ErrorOutOfRange);
  ISmartPtr<PDF::IPageEx> source = pages->GetPage(pageIndex);
  if (!source) ThrowEngineError(ErrorInvalidFormat);
  // A source page may be converted once, as destinations look up a single record for it. The check
  // stands before InsertPage, so a refused call adds no page.
  if (FindConverted(source.Get())) ThrowEngineError(ErrorInvalidUse);
  const uint32_t index = std::min(targetIndex, m_target->GetPageCount());
  CPage* page = m_target->InsertPage(index);
  // Pages after the new one move up by one.
  for (ConvertedPage& converted : m_pages)
    if (converted.index >= index) ++converted.index;

  tq_rect box;
  source->GetPageBox(box);
  double width = 0, height = 0;
  const tq_matrix transform = PageTransform(box, source->GetRotate(), width, height);
  XML::Node* root = page->GetMarkup();
  if (!root) ThrowEngineError(ErrorInvalidFormat);
  Import::SetNumberAttribute(root, u"Width", width);
  Import::SetNumberAttribute(root, u"Height", height);
  Import::CPageRels rels(page);
  auto canvas = MakeRef<Import::CCanvas>(root, &rels, m_target->GetPackage()->GetResources());
  ISmartPtr<Import::ICanvas> content = canvas->AddCanvas();
  content->SetRenderTransform(transform);
  Import::CPDFPageImporter importer(source->GetContentStream(), source->GetResources(false, false), &m_cache,
                                    false);
  importer.SetPageRect(box);
  importer.Run(content.Get());
  m_pages.push_back(ConvertedPage{source, index, transform});
}

// Gives the target document's name for a destination, adding it there when its page is converted.
// A source name is resolved once through m_destNames; explicit destinations get a new name based
// on Dest at each call. An empty result means the page was not converted.
WString CPDFtoXPSCombiner::ConvertNamedDests(PDF::CDest* dest, const char16_t* name) {
  const bool named = name && *name;
  if (named) {
    if (const auto found = m_destNames.find(WString(name)); found != m_destNames.end()) return found->second;
  }
  ISmartPtr<PDF::CDest> explicitDest(dest);
  WString base(named ? name : u"Dest");
  if (named) {
    PDF::CNamedDests* dests = m_source->GetNamedDests();
    explicitDest = dests ? dests->GetDest(name) : nullptr;
  }
  // chap.1 becomes chap_1. Since chap_1 may already be taken, the loop below appends numbers to
  // the base until the name is free.
  std::replace(base.begin(), base.end(), u'.', u'_');
  CNamedDests* targets = m_target->GetNamedDests();
  WString result = base;
  while (targets->Contains(result.c_str())) {
    const std::string number = std::to_string(m_nameCounter++);
    result = base + WString(number.begin(), number.end());
  }
  if (explicitDest) {
    ISmartPtr<PDF::IPage> destPage = explicitDest->GetPage();
    PDF::IPagesEx* pages = m_source->GetPages();
    // The page number serves only when the destination holds no page object; one out of range
    // leaves destPage null, and no record matches.
    if (!destPage) {
      const int64_t number = explicitDest->GetPageNumber();
      if (number >= 0 && number < pages->GetCount()) destPage = pages->GetPage(static_cast<uint32_t>(number));
    }
    const ConvertedPage* converted = nullptr;
    for (const ConvertedPage& page : m_pages)
      if (destPage && static_cast<PDF::IPage*>(page.page.Get()) == destPage.Get()) converted = &page;
    if (converted) {
      double left = 0, top = 0, right = 0, bottom = 0;
      uint32_t absent = 0;
      explicitDest->GetParams(left, top, right, bottom, absent);
      tq_rect box;
      converted->page->GetPageBox(box);
      if (absent & PDF::DestNoLeft) left = box.x;
      // A missing coordinate falls back to the box's left or top edge. With y up the top is y +
      // height, so a 612 by 792 box at 0,0 gives 0,792, which lands at 0,0 on an upright page.
      if (absent & PDF::DestNoTop) top = box.y + box.height;
      tq_point point(left, top);
      converted->transform.TransformPoint(point);
      targets->AddDestination(result.c_str(), converted->index, point);
    } else {
      result.clear();
    }
  }
  // Empty results are stored too, so a name leading to an unconverted page is not resolved again.
  if (named) m_destNames[WString(name)] = result;
  return result;
}

void CPDFtoXPSCombiner::ConvertLinksOf(const ConvertedPage& converted) {
  ISmartPtr<CPage> page = m_target->GetPage(converted.index);
  auto annots = ISmartPtr<PDF::IAnnotsEx>::Adopt(converted.page->GetAnnots());
  if (!page || !annots) return;
  CLinks* links = page->GetLinks();
  if (!links) return;
  for (uint32_t i = 0, n = annots->GetCount(); i < n; ++i) {
    ISmartPtr<PDF::IAnnot> annot = annots->GetAnnotAt(i);
    auto* link = annot ? dynamic_cast<PDF::ILink*>(annot.Get()) : nullptr;
    if (!link) continue;
    Target target;
    target.dest = link->GetDest();
    // Sources are tried in order: the link's own destination, its name and URI, and last the first
    // mouse-up action.
    if (!target.dest) {
      if (ISmartPtr<IStr> name = link->GetDestName(); name && name->GetText()) target.name = name->GetText();
      if (ISmartPtr<IStr> uri = link->GetURI(); uri && uri->GetText()) target.uri = uri->GetText();
      if (target.name.empty() && target.uri.empty()) {
        ISmartPtr<PDF::IPDFActions> actions = link->GetActions(PDF::TriggerMouseUp);
        if (actions && actions->GetCount() > 0) FromAction(actions->GetAt(0).Get(), target);
      }
    }
    tq_rect area;
    if (!link->GetRect(area)) continue;
    area.Transform(converted.transform);
    // A URI outranks a destination name. When KeepUri refuses it, the link is dropped and not
    // turned into a page link.
    if (!target.uri.empty()) {
      if (KeepUri(target.uri)) links->AddLink(target.uri.c_str(), area);
      continue;
    }
    if (!target.dest && target.name.empty()) continue;
    const WString name =
        ConvertNamedDests(target.dest.Get(), target.name.empty() ? nullptr : target.name.c_str());
    if (!name.empty()) links->AddLinkToPage(name.c_str(), area, nullptr);
  }
}

void CPDFtoXPSCombiner::ConvertOutlineItems(PDF::IOutlineItemEx* parent, COutlineItem* target) {
  // The source's item tree is repaired against loops when read; the depth is bounded by it.
  for (ISmartPtr<PDF::IOutlineItemEx> item = parent->GetFirstChild(); item;
       item = parent->GetNextChild(item.Get())) {
    Target to;
    to.dest = item->GetDest();
    if (!to.dest) {
      if (ISmartPtr<IStr> name = item->GetDestName(); name && name->GetText()) to.name = name->GetText();
      if (to.name.empty())
        if (auto actions = ISmartPtr<PDF::CActions>::Adopt(item->GetActions());
            actions && actions->GetCount() > 0)
          FromAction(actions->GetAt(0).Get(), to);
    }
    ISmartPtr<IStr> title = item->GetTitle();
    // The entry is made before its target is resolved, so an item whose target is dropped still
    // keeps its title and its children.
    COutlineItem* entry = target->InsertChild(title && title->GetText() ? title->GetText() : u"", nullptr);
    if (!to.uri.empty()) {
      if (KeepUri(to.uri)) entry->SetTargetText(to.uri.c_str());
    } else if (to.dest || !to.name.empty()) {
      const WString name = ConvertNamedDests(to.dest.Get(), to.name.empty() ? nullptr : to.name.c_str());
      // The page index is read back from the target's destinations; without a name or a page the
      // entry stays without a target.
      const int32_t at = name.empty() ? -1 : m_target->GetNamedDests()->GetPageIndex(name.c_str());
      if (ISmartPtr<CPage> page = at >= 0 ? m_target->GetPage(static_cast<uint32_t>(at)) : nullptr)
        entry->SetTarget(name.c_str(), page.Get());
    }
    ConvertOutlineItems(item.Get(), entry);
  }
}

void CPDFtoXPSCombiner::Finish() {
  if (m_options & ConvertLinks) {
    for (const ConvertedPage& converted : m_pages) ConvertLinksOf(converted);
  }
  if (m_options & ConvertOutline) {
    PDF::COutlineItem* outlines = m_source->GetOutlines();
    // Tested first so that a source without outline items does not cause a document structure to
    // be requested.
    if (outlines && outlines->GetFirstChild()) {
      CDocStructure* structure = m_target->WriteDocStructure(true);
      COutlineItem* root = structure->GetOutline(nullptr);
      if (!root) root = structure->GetOutline(u"en-US");
      if (root) ConvertOutlineItems(outlines, root);
    }
  }
}

}  // namespace TQ::XPS
