#pragma once
// Sections of the body: the blocks up to the section properties that close them, with their
// page geometry, columns, title-page flag and header and footer references; and the header and
// footer parts, read and measured once and laid out on every page that shows them.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/ooxml/docx/layout_items.h"

namespace TQ {
namespace XML {
class Document;
class Node;
}  // namespace XML
namespace OOXML::DOCX {

enum SectionType : int32_t {
  SectionNextPage = 0,
  SectionNextColumn = 1,
  SectionContinuous = 2,
  SectionEvenPage = 3,
  SectionOddPage = 4,
};

struct ContentBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

class CSection {
 public:
  // Areas are never lower than this, so that every page takes some content.
  static constexpr double kMinAreaHeight = 36;

  CSection(CDocFormat* format, CLayoutPackage* package);
  ~CSection();

  // Reads blocks from `start` through the paragraph or element holding the section
  // properties; returns the body child after them. Without section properties the blocks form
  // a section of the default geometry and null is returned.
  XML::Node* Read(XML::Node* start);
  // Takes the section properties' geometry: Letter with 1-inch margins where they are missing.
  void ReadProperties(const XML::Node* sectPr);

  // The relationship id of the reference of that type (0 default, 1 first, 2 even), or null.
  const char16_t* FindHeaderFooterReference(int32_t type, bool header) const;
  ContentBox GetContentBox(double headerHeight, double footerHeight) const;
  // Fills the body area of a page; true when the section goes on to another page.
  bool FillPage(CPlaceTarget& target, bool mirrored, double& usedHeight, double headerHeight, double footerHeight);
  void ReleasePageContext() { m_page.reset(); }
  // Whether the page borders show on the section's first page or its others, behind the text or
  // in front of it.
  bool IsPageBorderShown(bool firstPage, bool behind) const;
  void DrawPageBorders(CPlaceTarget& target) const;

  const XML::Node* sectPr = nullptr;
  int32_t type = SectionNextPage;
  double pageWidth = 612;
  double pageHeight = 792;
  double left = 72, top = 72, right = 72, bottom = 72;
  double header = 36, footer = 36, gutter = 0;
  uint32_t columnCount = 1;
  double columnSpace = 0;
  double columnWidth = 0;
  bool titlePage = false;
  // top, left, bottom, right.
  BorderLine pageBorders[4];
  bool hasPageBorders = false;
  bool bordersOnFirstPage = false;
  bool bordersOnOtherPages = false;
  bool bordersBehind = false;
  bool bordersFromText = true;
  std::unique_ptr<CWordContext> context;

 private:
  std::unique_ptr<CWordPgCtx> m_page;
};

class CHeaderFooter {
 public:
  CHeaderFooter(XML::Document* xml, const PartRelationships* relationships)
      : m_xml(xml), m_relationships(relationships) {}
  ~CHeaderFooter();

  // Reads the part and measures it for `width` on first use; the height.
  double Measure(CDocFormat* format, CLayoutPackage* package, double width);
  // Lays the part out at (x, y) of the target's page.
  void LayoutOnPage(CPlaceTarget& target, double x, double y);
  double GetHeight() const { return m_height; }

 private:
  XML::Document* m_xml;
  const PartRelationships* m_relationships;
  std::unique_ptr<CWordContext> m_context;
  double m_height = -1;
};

}  // namespace OOXML::DOCX
}  // namespace TQ
