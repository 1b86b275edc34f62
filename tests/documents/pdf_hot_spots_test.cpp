// Link hot spots of PDF pages: the link under a point of the viewer's page space, its target page
// and point or its address, checked against qpdf's reading of the same annotations; overlapping
// links come one after the other.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/hot_spot.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ {
namespace {

using Testing::ErrorOf;

// Three pages, the second smaller and the third turned, with links of every shape on the first:
// an explicit destination, a named one as "Dest" and through a GoTo action, a GoTo with an explicit
// destination, a URI, a name the document lacks, and two links that overlap.
std::string LinkFixture() {
  // Objects are numbered by their place in this list, from 1, so the name tree is object 10
  // between the annotations 6 to 9 and 11 to 14. An object put in the middle would shift every
  // later number, and the references are written out by hand.
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 10 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
      "/Annots [6 0 R 7 0 R 8 0 R 9 0 R 11 0 R 12 0 R 13 0 R 14 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 500] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 >>",
      "<< /Type /Annot /Subtype /Link /Rect [50 700 150 720] /Dest [5 0 R /XYZ 100 700 0] >>",
      "<< /Type /Annot /Subtype /Link /Rect [50 650 150 670] /Dest (chapter-2) >>",
      "<< /Type /Annot /Subtype /Link /Rect [50 600 150 620] /A << /S /GoTo /D (chapter-2) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [50 550 150 570] /A << /S /URI /URI (https://example.org/a%20b) "
      ">> >>",
      "<< /Names [(chapter-2) [4 0 R /FitR 10 20 110 220]] >>",
      "<< /Type /Annot /Subtype /Link /Rect [50 500 150 520] /A << /S /GoTo /D [4 0 R /FitH 300] >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [300 300 400 400] /A << /S /URI /URI (https://example.org/lower) "
      ">> >>",
      "<< /Type /Annot /Subtype /Link /Rect [360 360 460 460] /Dest [4 0 R /Fit] >>",
      "<< /Type /Annot /Subtype /Link /Rect [50 450 150 470] /Dest (no-such-place) >>",
  });
}

// Opens the fixture from memory afresh for each test and keeps the bytes, so that the same PDF can
// also be written to disk for qpdf.
class PdfHotSpots : public ::testing::Test {
 protected:
  void SetUp() override {
    m_bytes = LinkFixture();
    ISmartPtr<IStream> stream(CMemoryStream::Create());
    stream->Write(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()));
    // Writing leaves the stream at its end; Open has to read from the start.
    stream->Rewind();
    m_doc = PDF::CDoc::CreateNew();
    m_doc->Open(stream.Get());
    m_viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(m_doc->CreateViewable());
  }

  // The point of page `index`'s user space in the viewer's page space.
  tq_point ToView(uint32_t index, double x, double y) {
    tq_matrix matrix;
    // At 72 dpi and scale 1 a point stays one unit, so on the unturned first page only y flips:
    // (100, 710) becomes (100, 792 - 710) = (100, 82).
    m_viewable->GetPageMatrix(index, matrix, 0, 72, 1, 0, 0);
    tq_point point(x, y);
    matrix.TransformPoint(point);
    return point;
  }

  // Passing the hot spot of an earlier call as `previous` asks for the next link beneath it; the
  // result is empty when there is none.
  ISmartPtr<Viewer::IHotSpot> HitTest(uint32_t index, const tq_point& at, IRefObject* previous = nullptr) {
    IRefObject* spot = m_viewable->HitTestLink(at.x, at.y, index, previous);
    auto* hotSpot = dynamic_cast<Viewer::IHotSpot*>(spot);
    if (spot) {
      EXPECT_TRUE(hotSpot) << "a hit test answers hot spots";
    }
    // The smart pointer takes its own reference before the one HitTestLink handed over is
    // released; the other way round the object could be gone before it is held. When the cast
    // fails, the spot is still released.
    ISmartPtr<Viewer::IHotSpot> result(hotSpot);
    if (spot) spot->Release();
    return result;
  }

  std::string m_bytes;
  ISmartPtr<PDF::CDoc> m_doc;
  ISmartPtr<Viewer::IViewableDocument> m_viewable;
};

