/*
 * Converts fixed pages into PDF pages one at a time, then adds what points between them once the
 * pages exist. Each converted page is recorded under its source index, and that record decides
 * which links, outline entries and destinations can be carried over. Callers therefore convert
 * pages first and finish last; finishing also writes out the fonts that the pages gathered in one
 * shared import context. Links and outline entries share the same name resolution and destination
 * code, so a target reached from both ends up as one PDF named destination.
 */
#include "engine/xps/convert/xps_combiner.h"

#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/log.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/classes/link.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"
#include "engine/xps/convert/content_to_pdf.h"
#include "engine/xps/convert/xps_import_context.h"
#include "engine/xps/doc_structure.h"
#include "engine/xps/documents.h"
#include "engine/xps/link.h"
#include "engine/xps/links.h"
#include "engine/xps/named_dests.h"
#include "engine/xps/page.h"

namespace TQ::PDF {

namespace {

void Log3(const char* text) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3)) LogLine(log) << "TQ: " << text << "\n";
}

// Throws instead of returning null, also for a null page, so callers use the result unchecked.
IDictionary* DictionaryOfPage(IPageEx* page) {
  auto* object = dynamic_cast<IDocObject*>(page);
  IDictionary* dictionary = object ? object->GetDictionary() : nullptr;
  if (!dictionary) ThrowEngineError(ErrorInvalidParam);
  return dictionary;
}

tq_rect PageBox(XPS::CPage* page) { return tq_rect(0, 0, page->GetWidth(), page->GetHeight()); }

}  // namespace

// The graphics object works on the dictionary's own Resources, so a missing entry is created and
// stored first. Otherwise the names used in the content would have no resources behind them.
ISmartPtr<Content::CPDFGraphics> CreatePDFGraphicsForObject(IDictionary* object) {
  if (!object) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = object->GetObjectFactory();
  if (!factory) ThrowEngineError(ErrorInvalidUse);
  IDictionary* resources = object->GetDictionary("Resources");
  if (!resources) {
    resources = factory->CreateDictionary(nullptr, false);
    object->Set("Resources", resources);
  }
  return MakeRef<Content::CPDFGraphics>(CContentResources::FromDictionary(resources, object), nullptr);
}

void ImportXPSPage(IPageEx* target, XPS::CPage* page, XPS::XPSImportContext* context) {
  if (!target || !page) ThrowEngineError(ErrorInvalidParam);
  IDictionary* dictionary = DictionaryOfPage(target);
  IObjectFactory* factory = dictionary->GetObjectFactory();
  IDOMService* dom = dictionary->GetDOM();
  if (!factory || !dom) ThrowEngineError(ErrorInvalidUse);
  const tq_rect box = PageBox(page);
  // XPS lengths are 1/96 inch and PDF's are 1/72, hence the factor 0.75: a page of 816 by 1056
  // becomes 612 by 792.
  dictionary->Set("MediaBox", RectToArray(factory, tq_rect(0, 0, box.width * 0.75, box.height * 0.75)));
  ISmartPtr<Content::CPDFGraphics> graphics = CreatePDFGraphicsForObject(dictionary);
  // A caller's context lets several pages share fonts and images. Without one, a private context
  // lives for this page only and has to be flushed before the function returns.
  std::unique_ptr<XPS::XPSImportContext> local;
  if (!context) {
    local = std::make_unique<XPS::XPSImportContext>(dom);
    context = local.get();
  }
  {
    // The inner scope destroys the converter before the content is read back from the graphics
    // object.
    XPS::CContentToPDF converter(page, graphics.Get(), context);
    converter.ConvertPage();
  }
  ISmartPtr<IStream> bytes = graphics->WriteTo();
  // A page that drew nothing gets no Contents entry, which PDF treats as a blank page.
  if (bytes && bytes->GetSize() > 0) {
    IStreamObject* stream = factory->CreateStream(factory->CreateDictEntries(), ISmartPtr<IStream>(), false);
    CreateFlateStream(dom, bytes.Get(), stream);
    dictionary->Set("Contents", factory->CreateReference(stream));
  }
  if (local) local->FlushFonts(true, true);
}

