// The navigation tour: a book of seven pages opened by path; its outline edited (an item added
// with a destination, one moved, one removed, one renamed) and searched by page; a named
// destination read and one made; a bead added to its article; a part of it taken as a document
// of its own. The saved file is read back by mutool, qpdf and the public classes.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "samples/app-tour/tours.h"
#include "tests/common/qpdf_jq.h"
#include "tests/common/run_program.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf/article.h"
#include "tq/uwp/pdf/article_page.h"
#include "tq/uwp/pdf/articles.h"
#include "tq/uwp/pdf/dest.h"
#include "tq/uwp/pdf/doc_part.h"
#include "tq/uwp/pdf/doc_parts.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/named_dests.h"
#include "tq/uwp/pdf/outline_item.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf/part_document.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;
using Platform::CRuntimePtr;
using Platform::HString;
using TQ::Testing::QpdfCatalog;
using TQ::Testing::RunProgram;

namespace {

const char* const kTour = "navigation";

// The item of `parent`'s children titled `title`; null when there is none.
CRuntimePtr<PDF::OutlineItem> Child(PDF::OutlineItem* parent, const std::string& title) {
  for (CRuntimePtr<PDF::OutlineItem> item = parent->GetFirstChild(); item;
       item = parent->GetNextChild(item.Get()))
    if (item->GetTitle().ToUtf8() == title) return item;
  return nullptr;
}

// The beads of the file's first thread counted along "N" and along "V" from its first bead, as
// qpdf shows them ("n v"); a ring that does not close again shows more than it has.
std::string RingByQpdf(const std::string& path) {
  std::string jq = ".[\"/Threads\"] | r | .[0] | r | .[\"/F\"] as $f | [";
  for (const char* key : {"N", "V"}) {
    if (*key == 'V') jq += ", ";
    jq.append("([limit(50; $f | recurse(r | .[\"/").append(key).append("\"] | select(. != $f)))] | length)");
  }
  return QpdfCatalog(path, jq + "]");
}

}  // namespace

