#pragma once
// One-page documents written in the test: the page's content and resources over a standard
// font (F1, Helvetica), an Identity-H font with a ToUnicode map (F2: codes 00 41.. give "A"..,
// 00 61 gives "fi", 06 27/06 44/06 45 Arabic letters, 00 20 a space) and its vertical twin (F3),
// and a Type 3 font (F4) whose FontMatrix the test chooses; the marked-content properties Off
// and On name objects 20 and 21. Opened as a document, so that the extractor runs over the
// engine's own page, fonts and forms.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/text/text_region.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_text.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/pdf/objects/test_pdf_file.h"

namespace TQ::PDF::Test {

class CTextPage {
 public:
  // `extra` holds further objects from number 20 on, `xobjects` the entries of the page's
  // XObject dictionary.
  explicit CTextPage(const std::string& content, const std::string& xobjects = {},
                     const std::vector<std::string>& extra = {}, const std::string& pageEntries = {},
                     const std::string& type3Matrix = "[0.001 0 0 0.001 0 0]",
                     const std::string& catalogEntries = {}) {
    m_file.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
    m_file.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // Entries that give a media box of their own replace the letter-size one.
    const std::string media =
        pageEntries.find("/MediaBox") == std::string::npos ? "/MediaBox [0 0 612 792] " : "";
    m_file.Object(3, "<< /Type /Page /Parent 2 0 R " + media + "/Resources 4 0 R /Contents 5 0 R " +
                         pageEntries + " >>");
    m_file.Object(
        4, "<< /Font << /F1 6 0 R /F2 7 0 R /F3 10 0 R /F4 11 0 R >> /XObject << " + xobjects +
               " >> /ExtGState << /G1 << /Font [6 0 R 20] >> >> /Properties << /Off 20 0 R /On 21 0 R >> >>");
    Stream(5, "", content);
    m_file.Object(
        6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [150 /fi] >> >>");
    m_file.Object(7,
                  "<< /Type /Font /Subtype /Type0 /BaseFont /TestCID /Encoding /Identity-H "
                  "/DescendantFonts [8 0 R] /ToUnicode 9 0 R >>");
    m_file.Object(8,
                  "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /TestCID /CIDSystemInfo << /Registry "
                  "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 /W [32 [250] 1575 1605 400] "
                  "/CIDToGIDMap /Identity /FontDescriptor 12 0 R >>");
    Stream(9, "",
           "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
           "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
           "4 beginbfchar <0020> <0020> <0061> <00660069> <0627> <0627> <0644> <0644>\n"
           "endbfchar 2 beginbfchar <0645> <0645> <0031> <0031> endbfchar\n"
           "1 beginbfrange <0041> <005A> <0041> endbfrange endcmap CMapName currentdict /CMap defineresource "
           "pop end end");
    m_file.Object(10,
                  "<< /Type /Font /Subtype /Type0 /BaseFont /TestCID /Encoding /Identity-V "
                  "/DescendantFonts [8 0 R] /ToUnicode 9 0 R >>");
    m_file.Object(11,
                  "<< /Type /Font /Subtype /Type3 /FontMatrix " + type3Matrix +
                      " /FontBBox [0 -200 800 700] /CharProcs << /a 13 0 R /b 13 0 R >> "
                      "/Encoding << /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 /Widths [600 700] "
                      "/Resources << >> >>");
    m_file.Object(12,
                  "<< /Type /FontDescriptor /FontName /TestCID /Flags 4 /FontBBox [0 -200 1000 900] "
                  "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>");
    Stream(13, "", "600 0 0 -200 600 700 d1 0 0 600 700 re f");
    uint32_t number = 20;
    for (const std::string& body : extra) {
      if (body.rfind("stream:", 0) == 0) {
        const size_t split = body.find('|');
        Stream(number++, body.substr(7, split - 7), body.substr(split + 1));
      } else {
        m_file.Object(number++, body);
      }
    }
    m_file.Classic("/Root 1 0 R");
    m_dom = std::make_unique<CDom>();
    ISmartPtr<IStream> stream = m_file.Stream();
    m_dom->Load(stream);
    m_page = CPage::FromDictionary(m_dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0]);
  }

  CPage* Page() { return m_page; }
  CDom& Dom() { return *m_dom; }

  std::u16string Text(uint32_t flags) {
    ISmartPtr<IStr> text = m_page->ExtractText(TextOptions{flags});
    const WString value = GetRefStringText(text.Get());
    return std::u16string(value.begin(), value.end());
  }

  ISmartPtr<::TQ::Content::CTextRegion> Regions(uint32_t flags) {
    IRefObject* regions = m_page->GetTextRegions(TextOptions{flags});
    return ISmartPtr<::TQ::Content::CTextRegion>::Adopt(static_cast<::TQ::Content::CTextRegion*>(regions));
  }

 private:
  void Stream(uint32_t number, const std::string& dict, const std::string& data) {
    m_file.Object(number, "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                              "\nendstream");
  }

  CPdfFile m_file;
  std::unique_ptr<CDom> m_dom;
  CPage* m_page = nullptr;
};

// All corners finite.
inline bool QuadIsFinite(const tq_quad& q) {
  for (const tq_point& p : q.p)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

inline tq_point QuadCentre(const tq_quad& q) {
  return {(q.p[0].x + q.p[1].x + q.p[2].x + q.p[3].x) / 4, (q.p[0].y + q.p[1].y + q.p[2].y + q.p[3].y) / 4};
}

}  // namespace TQ::PDF::Test