CXPSCombiner::CXPSCombiner(XPS::CDocument* document, IDocumentEx* target, uint32_t flags)
    : m_document(document), m_target(target), m_flags(flags) {
  if (!document || !target) ThrowEngineError(ErrorInvalidParam);
  m_dom = target->GetDOMService();
  // A null m_dom also leaves m_props null, so the one check below covers both; later methods use
  // them without testing.
  m_props = m_dom ? dynamic_cast<CDocProps*>(m_dom->GetDocCollections()) : nullptr;
  if (!m_props) ThrowEngineError(ErrorInvalidParam);
  m_context = std::make_unique<XPS::XPSImportContext>(m_dom);
  Log3("Init xps combine");
}

// Defined here, where XPSImportContext is a complete type, because the header only
// forward-declares it and unique_ptr needs the full type to delete it.
CXPSCombiner::~CXPSCombiner() = default;

// Source page i lands at targetIndex + i, so with targetIndex 3 pages 0 and 1 become 3 and 4. When
// the status object stops the run, the pages already converted stay in the target and in m_pages.
void CXPSCombiner::CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, ICombineStatus* status) {
  const uint32_t count = m_document->GetPageCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (status && !status->OnProgress(i, count)) return;
    CombinePage(i, targetIndex + i, annotKinds);
  }
}

void CXPSCombiner::CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t) {
  ISmartPtr<XPS::CPage> page = m_document->GetPage(pageIndex);
  IPagesEx* pages = m_props->GetPages();
  if (!pages) ThrowEngineError(ErrorInvalidUse);
  // An index equal to the page count is accepted and appends; only larger ones are refused.
  if (targetIndex > pages->GetCount()) ThrowEngineError(ErrorOutOfRange);
  ISmartPtr<IPageEx> created = pages->InsertNewPage(targetIndex);
  ImportXPSPage(created.Get(), page.Get(), m_context.get());
  // Recorded only after the conversion succeeded. Converting the same source page twice makes
  // later links go to the newer copy.
  m_pages[pageIndex] = DictionaryOfPage(created.Get());
}

tq_matrix CXPSCombiner::GetPageMatrix(XPS::CPage* page) {
  return XPS::CContentToPDF::PageMatrix(PageBox(page));
}

// Must follow the last CombinePage: links and outline entries to pages not yet in m_pages are
// dropped, and the font builders are released here.
void CXPSCombiner::Finish() {
  if (m_flags & XPSCombineLinks) CollectPageLinks();
  if (m_flags & XPSCombineOutlines) {
    Log3("Collect outlines");
    XPS::CDocStructure* structure = m_document->WriteDocStructure(false);
    XPS::COutlineItem* root = structure ? structure->GetOutline(nullptr) : nullptr;
    if (root && root->GetFirstChild()) {
      if (COutlineItem* outlines = m_props->GetOutlines()) AddOutlineItems(root, outlines);
    }
  }
  m_context->FlushFonts((m_flags & XPSCombineEmbedOther) != 0, (m_flags & XPSCombineEmbedInstalled) != 0);
  m_dom->SetModified(1);
  Log3("End xps combine");
}

void CXPSCombiner::CollectPageLinks() {
  Log3("Collect page links");
  for (const auto& [index, dictionary] : m_pages) {
    ISmartPtr<XPS::CPage> page = m_document->GetPage(index);
    const tq_matrix matrix = GetPageMatrix(page.Get());
    CPage* target = CPage::FromDictionary(dictionary);
    if (!target) continue;
    ISmartPtr<IPageEx> hold(target);
    // GetAnnots hands its reference to the caller, so it is adopted rather than counted again.
    ISmartPtr<IAnnotsEx> annots = ISmartPtr<IAnnotsEx>::Adopt(target->GetAnnots());
    if (!annots) continue;
    XPS::CLinks* links = page->GetLinks();
    for (uint32_t i = 0; i < links->GetCount(); ++i)
      AddLinkAnnotation(annots.Get(), links->GetAt(i).Get(), matrix);
  }
}

