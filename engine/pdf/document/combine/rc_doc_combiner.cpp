/*
 * Copies the pages of a rich-content document into a PDF document, then carries over its links,
 * outline and document information. CombinePage inserts a page, writes its content stream and
 * stores, under the source page index, the new page with the matrix from source to page space.
 * Finish runs once, after the last page: links and outline items may lead to pages combined later,
 * and embedding needs the glyphs used across the whole target. Links, named destinations and
 * outline items find their places through those stored entries, so a place on a page that was not
 * combined gets no destination.
 */
#include "engine/pdf/document/combine/rc_doc_combiner.h"

#include <cmath>

#include "engine/content/model/rich_content.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rc_links.h"
#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_embedder.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/date_record.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/link.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/navigation/page_labels.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/properties/doc_properties.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// Either bit makes each page collect its fonts for Finish. One bit alone embeds just the fonts on
// its side of the SettingsResolve test; both together skip that test.
constexpr uint32_t kFontBits = CombineEmbedUnresolvedFonts | CombineEmbedResolvedFonts;

void LogStep(const char* text) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3)) LogLine(log) << "TQ: " << text << "\n";
}

// Whether the application's font settings supply a font of this name (custom fonts and
// substitutions), without falling back to a default face.
bool SettingsResolve(const WString& name) {
  // A font without a name counts as unresolved, so it falls to CombineEmbedUnresolvedFonts.
  if (name.empty()) return false;
  WString family;
  uint32_t style = 0;
  bool custom = false;
  try {
    return CApp::Instance()->ResolvePostScriptName(name.c_str(), family, style, false, custom);
  } catch (const CException&) {
    // A failed lookup is an answer here, not an error: the font counts as unresolved and the
    // embedding run goes on.
    return false;
  }
}

}  // namespace

// Throws on a null source or target and on a target without a DOM service; the other methods use
// all three without checking again.
CRCDocToPDFCombiner::CRCDocToPDFCombiner(::TQ::Content::CRCDocProvider* source, IDocumentEx* target,
                                         uint32_t flags)
    : m_source(source), m_target(target), m_flags(flags) {
  if (!source || !target) ThrowEngineError(ErrorInvalidParam);
  m_dom = target->GetDOMService();
  if (!m_dom) ThrowEngineError(ErrorInvalidParam);
  LogStep("Init RC combine");
}

CRCDocToPDFCombiner::~CRCDocToPDFCombiner() = default;

// Places the source pages in a row from targetIndex: with targetIndex 3, source page 0 goes to 3
// and page 1 to 4. It must come before any single CombinePage call, since a page already added
// makes it throw. When the status object answers false the loop stops, but the pages written so
// far stay in the target and Finish can still be called.
void CRCDocToPDFCombiner::CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, ICombineStatus* status) {
  const uint32_t count = m_source->GetPageCount();
  if (count == 0 || !m_added.empty()) ThrowEngineError(ErrorInvalidUse);
  for (uint32_t i = 0; i < count; ++i) {
    if (status && !status->OnProgress(i, count)) break;
    CombinePage(i, targetIndex + i, annotKinds);
  }
}