// The two overlapping links don't disturb this test: their centres, (350, 350) and (410, 410),
// each lie outside the other's rectangle.
TEST_F(PdfHotSpots, TheLinkAtEachCentreLeadsWhereQpdfReadsIt) {
  Testing::CTempFolder folder("orvane-hotspots");
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.File("links.pdf");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // script opens it.
  std::ofstream(path, std::ios::binary) << m_bytes;
  const Testing::ProgramResult qpdf =
      Testing::RunProgram({"python3", TQ_SOURCE_DIR "/tests/documents/qpdf_links.py", path});
  ASSERT_EQ(qpdf.status, 0) << qpdf.output;

  std::istringstream lines(qpdf.output);
  std::string line;
  int links = 0;
  while (std::getline(lines, line)) {
    SCOPED_TRACE(line);
    std::istringstream fields(line);
    uint32_t page = 0;
    double x = 0, y = 0;
    std::string kind, target;
    // Fields are split at white space, so a target must not contain any; the fixture's address
    // keeps its space as %20. Pages count from 0, as HitTest takes them.
    fields >> page >> x >> y >> kind >> target;
    ++links;
    ISmartPtr<Viewer::IHotSpot> spot = HitTest(page, ToView(page, x, y));
    if (kind == "none") {
      EXPECT_FALSE(spot);
      continue;
    }
    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->GetType(), 1);
    EXPECT_TRUE(spot->GetArea()) << "the link annotation is the clickable area";
    if (kind == "uri") {
      ASSERT_EQ(spot->GetLinkKind(), Viewer::HotSpotExtLink);
      auto* ext = dynamic_cast<Viewer::IHotSpotExtLink*>(spot.Get());
      ASSERT_TRUE(ext);
      const std::u16string uri(ext->GetURI());
      // Narrowing each UTF-16 unit to a char keeps the text only for ASCII, which the fixture's
      // addresses are.
      EXPECT_EQ(std::string(uri.begin(), uri.end()), target);
    } else {
      ASSERT_EQ(spot->GetLinkKind(), Viewer::HotSpotLocalLink);
      auto* local = dynamic_cast<Viewer::IHotSpotLocalLink*>(spot.Get());
      ASSERT_TRUE(local);
      tq_point point;
      EXPECT_EQ(local->GetDestination(point), std::stoi(target));
      IBaseDocument* document = local->GetTarget();
      EXPECT_EQ(document, static_cast<IBaseDocument*>(m_doc.Get()));
      // GetTarget hands out a counted reference. The check for null is needed because a failed
      // EXPECT does not end the test.
      if (document) document->Release();
    }
  }
  // One line for each annotation of the first page. Without this count, a script that printed
  // nothing would let the test pass.
  EXPECT_EQ(links, 8);
}