void CXPSCombiner::AddLinkAnnotation(IAnnotsEx* annots, XPS::CLink* link, const tq_matrix& matrix) {
  int32_t pageIndex = -1;
  const bool internal = link->IsInternal();
  if (internal) {
    ISmartPtr<XPS::CDocument> document = link->GetTargetDocument();
    pageIndex = link->GetTargetPage();
    // Tested before the annotation is created, so a link into another document or to an
    // unconverted page leaves no dead area on the page.
    if (document.Get() != m_document.Get() || pageIndex < 0 ||
        !m_pages.count(static_cast<uint32_t>(pageIndex)))
      return;
  } else if (!link->IsOfferedUri()) {
    // Only web and mail addresses become actions: a viewer would run anything else.
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3))
      LogLine(log) << "TQ: XPS link not converted: its address is neither http, https nor mailto\n";
    return;
  }
  ISmartPtr<IAnnot> annot = annots->CreateAnnot(AnnotKindLink, nullptr);
  auto* pdfLink = dynamic_cast<ILink*>(annot.Get());
  if (!pdfLink) return;
  tq_rect area = link->GetRect();
  // Link areas come in XPS page units; the matrix changes the rectangle in place to PDF page
  // space.
  matrix.TransformRect(area);
  annot->SetRect(area);
  // PDF viewers draw a border one unit wide around a link that does not specify one.
  pdfLink->SetBorderWidth(0);
  if (internal) {
    ISmartPtr<IStr> name = link->GetTargetName();
    WString text = name && name->GetText() ? WString(name->GetText()) : WString();
    if (!text.empty() && (m_flags & XPSCombineNamedDests)) {
      // ResolveNamedDest may replace text with a different, free name, and that is the one to
      // store.
      if (ResolveNamedDest(text)) pdfLink->SetDestName(text.c_str());
    } else {
      ISmartPtr<CDest> dest = pdfLink->CreateDest();
      if (dest) SetDestination(dest.Get(), text.empty() ? nullptr : text.c_str(), pageIndex);
    }
  } else if (ISmartPtr<IStr> uri = link->GetURI()) {
    auto* object = dynamic_cast<IDocObject*>(annot.Get());
    ISmartPtr<CActions> actions =
        CActions::ForAnnotation(object ? object->GetDictionary() : nullptr, TriggerMouseUp);
    ISmartPtr<IPDFAction> action = actions->Add(ActionURI, nullptr);
    if (auto* go = dynamic_cast<IActionGoToURI*>(action.Get())) go->SetURI(uri->GetText());
  }
}

void CXPSCombiner::AddOutlineItems(XPS::COutlineItem* source, IOutlineItemEx* target) {
  // Each `continue` in this loop drops the entry together with its whole subtree, since the
  // recursion at the end is reached only for entries that were inserted.
  for (XPS::COutlineItem* child = source->GetFirstChild(); child; child = source->GetNextChild(child)) {
    ISmartPtr<IStr> description = child->GetDescription();
    if (!description || !description->GetText()) continue;
    ISmartPtr<IOutlineItemEx> item;
    if (child->IsLocalTarget()) {
      const int32_t pageIndex = child->GetTargetPageIndex();
      if (pageIndex < 0 || !m_pages.count(static_cast<uint32_t>(pageIndex))) continue;
      item = target->InsertChild(description->GetText(), nullptr);
      ISmartPtr<IStr> name = child->GetTargetName();
      WString text = name && name->GetText() ? WString(name->GetText()) : WString();
      if (!text.empty() && (m_flags & XPSCombineNamedDests)) {
        if (ResolveNamedDest(text)) item->SetDestName(text.c_str());
      } else if (ISmartPtr<CDest> dest = item->ResetDest(false)) {
        SetDestination(dest.Get(), text.empty() ? nullptr : text.c_str(), pageIndex);
      }
    } else {
      ISmartPtr<IStr> uri = child->GetTargetUri();
      if (!uri || !uri->GetText()) continue;
      if (!XPS::IsOfferedAddress(uri->GetText())) {
        Log3("XPS outline entry not converted: its address is neither http, https nor mailto");
        continue;
      }
      item = target->InsertChild(description->GetText(), nullptr);
      // The list comes with a reference for the caller.
      if (ISmartPtr<CActions> actions = ISmartPtr<CActions>::Adopt(item->GetActions())) {
        ISmartPtr<IPDFAction> action = actions->Add(ActionURI, nullptr);
        if (auto* go = dynamic_cast<IActionGoToURI*>(action.Get())) go->SetURI(uri->GetText());
      }
    }
    if (item) AddOutlineItems(child, item.Get());
  }
}