void CRCDocToPDFCombiner::CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t) {
  // Finish has already used the page map for links and outline, so a page added after it would get
  // neither.
  if (m_finished) ThrowEngineError(ErrorInvalidUse);
  if (pageIndex >= m_source->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  // A source page can be combined once: m_pages holds one entry for each source index, so a second
  // copy would leave links with two possible goals.
  if (m_added.count(pageIndex)) ThrowEngineError(ErrorInvalidParam);
  IDictionary* dictionary = m_target->GetPages()->InsertNewPageDictionary(targetIndex);
  ISmartPtr<CPage> page = CPage::GetOrCreatePage(dictionary);
  // Marked before the content is written. If writing throws, the inserted page remains in the
  // target and a second call for the same source page is refused, while m_pages gets no entry, so
  // nothing links to it.
  m_added.insert(pageIndex);
  const tq_matrix toPage = WritePageContent(*page, pageIndex);
  ApplyLabel(pageIndex, targetIndex);
  // Outline items lead to combined pages as links do, so the map is kept either way.
  m_pages[pageIndex] = PageEntry{page, toPage};
}

tq_matrix CRCDocToPDFCombiner::WritePageContent(CPage& page, uint32_t sourceIndex) {
  ISmartPtr<::TQ::Content::IRichContentEx> content = m_source->GetPageContent(sourceIndex);
  IDictionary* dictionary = page.GetDictionary();
  IObjectFactory* factory = dictionary->GetObjectFactory();
  IDictionary* resources = dictionary->GetDictionary("Resources");
  // The page needs a resource dictionary of its own before drawing starts, because the graphics
  // object below is built on it and the font pass at the end reads it back.
  if (!resources) {
    resources = factory->CreateDictionary(nullptr, false);
    dictionary->Set("Resources", factory->CreateReference(resources));
  }

  // The page as the viewer shows it: the content's own matrix, then its top-left corner at the
  // origin; the page box gives the new page its size.
  tq_matrix toPage;
  content->GetMatrix(toPage);
  tq_rect box{};
  content->GetBounds(toPage, box);
  // Infinite or NaN bounds are refused before they can reach the media box or the matrix that
  // links are later mapped with.
  if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.width) ||
      !std::isfinite(box.height))
    ThrowEngineError(ErrorInvalidFormat);
  // For bounds starting at (10, 20) and measuring 612 by 792, this moves the corner to (0, 0), and
  // the media box becomes 0, 0, 612, 792.
  toPage.Translate(-box.x, -box.y, true);
  page.SetMediaBox(tq_rect(0, 0, std::fabs(box.width), std::fabs(box.height)));
  tq_matrix pageMatrix;
  page.GetPageMatrix(pageMatrix, 0, 72, 1, 0, 0);
  // The page matrix leads from page space to the view, and the content needs the opposite way. The
  // media box has to be set before this matrix is asked for, as the matrix belongs to the page at
  // its new size.
  if (!pageMatrix.Invert()) ThrowEngineError(ErrorInvalidFormat);
  toPage.Multiply(pageMatrix, true);

  ISmartPtr<Content::CPDFGraphics> graphics =
      MakeRef<Content::CPDFGraphics>(CContentResources::FromDictionary(resources, dictionary), nullptr);
  // The context lives for one page, while m_cache is shared by all pages of this combiner, so a
  // PDF object made for a rich object on one page can be found again on the next.
  RC2PDFContext context;
  InitRC2PDFContext(context, graphics.Get(), &m_cache, nullptr);
  try {
    RC2PDFWriteObject(context, content.Get(), toPage, 0, true);
  } catch (...) {
    // The context is emptied on the failing path as well as on the normal one; m_cache keeps its
    // entries either way.
    DestroyRC2PDFContext(context);
    throw;
  }
  DestroyRC2PDFContext(context);
  ISmartPtr<IStream> bytes = graphics->WriteTo();
  IStreamObject* stream = CreateFlateStream(m_dom, bytes.Get());
  // A PDF stream has to be an indirect object, so the page holds a reference to it and not the
  // stream itself.
  dictionary->Set("Contents", m_dom->GetObjectStorage()->CreateReference(stream));

  if (m_flags & kFontBits) {
    IDictionary* fonts = resources->GetDictionary("Font");
    // Fonts can be gathered only now, after writing has filled the resources. A page without fonts
    // has no dictionary here, and the loop ends at once.
    for (uint32_t i = 0; fonts && i < fonts->GetCount(); ++i) {
      const DictEntry* entry = fonts->GetEntryAt(i);
      IObject* value = entry ? ResolveObject(entry->second) : nullptr;
      if (!value || value->GetType() != ObjectDictionary) continue;
      auto* font = static_cast<IDictionary*>(value);
      // The set drops a font already met on an earlier page; the list keeps the order of first
      // use, in which EmbedFonts works.
      if (m_fontSet.insert(font).second) m_fonts.push_back(font);
    }
  }
  return toPage;
}