TEST_F(PdfHotSpots, TargetPointsAreInTheTargetPagesViewerSpace) {
  // The point is the destination rectangle's corner at its left and its top on the screen,
  // mapped by the target page's own matrix (page 3 is turned, page 2 is 500 high).
  struct Case {
    const char* name;
    double x, y;
    int32_t page;
    tq_point point;
  };
  // x and y lie inside a link's rectangle in the first page's user space; 710, for instance, is
  // within 700 to 720. The quarter turn swaps the axes, so XYZ 100 700 gives (700, 100). FitH 300
  // names no left edge, hence 0, and its top is 500 - 300 = 200.
  const Case cases[] = {
      {"XYZ on the turned page", 100, 710, 2, {700, 100}},
      {"named FitR", 100, 660, 1, {10, 480}},
      {"named through GoTo", 100, 610, 1, {10, 480}},
      {"GoTo FitH", 100, 510, 1, {0, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<Viewer::IHotSpot> spot = HitTest(0, ToView(0, c.x, c.y));
    auto* local = dynamic_cast<Viewer::IHotSpotLocalLink*>(spot.Get());
    // A miss gives an empty spot, whose cast is null too, so it is caught here and ends the whole
    // test, not just this case.
    ASSERT_TRUE(local);
    tq_point point;
    EXPECT_EQ(local->GetDestination(point), c.page);
    EXPECT_NEAR(point.x, c.point.x, 1e-9);
    EXPECT_NEAR(point.y, c.point.y, 1e-9);
  }
}

TEST_F(PdfHotSpots, OverlappingLinksComeOneByOneThroughThePreviousHotSpot) {
  // (380, 380) lies in the square from 360 to 400 that both rectangles share.
  const tq_point both = ToView(0, 380, 380);
  ISmartPtr<Viewer::IHotSpot> top = HitTest(0, both);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->GetLinkKind(), Viewer::HotSpotLocalLink) << "the later annotation lies on top";
  ISmartPtr<Viewer::IHotSpot> below = HitTest(0, both, top.Get());
  ASSERT_TRUE(below);
  ASSERT_EQ(below->GetLinkKind(), Viewer::HotSpotExtLink);
  EXPECT_EQ(std::u16string(dynamic_cast<Viewer::IHotSpotExtLink*>(below.Get())->GetURI()),
            u"https://example.org/lower");
  // After the lowest link the walk ends with null rather than starting again at the top.
  EXPECT_FALSE(HitTest(0, both, below.Get()));

  EXPECT_FALSE(HitTest(0, ToView(0, 5, 5))) << "no link there";
  EXPECT_FALSE(HitTest(1, ToView(1, 50, 50))) << "a page without links";
  // A page index past the last of the three pages throws, unlike a point without a link, which
  // gives null.
  EXPECT_EQ(ErrorOf([&] { HitTest(3, {0, 0}); }), ErrorOutOfRange);
}

TEST(HotSpots, ALocalLinkHasNoTargetUntilSetAndKeepsItCounted) {
  ISmartPtr<PDF::CDoc> first = PDF::CDoc::CreateNew();
  ISmartPtr<PDF::CDoc> second = PDF::CDoc::CreateNew();
  auto link = MakeRef<Viewer::CHotSpotLocalLink>(nullptr, tq_point(3, 4));
  tq_point point;
  // -1 means no page yet, but the point given to the constructor is filled in all the same.
  EXPECT_EQ(link->GetDestination(point), -1);
  EXPECT_EQ(point.x, 3);
  EXPECT_EQ(point.y, 4);
  EXPECT_EQ(link->GetTarget(), nullptr);

  // Release returns the references left, so this pair reads the count without changing it.
  auto count = [](IRefObject* object) {
    object->AddRef();
    return object->Release();
  };
  // Counts are compared with this one, not with fixed numbers, as the document may hold references
  // to itself.
  const int32_t before = count(first.Get());
  link->SetTarget(first.Get(), 2);
  EXPECT_EQ(count(first.Get()), before + 1);
  link->SetTarget(first.Get(), 5);
  EXPECT_EQ(count(first.Get()), before + 1) << "the same target only changes the page";
  EXPECT_EQ(link->GetDestination(point), 5);
  // Changing the target must give back the reference to the old document, or it would never be
  // freed.
  link->SetTarget(second.Get(), 0);
  EXPECT_EQ(count(first.Get()), before);
  IBaseDocument* target = link->GetTarget();
  EXPECT_EQ(target, static_cast<IBaseDocument*>(second.Get()));
  target->Release();
  // Clearing the document still stores the page: GetDestination answers 1, so a page of 0 or more
  // does not prove that there is a target.
  link->SetTarget(nullptr, 1);
  EXPECT_EQ(link->GetTarget(), nullptr);
  EXPECT_EQ(link->GetDestination(point), 1);
}

}  // namespace
}  // namespace TQ
