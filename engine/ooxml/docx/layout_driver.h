#pragma once
// The driver of a word-processing import: reads the formatting and the body's sections, makes
// every page with its header and footer frames and lets the sections fill them, then lays the
// headers and footers out so that page-number fields show the number of the page they are on.

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/ooxml/docx/layout_items.h"

namespace TQ {
namespace OPC {
class Package;
}
namespace OOXML {
class COOXMLDocument;
class ILoadStatus;
namespace DOCX {

class CHeaderFooter;
class CSection;

class CWordLayouter {
 public:
  // A document stops growing here; the rest of its content is left out.
  static constexpr uint32_t kMaxPages = 10000;

  CWordLayouter(OPC::Package* package, COOXMLDocument* document);
  virtual ~CWordLayouter();

  // Told the page count as pages are made; false stops making pages.
  void SetStatus(ILoadStatus* status) { m_status = status; }
  void SetPageLimit(uint32_t limit) { m_pageLimit = limit < kMaxPages ? limit : kMaxPages; }

  // Lays the document out; the number of pages made, 0 when the package holds no laid-out
  // body (no main part, no body, no section).
  uint32_t Run();

  // The header or footer of a page, or null.
  CHeaderFooter* GetHeaderFooter(size_t section, uint32_t pageInSection, bool evenAndOdd, bool header);

  // Every placed line, in placing order (body lines page by page, then headers and footers).
  const tq_vector<LaidLine>& GetLines() const { return m_lines; }

 private:
  struct Instance {
    uint32_t page;
    CHeaderFooter* part;
    double x;
    double y;
    int32_t area;
  };

  OPC::Package* m_package;
  COOXMLDocument* m_document;
  ILoadStatus* m_status = nullptr;
  uint32_t m_pageLimit = kMaxPages;
  std::unique_ptr<CLayoutPackage> m_parts;
  std::unique_ptr<CDocFormat> m_format;
  tq_vector<std::unique_ptr<CSection>> m_sections;
  tq_map<WString, std::unique_ptr<CHeaderFooter>> m_headerFooters;
  tq_vector<Instance> m_instances;
  // Pages whose borders go in front of the text, drawn when the page is filled.
  tq_vector<std::pair<uint32_t, const CSection*>> m_frontBorders;
  tq_vector<LaidLine> m_lines;
};

// Lays the word-processing package out into a new document; null when it holds no body. The
// placed lines go to `lines` when given.
ISmartPtr<COOXMLDocument> ImportWordDocument(OPC::Package* package, ILoadStatus* status, uint32_t pageLimit,
                                             tq_vector<LaidLine>* lines);

}  // namespace DOCX
}  // namespace OOXML
}  // namespace TQ
