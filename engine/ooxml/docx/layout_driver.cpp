/*
 * Lays a word-processing package out into pages and returns the document that holds them. Run
 * works in two passes: the first reads the body into sections and fills pages from them, the
 * second adds front page borders, then headers and footers, once the page count is known. One
 * CPlaceTarget carries the current page, area and styles through both passes, so it is aimed anew
 * before each use. The work for the second pass waits in m_frontBorders and m_instances, whose raw
 * pointers need m_sections and m_headerFooters to stay intact until Run ends.
 */
#include "engine/ooxml/docx/layout_driver.h"

#include <algorithm>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/documents/packages/ooxml_package.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/ooxml/docx/layout_package.h"
#include "engine/ooxml/docx/layout_section.h"
#include "engine/ooxml/ooxml_document.h"
#include "engine/ooxml/ooxml_xml.h"

namespace TQ::OOXML::DOCX {
namespace {

// The colour is packed as 0xRRGGBB, so 0x1F3864 gives the bytes 1F, 38 and 64.
void FillPage(Content::IRichContentEx* content, double width, double height, int32_t color) {
  Content::IPath* path = content->CreatePath();
  ColorRecord record{};
  record.tag = ColorTagRGB8;
  record.data[0] = static_cast<uint8_t>(color >> 16);
  record.data[1] = static_cast<uint8_t>(color >> 8);
  record.data[2] = static_cast<uint8_t>(color);
  Content::IBrush* brush = content->CreateSolidBrush(record);
  if (!path || !brush) ThrowEngineError(ErrorOutOfMemory);
  ISmartPtr<Content::IPathBuilder> builder = path->CreateBuilder();
  builder->BeginFigure({0, 0});
  builder->LineTo({width, 0});
  builder->LineTo({width, height});
  builder->LineTo({0, height});
  builder->EndFigure(true);
  auto* vector = dynamic_cast<Content::IRichVectorEx*>(
      content->GetRootCollection()->CreateObject(0, Content::RichObjectVector));
  if (!vector) ThrowEngineError(ErrorOutOfMemory);
  vector->SetPath(path);
  vector->SetFillBrush(brush);
}

// Gives 0xRRGGBB, or -1 for no colour, which cannot clash because six hex digits never make a
// negative number: "FF0000" becomes 16711680. A shorter text stops at its terminator and "auto" at
// the "u", both with -1; characters after the sixth are ignored.
int32_t BackgroundColor(const XML::Node* background) {
  const char16_t* text = XmlGetAttributeText(background, u"color", nullptr);
  if (!text) return -1;
  int32_t value = 0;
  for (int i = 0; i < 6; ++i) {
    const char16_t c = text[i];
    const int32_t digit = c >= u'0' && c <= u'9'   ? c - u'0'
                          : c >= u'a' && c <= u'f' ? c - u'a' + 10
                          : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                   : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

CWordLayouter::CWordLayouter(OPC::Package* package, COOXMLDocument* document)
    : m_package(package), m_document(document) {}
CWordLayouter::~CWordLayouter() = default;

CHeaderFooter* CWordLayouter::GetHeaderFooter(size_t section, uint32_t pageInSection, bool evenAndOdd,
                                              bool header) {
  if (section >= m_sections.size()) return nullptr;
  // pageInSection counts from zero, so index 1, the second page, takes the even type. The
  // first-page type wins over the even one.
  const int32_t type = pageInSection == 0 && m_sections[section]->titlePage ? 1
                       : evenAndOdd && (pageInSection % 2) == 1            ? 2
                                                                           : 0;
  const char16_t* id = nullptr;
  // Walks from this section back to section 0 and takes the nearest reference of the wanted type,
  // which is how a section inherits one. If none is found the page gets nothing; the default type
  // is not tried instead.
  for (size_t s = section + 1; s-- > 0 && !id;) {
    // A first-page reference counts only in sections that show a first page of their own.
    if (type == 1 && !m_sections[s]->titlePage) continue;
    id = m_sections[s]->FindHeaderFooterReference(type, header);
  }
  if (!id) return nullptr;
  // The prefix keeps headers and footers apart under the same id, and pages sharing a reference
  // share one part object.
  const WString key = WString(header ? u"h" : u"f") + id;
  if (auto found = m_headerFooters.find(key); found != m_headerFooters.end()) return found->second.get();
  XML::Document* xml = nullptr;
  const Relationship* relationship = m_parts->FindById(WString(id));
  if (relationship && (relationship->type == u"header" || relationship->type == u"footer"))
    xml = m_parts->OpenXml(relationship);
  auto part = xml ? std::make_unique<CHeaderFooter>(xml, m_parts->GetRelationshipsOf(relationship)) : nullptr;
  CHeaderFooter* result = part.get();
  // A failed lookup is stored as null too, so it is not tried again for later pages. The raw
  // pointer was taken before the move and stays valid while the map holds the part.
  m_headerFooters.emplace(key, std::move(part));
  return result;
}

uint32_t CWordLayouter::Run() {
  Content::CRCDocProvider* provider = m_document->GetPageProvider();
  m_parts = std::make_unique<CLayoutPackage>(m_package);
  if (!m_parts->OpenMain()) return 0;
  m_format = std::make_unique<CDocFormat>(m_parts.get());
  m_format->Load();
  XML::Node* root = m_parts->GetMainDocument()->GetRoot();
  XML::Node* body = FirstElement(root);
  int32_t background = -1;
  if (body && IsElement(body, u"background")) {
    background = BackgroundColor(body);
    body = NextElement(body);
  }
  while (body && !IsElement(body, u"body")) body = NextElement(body);
  if (!body) return 0;

  // All sections are read before any page is made, because the layout loop looks ahead to the type
  // of the next section.
  for (XML::Node* node = FirstElement(body); node;) {
    auto section = std::make_unique<CSection>(m_format.get(), m_parts.get());
    XML::Node* next = section->Read(node);
    // Content after the last section properties (written by no producer) takes the geometry of
    // the section before it.
    if (!section->sectPr && !m_sections.empty()) section->ReadProperties(m_sections.back()->sectPr);
    // A section with a page width of 1 or less is dropped along with its content; reading goes on
    // at the node after it.
    if (section->pageWidth > 1) m_sections.push_back(std::move(section));
    node = next;
  }
  if (m_sections.empty()) return 0;
  const bool evenAndOdd = m_format->GetEvenAndOddHeaders();
  const bool mirror = m_format->GetMirrorMargins();

  CPlaceTarget target;
  target.provider = provider;
  target.sink = &m_lines;
  size_t sectionIndex = 0;
  uint32_t pageInSection = 0;
  bool hasPage = false;
  double usedHeight = 0, headerHeight = 0, footerHeight = 0;
  bool stopped = false;
  // One turn places one section on one page. A new page is opened only when hasPage is false, so a
  // continuous section can go on below the previous one.
  while (sectionIndex < m_sections.size()) {
    CSection& section = *m_sections[sectionIndex];
    const bool mirrored = mirror && (pageInSection % 2) == 1;
    if (!hasPage) {
      const uint32_t number = provider->GetPageCount();
      // number is the index of the page about to be made: with a limit of 3, pages 0 to 2 exist
      // when the loop stops. The break still lets the second pass finish those pages.
      if (number >= m_pageLimit) {
        if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(4))
          LogLine(log) << u"TQ: DOCX page limit reached, the rest of the document is left out\n";
        stopped = true;
        break;
      }
      // The callback is first asked once a page exists; a false answer ends the layout but keeps
      // the pages made so far.
      if (m_status && number > 0 && !m_status->OnLoadStatus(static_cast<int32_t>(number))) {
        stopped = true;
        break;
      }
      ISmartPtr<Content::IRichContentEx> content = provider->NewPage(section.pageWidth, section.pageHeight, false);
      target.content = content.Get();
      target.page = number;
      target.styles.clear();
      target.pageWidth = section.pageWidth;
      target.pageHeight = section.pageHeight;
      target.marginLeft = section.left;
      target.marginTop = std::abs(section.top);
      if (background >= 0) FillPage(content.Get(), section.pageWidth, section.pageHeight, background);
      if (section.IsPageBorderShown(pageInSection == 0, true)) section.DrawPageBorders(target);
      if (section.IsPageBorderShown(pageInSection == 0, false)) m_frontBorders.push_back({number, &section});
      // Keeps at least 20 points for headers and footers when the margins eat up the page: 100
      // wide with margins of 50 and 45 leaves 5, so 20 is used.
      const double width = std::max(20.0, section.pageWidth - section.left - section.right);
      const double frameX = mirrored ? section.right : section.left;
      headerHeight = footerHeight = 0;
      // Measured now because filling the body needs the heights, but laid out in the second pass,
      // when the total page count is known.
      if (CHeaderFooter* header = GetHeaderFooter(sectionIndex, pageInSection, evenAndOdd, true)) {
        headerHeight = header->Measure(m_format.get(), m_parts.get(), width);
        m_instances.push_back({number, header, frameX, section.header, 1});
      }
      if (CHeaderFooter* footer = GetHeaderFooter(sectionIndex, pageInSection, evenAndOdd, false)) {
        footerHeight = footer->Measure(m_format.get(), m_parts.get(), width);
        // Puts the bottom edge at the footer distance: page height 792, distance 36 and footer
        // height 30 give y = 726.
        m_instances.push_back({number, footer, frameX, section.pageHeight - section.footer - footerHeight, 2});
      }
      usedHeight = 0;
      hasPage = true;
    }
    target.area = 0;
    // True means the section needs another page, false that it is finished.
    if (section.FillPage(target, mirrored, usedHeight, headerHeight, footerHeight)) {
      ++pageInSection;
      hasPage = false;
      continue;
    }
    section.ReleasePageContext();
    pageInSection = 0;
    ++sectionIndex;
    // For a continuous section the page stays open with its usedHeight and the headers and footers
    // already queued for it.
    if (sectionIndex >= m_sections.size() || m_sections[sectionIndex]->type != SectionContinuous) hasPage = false;
  }
  (void)stopped;

  const uint32_t pages = provider->GetPageCount();
  for (const auto& [page, section] : m_frontBorders) {
    ISmartPtr<Content::IRichContentEx> content = provider->GetPageContent(page);
    target.content = content.Get();
    target.styles.clear();
    section->DrawPageBorders(target);
  }
  for (const Instance& instance : m_instances) {
    ISmartPtr<Content::IRichContentEx> content = provider->GetPageContent(instance.page);
    target.content = content.Get();
    target.page = instance.page;
    target.pageCount = pages;
    target.area = instance.area;
    target.styles.clear();
    instance.part->LayoutOnPage(target, instance.x, instance.y);
  }
  provider->ResolveLinks();
  return pages;
}

// Returns null when no page came of it, and then leaves lines untouched. Stopping at the page
// limit or by the status callback still counts as success if there are pages.
ISmartPtr<COOXMLDocument> ImportWordDocument(OPC::Package* package, ILoadStatus* status, uint32_t pageLimit,
                                             tq_vector<LaidLine>* lines) {
  auto document = MakeRef<COOXMLDocument>();
  CWordLayouter layouter(package, document.Get());
  layouter.SetStatus(status);
  layouter.SetPageLimit(pageLimit);
  if (layouter.Run() == 0) return nullptr;
  if (lines) *lines = layouter.GetLines();
  return document;
}

}  // namespace TQ::OOXML::DOCX