// On success `name` is changed from the XPS target name to the PDF destination name. m_names
// remembers each outcome, with an empty value meaning the target is known not to exist, so
// repeated references neither search again nor add duplicates.
bool CXPSCombiner::ResolveNamedDest(WString& name) {
  auto found = m_names.find(name);
  if (found != m_names.end()) {
    name = found->second;
    return !name.empty();
  }
  XPS::CNamedDests* targets = m_document->GetNamedDests();
  int32_t page = -1;
  try {
    page = targets ? targets->GetPageIndex(name.c_str()) : -1;
  } catch (const CException& e) {
    if (e.GetCode() != ErrorInvalidParam) throw;
    page = -1;
  }
  if (page < 0) {
    m_names[name] = WString();
    return false;
  }
  CNamedDests* dests = m_props->GetNamedDests();
  if (!dests) return false;
  WString candidate = name;
  // Finds a name still free in the PDF. If "Intro" is taken it tries "Intro(0)", then "Intro(1)",
  // and so on.
  for (uint32_t n = 0; dests->GetDest(candidate.c_str()); ++n) {
    const std::string suffix = "(" + std::to_string(n) + ")";
    candidate = name + WString(suffix.begin(), suffix.end());
  }
  ISmartPtr<CDest> dest = dests->AddDest(candidate.c_str());
  // The lookup needs the XPS name, not the candidate; -1 means there is no page to fall back on.
  if (dest) SetDestination(dest.Get(), name.c_str(), -1);
  // The cache is keyed by the XPS name, so this has to come before `name` is overwritten.
  m_names[name] = candidate;
  name = candidate;
  return true;
}

// A name, when given, supplies both page and position. If its lookup throws ErrorInvalidParam,
// pageIndex keeps the caller's value and the destination falls back to that page. Returns false,
// with `dest` untouched, when no converted page results.
bool CXPSCombiner::SetDestination(CDest* dest, const char16_t* name, int32_t pageIndex) {
  tq_point point{0, 0};
  if (name) {
    try {
      XPS::CNamedDests* targets = m_document->GetNamedDests();
      pageIndex = targets ? targets->GetDestination(name, point) : -1;
    } catch (const CException& e) {
      if (e.GetCode() != ErrorInvalidParam) throw;
    }
    // An x below -1000000 is not used as a position; the page origin in XPS units takes its place,
    // before the matrix is applied.
    if (point.x < -1000000) point = {0, 0};
  }
  if (pageIndex < 0) return false;
  auto found = m_pages.find(static_cast<uint32_t>(pageIndex));
  if (found == m_pages.end()) return false;
  ISmartPtr<XPS::CPage> page = m_document->GetPage(static_cast<uint32_t>(pageIndex));
  GetPageMatrix(page.Get()).TransformPoint(point);
  CPage* target = CPage::FromDictionary(found->second);
  if (!target) return false;
  ISmartPtr<IPageEx> hold(target);
  dest->SetFitType(DestFitXYZ);
  dest->SetPage(target);
  // Only left and top are given, as the flags mark the other two as absent. The zoom of 0 set next
  // keeps the viewer's current magnification.
  dest->SetParams(DestNoBottom | DestNoRight, point.x, point.y, 0, 0);
  dest->SetZoom(0);
  return true;
}

}  // namespace TQ::PDF