// A PDF label range reaches up to the next range, so a named page needs its own and the first
// unnamed page after it must end it. For the names "i", "", "" the first page opens a prefix range
// and sets m_labelOpen, the second opens a decimal range and clears it, and the third returns
// early under the range already there.
void CRCDocToPDFCombiner::ApplyLabel(uint32_t sourceIndex, uint32_t targetIndex) {
  const WString& label = m_source->GetPageName(sourceIndex);
  if (label.empty() && !m_labelOpen) return;
  CLabelsTree* labels = m_target->GetDocCollections()->GetPageLabels();
  if (!labels) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<IPageLabels> range = labels->AddRange(static_cast<int32_t>(targetIndex));
  if (!range) ThrowEngineError(ErrorInvalidUse);
  if (!label.empty()) {
    // With no numbering style the label is the prefix alone, so the page shows exactly its source
    // name.
    range->SetStyle(PageLabelNone);
    range->SetPrefix(label.c_str());
    m_labelOpen = true;
    return;
  }
  // The numbers go on from the page's place; a range never starts below 1.
  range->SetStyle(PageLabelDecimal);
  range->SetStart(static_cast<int32_t>(std::max<uint32_t>(targetIndex, 1)));
  m_labelOpen = false;
}

void CRCDocToPDFCombiner::Finish() {
  if (m_finished) ThrowEngineError(ErrorInvalidUse);
  // Set before the work starts, so a Finish that throws halfway cannot be repeated and add the
  // same links or outline items twice.
  m_finished = true;
  LogStep("Begin RC combine");
  if (m_flags & kFontBits) {
    LogStep("Embed fonts");
    EmbedFonts();
  }
  if (m_flags & PDF::CombineLinks) {
    LogStep("Copy links");
    AddLinks();
  }
  if (m_flags & CombineOutlines) {
    LogStep("Copy outline");
    ISmartPtr<::TQ::Content::CRCOutline> root = m_source->GetOutlineRoot();
    COutlineItem* target = m_target->GetOutlines();
    // The source root itself gives no item: its children are placed directly under the target's
    // outline root.
    if (root && target) {
      tq_set<const ::TQ::Content::CRCOutline*> visited;
      CombineOutline(*root, *target, 0, visited);
    }
  }
  LogStep("Copy info");
  // Not tied to a flag: document information is copied on every run.
  CombineInfo();
  LogStep("End RC combine");
}

void CRCDocToPDFCombiner::EmbedFonts() {
  if (m_fonts.empty()) return;
  const bool all = (m_flags & kFontBits) == kFontBits;
  const bool resolved = (m_flags & CombineEmbedResolvedFonts) != 0;
  CFontEmbedder embedder(m_dom);
  // One walk over the target's pages gives the glyphs each font shows.
  const tq_map<IDictionary*, FontGlyphMap>& used = embedder.CollectUsedGlyphs();
  for (IDictionary* dictionary : m_fonts) {
    try {
      CFont* font = CFont::FromDictionary(dictionary);
      ISmartPtr<IFontEx> hold(font);
      if (!font || font->IsEmbedded()) continue;
      // With only CombineEmbedUnresolvedFonts set, `resolved` is false, so a font the settings
      // know gives true and is skipped. With only CombineEmbedResolvedFonts the same font gives
      // true against true and is embedded.
      if (!all && SettingsResolve(font->GetNameText()) != resolved) continue;
      FontGlyphMap glyphs;
      // A font that no page shows has no entry and goes on with an empty glyph map.
      if (auto it = used.find(dictionary); it != used.end()) glyphs = it->second;
      // A font that cannot be embedded costs its embedding only; the pages stay as written.
      if (!font->Embed(&glyphs, nullptr, true)) LogStep("Font not embedded");
    } catch (const CException& e) {
      // Running out of memory ends the whole run; any other engine error costs this one font, and
      // the loop takes the next.
      if (e.GetCode() == ErrorOutOfMemory) throw;
      LogStep("Font not embedded");
    }
  }
}

// Finds the new page for a source page and carries the point into its space with the matrix stored
// by CombinePage. It answers false for a page that was not combined or a point that does not stay
// finite; callers use `page` and `target` only after true. The page pointer is borrowed from
// m_pages.
bool CRCDocToPDFCombiner::MapPoint(int32_t sourcePage, const tq_point& point, CPage*& page,
                                   tq_point& target) {
  // Tested before the cast, which would turn -1 into 4294967295.
  if (sourcePage < 0) return false;
  auto it = m_pages.find(static_cast<uint32_t>(sourcePage));
  if (it == m_pages.end()) return false;
  page = it->second.page.Get();
  target = point;
  it->second.toPage.TransformPoint(target);
  return std::isfinite(target.x) && std::isfinite(target.y);
}