int RunNavigation() {
  int failures = 0;
  const std::string saved = TourFile("navigation.pdf");
  CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();
  {
    CRuntimePtr<PDF::Document> doc = factory->CreatePDFDocument();
    doc->OpenFile(HString::FromUtf8(RuntimeFile("nav_outline.pdf")));
    CRuntimePtr<PDF::Pages> pages = doc->GetPages();
    if (pages->GetCount() != 7) return Fail(kTour, "the book does not have its seven pages");

    // The outline: a new last item leading to page 6 at a zoom, Appendix moved behind Chapter 1,
    // Chapter 2 renamed, the second section of Chapter 1 removed.
    CRuntimePtr<PDF::OutlineItem> root = doc->GetOutlines();
    CRuntimePtr<PDF::OutlineItem> chapter1 = Child(root.Get(), "Chapter 1");
    CRuntimePtr<PDF::OutlineItem> chapter2 = Child(root.Get(), "Chapter 2");
    CRuntimePtr<PDF::OutlineItem> appendix = Child(root.Get(), "Appendix");
    if (!chapter1 || !chapter2 || !appendix) return Fail(kTour, "the outline lacks its chapters");
    CRuntimePtr<PDF::OutlineItem> stop = root->AddChild(HString(u"Haltestelle \u2192 6"), nullptr);
    CRuntimePtr<PDF::Dest> dest = stop->NewDest(false);
    dest->PutPage(pages->GetPage(5).Get());
    dest->PutFit(1);
    dest->PutView(PDF::DestView{10.5, 700, 0, 0, 0});
    dest->PutZoom(2.5);
    root->MoveChild(appendix.Get(), chapter1.Get());
    chapter2->PutTitle(HString(u"Kapitel 2"));
    CRuntimePtr<PDF::OutlineItem> section = chapter1->GetFirstChild();
    CRuntimePtr<PDF::OutlineItem> second = section ? chapter1->GetNextChild(section.Get()) : nullptr;
    if (!second) return Fail(kTour, "Chapter 1 lacks its second section");
    const std::string removed = second->GetTitle().ToUtf8();
    chapter1->RemoveChild(second.Get());
    // The search by page: the new item's own page; the first of two items on page 5; the nearest
    // item before page 4, whose own item is gone; none on or before page 1.
    struct Search {
      uint32_t page;
      const char* title;
    };
    for (const Search& search : {Search{5, "Haltestelle \xe2\x86\x92 6"}, Search{4, "Kapitel 2"},
                                 Search{3, "Section 1.1"}, Search{0, ""}}) {
      CRuntimePtr<PDF::OutlineItem> found = doc->FindOutlineItem(search.page);
      if ((found ? found->GetTitle().ToUtf8() : std::string()) != search.title)
        failures += Fail(
            kTour, ("FindOutlineItem(" + std::to_string(search.page) + ") misses " + search.title).c_str());
    }

    // Named destinations: one of the old dictionary read, one made.
    CRuntimePtr<PDF::NamedDests> names = doc->GetNamedDests();
    CRuntimePtr<PDF::Dest> old = names->GetDest(HString(u"old.array"));
    if (!old || pages->IndexOf(old->GetPage().Get()) != 5)
      failures += Fail(kTour, "old.array does not lead to page 6");
    const int32_t named = names->GetCount();
    names->CreateDest(HString(u"tour.stop"))->PutPage(pages->GetPage(3).Get());
    if (names->GetCount() != named + 1) failures += Fail(kTour, "the new name is not counted");

    // The article: a fourth bead on the last page, with a rectangle of its own.
    CRuntimePtr<PDF::Article> story = doc->GetArticles()->GetArticle(0);
    if (story->GetBeadCount() != 3) return Fail(kTour, "the story does not have its three beads");
    CRuntimePtr<PDF::ArticlePage> bead = story->AddBead(pages->GetPage(6).Get());
    bead->PutRect(Graphics::tq_rect{20, 30, 200, 100});
    if (story->IndexOfBead(bead.Get()) != 3 || !bead->GetArticle())
      failures += Fail(kTour, "the new bead is not the story's last");

    // The second part, pages 4 to 7, as a document of its own over this one.
    CRuntimePtr<PDF::DocPart> part =
        doc->GetProperties()->GetDocParts(false)->GetRootNode(false)->GetChild(1);
    CRuntimePtr<PDF::PartDocument> partDoc = part->CreatePartDocument(doc.Get());
    if (!Application::IsSameDocument(partDoc->GetDocument().Get(), doc.Get()))
      failures += Fail(kTour, "the part document is not over the book");
    CRuntimePtr<PDF::DocPart> itsPart = partDoc->GetDocPart();
    if (pages->IndexOf(itsPart->GetStartPage().Get()) != 3 ||
        pages->IndexOf(itsPart->GetEndPage().Get()) != 6)
      failures += Fail(kTour, "the part document's pages");
    partDoc->CloseDocument();

    CRuntimePtr<SequentialStream> out = factory->CreateStream();
    doc->Save(out.Get());
    if (!WriteFile(saved, BytesOf(out.Get()))) return Fail(kTour, "the saved book could not be written");
    if (!RunTool({"qpdf", "--check", saved})) failures += Fail(kTour, "qpdf does not accept the saved book");

    // mutool's outline: the moves, the new title and the new item at the end; the removed item gone.
    const std::string outline = RunProgram({"mutool", "show", saved, "outline"}, false).output;
    const size_t a = outline.find("Appendix"), c1 = outline.find("Chapter 1"), k2 = outline.find("Kapitel 2"),
                 s = outline.find("Haltestelle \xe2\x86\x92 6");
    if (a == std::string::npos || c1 == std::string::npos || k2 == std::string::npos ||
        s == std::string::npos || !(c1 < a && a < k2 && k2 < s) || outline.find(removed) != std::string::npos)
      failures += Fail(kTour, ("mutool does not show the edited outline:\n" + outline).c_str());
    if (QpdfCatalog(saved, ".[\"/Outlines\"] | r | .[\"/Last\"] | r | .[\"/Dest\"][1:]") !=
        "[\"/XYZ\",10.5,700,2.5]")
      failures += Fail(kTour, "qpdf does not show the new item's destination");
    const std::string ring = RingByQpdf(saved);
    if (ring != "[4,4]")
      failures += Fail(kTour, ("qpdf does not show a closed ring of four beads: " + ring).c_str());
  }

  // Read back through the public classes.
  CRuntimePtr<PDF::Document> back = factory->CreatePDFDocument();
  back->OpenFile(HString::FromUtf8(saved));
  CRuntimePtr<PDF::OutlineItem> stop = Child(back->GetOutlines().Get(), "Haltestelle \xe2\x86\x92 6");
  CRuntimePtr<PDF::Dest> dest = stop ? stop->GetDest() : nullptr;
  if (!dest || dest->GetFit() != 1 || dest->GetZoom() != 2.5 || dest->GetView().Left != 10.5 ||
      back->GetPages()->IndexOf(dest->GetPage().Get()) != 5)
    failures += Fail(kTour, "the new item's destination does not read back");
  CRuntimePtr<PDF::Dest> named = back->GetNamedDests()->GetDest(HString(u"tour.stop"));
  if (!named || back->GetPages()->IndexOf(named->GetPage().Get()) != 3)
    failures += Fail(kTour, "the new named destination does not read back");
  CRuntimePtr<PDF::Article> story = back->GetArticles()->GetArticle(0);
  const Graphics::tq_rect rect =
      story->GetBeadCount() == 4 ? story->GetBead(3)->GetRect() : Graphics::tq_rect{};
  if (rect.x != 20 || rect.y != 30 || rect.width != 200 || rect.height != 100)
    failures += Fail(kTour, "the new bead does not read back");
  return failures;
}

}  // namespace AppTour