bool CRCDocToPDFCombiner::FillDest(CDest& dest, int32_t sourcePage, const tq_point& point) {
  CPage* page = nullptr;
  tq_point target;
  if (!MapPoint(sourcePage, point, page, target)) return false;
  dest.SetPage(page);
  dest.SetFitType(DestFitXYZ);
  // Right and bottom are flagged as absent, so the mapped x and y alone give the position on the
  // page.
  dest.SetParams(DestNoRight | DestNoBottom, target.x, target.y, 0, 0);
  return true;
}

// Makes sure `name` can be linked to. The place is mapped first, so a page that was not combined
// never leaves an empty destination behind. A name that already exists is kept as it is: the first
// place given to it holds for every later link or outline item using it.
bool CRCDocToPDFCombiner::EnsureNamedDest(const WString& name, int32_t sourcePage, const tq_point& point) {
  CPage* page = nullptr;
  tq_point target;
  if (!MapPoint(sourcePage, point, page, target)) return false;
  CNamedDests* dests = m_target->GetNamedDests();
  if (!dests) ThrowEngineError(ErrorInvalidUse);
  bool fromDictionary = false;
  if (dests->Find(name.c_str(), fromDictionary)) return true;
  ISmartPtr<CDest> dest = dests->AddDest(name.c_str());
  return dest && FillDest(*dest, sourcePage, point);
}

void CRCDocToPDFCombiner::AddLinks() {
  for (auto& [index, entry] : m_pages) {
    for (const ISmartPtr<Viewer::IHotSpot>& spot : m_source->GetPageLinks(index))
      if (spot) AddLink(*entry.page, entry.toPage, spot.Get());
  }
}

// Every test that can reject the link comes before CreateAnnot, so a link with no usable area or
// goal leaves no annotation on the page.
void CRCDocToPDFCombiner::AddLink(CPage& page, const tq_matrix& toPage, Viewer::IHotSpot* spot) {
  const tq_rect* area = ::TQ::Content::CRCDocProvider::GetLinkRect(spot);
  if (!area) return;
  tq_rect rect = *area;
  toPage.TransformRect(rect);
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
      !std::isfinite(rect.height))
    return;
  auto* local = dynamic_cast<::TQ::Content::CRCLocalLink*>(spot);
  const bool named = local && (m_flags & CombineNamedDests) && !local->GetName().empty();
  if (local) {
    CPage* target = nullptr;
    tq_point point;
    // The mapped values are not used here; the call only tests that the goal exists.
    if (!MapPoint(local->GetPage(), local->GetPoint(), target, point)) return;
    if (named && !EnsureNamedDest(local->GetName(), local->GetPage(), local->GetPoint())) return;
  }
  auto* external = local ? nullptr : dynamic_cast<::TQ::Content::CRCExtLink*>(spot);
  // A spot that is neither a local link nor an external one with a target text is dropped.
  if (!local && (!external || external->GetTargetText().empty())) return;

  ISmartPtr<IAnnotsEx> annots = ISmartPtr<IAnnotsEx>::Adopt(page.GetAnnots());
  ISmartPtr<IAnnot> annot = annots->CreateAnnot(AnnotKindLink, nullptr);
  auto* link = dynamic_cast<ILink*>(annot.Get());
  if (!link) ThrowEngineError(ErrorInvalidUse);
  link->SetRect(rect);
  if (local) {
    if (named) {
      link->SetDestName(local->GetName().c_str());
    } else {
      ISmartPtr<CDest> dest = link->CreateDest();
      // The result can be ignored, because the same page and point were mapped successfully above.
      FillDest(*dest, local->GetPage(), local->GetPoint());
    }
    return;
  }
  ISmartPtr<IPDFActions> actions = link->GetActions(TriggerMouseUp);
  ISmartPtr<IPDFAction> action = actions ? actions->Add(ActionURI, nullptr) : nullptr;
  auto* uri = dynamic_cast<IActionGoToURI*>(action.Get());
  if (!uri) ThrowEngineError(ErrorInvalidUse);
  uri->SetURI(external->GetTargetText().c_str());
}

// Copies the children of `source` under `target`, depth first. `visited` is shared by the whole
// walk: if A holds B and B holds A again, A is already in the set when B's children are read, so
// it is skipped before an item is made for it.
void CRCDocToPDFCombiner::CombineOutline(::TQ::Content::CRCOutline& source, IOutlineItemEx& target,
                                         uint32_t depth, tq_set<const ::TQ::Content::CRCOutline*>& visited) {
  // Outlines read from documents may nest without end or hold an item twice.
  if (depth >= CWalkGuard::kMaxDepth || !visited.insert(&source).second) return;
  for (uint32_t i = 0; i < source.GetChildCount(); ++i) {
    ISmartPtr<::TQ::Content::CRCOutline> child = source.GetChild(i);
    if (!child || visited.count(child.Get())) continue;
    const char16_t* title = child->GetTitle();
    // A missing or empty title becomes a single space, so the item and its children are still
    // kept.
    ISmartPtr<IOutlineItemEx> item = target.InsertChild(title && *title ? title : u" ", nullptr);
    // May be null: both casts then give null, and the item stays a plain heading without a goal.
    Viewer::IHotSpot* link = child->GetLink();
    if (auto* local = dynamic_cast<::TQ::Content::CRCLocalLink*>(link)) {
      const int32_t page = local->GetPage();
      if ((m_flags & CombineNamedDests) && !local->GetName().empty()) {
        // If the page was not combined, the item keeps its title and place in the tree but gets no
        // destination.
        if (EnsureNamedDest(local->GetName(), page, local->GetPoint()))
          item->SetDestName(local->GetName().c_str());
      } else {
        CPage* mapped = nullptr;
        tq_point point;
        // Mapped first, so that ResetDest is not called for an item whose goal cannot be filled
        // in.
        if (MapPoint(page, local->GetPoint(), mapped, point))
          FillDest(*item->ResetDest(false), page, local->GetPoint());
      }
    } else if (auto* external = dynamic_cast<::TQ::Content::CRCExtLink*>(link)) {
      if (!external->GetTargetText().empty()) {
        auto* outline = dynamic_cast<COutlineItem*>(item.Get());
        ISmartPtr<CActions> actions = outline ? ISmartPtr<CActions>::Adopt(outline->GetActions()) : nullptr;
        ISmartPtr<IPDFAction> action = actions ? actions->Add(ActionURI, nullptr) : nullptr;
        // Unlike a page link, which throws when no URI action can be made, an outline item is left
        // without one.
        if (auto* uri = dynamic_cast<IActionGoToURI*>(action.Get()))
          uri->SetURI(external->GetTargetText().c_str());
      }
    }
    CombineOutline(*child, *item, depth + 1, visited);
  }
}

void CRCDocToPDFCombiner::CombineInfo() {
  IDocProperties* properties = m_target->GetDocProperties();
  if (!properties) return;
  for (const auto& [key, value] : m_source->GetDocumentInfo()) {
    if (key.empty()) continue;
    // Only the first two letters decide: "CD" and any longer key starting with it are read as the
    // creation date. A key spelled "CreationDate" does not match and is copied as plain text
    // below.
    if (key.size() >= 2 && key[0] == u'C' && key[1] == u'D') {
      const DateRecord date = ParseDateString(WideToUtf8(value));
      // A date in 1800 or earlier is dropped, one in 1801 is kept; the target's creation date is
      // then not touched by this entry.
      if (date.year <= 1800) continue;
      const AString text = FormatDateString(date, true);
      if (text.empty()) continue;
      properties->SetInfoText(u"CreationDate", WString(text.begin(), text.end()).c_str());
      continue;
    }
    // The engine writes its own producer at save.
    if (key == u"Producer") continue;
    properties->SetInfoText(key.c_str(), value.c_str());
  }
}

}  // namespace PDF
}  // namespace TQ
