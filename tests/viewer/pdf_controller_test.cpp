// The viewer over real PDF documents: pages drawn where the canvas lays them out, whole-page
// bitmaps, destinations, page triggers and the one-viewer rule.

#include "engine/viewer/pdf_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/viewer/vhost/viewer_host.h"

namespace TQ::Viewer {
namespace {

using Testing::CViewerHost;
using Testing::Pixel;
using TQ::Testing::ErrorOf;

ISmartPtr<PDF::CDoc> OpenBytes(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->Open(stream.Get());
  return doc;
}

// Page 1: 200 × 300 pt, red in its lower left quarter (PDF y up), blue above it. Page 2 is turned
// a quarter and crops 100 pt off its left side.
std::string TwoPages() {
  const std::string first = "1 0 0 rg 0 0 100 150 re f 0 0 1 rg 0 150 100 150 re f";
  const std::string second = "0 1 0 rg 100 0 100 300 re f";
  return TQ::Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /Dests << /Middle [3 0 R /XYZ null 150 0] /Nowhere [/XYZ 0 0 0] >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 5 0 R /Annots [7 0 R 8 0 R 9 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /CropBox [100 0 300 300] /Rotate 90 "
      "/Contents 6 0 R >>",
      "<< /Length " + std::to_string(first.size()) + " >>\nstream\n" + first + "\nendstream",
      "<< /Length " + std::to_string(second.size()) + " >>\nstream\n" + second + "\nendstream",
      "<< /Type /Annot /Subtype /Square /Rect [110 10 190 60] /F 4 >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 250 60 290] /Border [0 0 0] /Dest [4 0 R /XYZ 100 300 0] >>",
      "<< /Type /Annot /Subtype /Link /Rect [120 250 190 290] /Border [0 0 0] /A << /S /URI /URI "
      "(http://a.example/) >> >>",
  });
}

class PDFViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = OpenBytes(TwoPages());
    viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
    host.viewer->GetConfig()->SetRenderOptionA(0);
    host.viewer->AttachDocument(viewable.Get());
    // 72 dpi × zoom 0.75 × 96 / 72: one point, one pixel.
    host.viewer->GetCanvas()->SetZoom(0.75);
  }
  tq_point ViewPoint(int32_t page, double x, double y) {
    tq_rect r;
    host.viewer->GetCanvas()->GetPageRect(page, r);
    const tq_point o = host.viewer->GetCanvas()->GetViewOrigin();
    return {r.x + o.x + x, r.y + o.y + y};
  }
  Pixel At(const tq_point& p) { return host.At(uint32_t(p.x), uint32_t(p.y)); }

  CViewerHost host{400, 700};
  ISmartPtr<PDF::CDoc> doc;
  ISmartPtr<IViewableDocument> viewable;
};

TEST_F(PDFViewer, PagesAreDrawnInTheirLaidOutRectangles) {
  ASSERT_NE(host.viewer->GetController(), nullptr);
  host.DrawAll();
  const Pixel red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0};
  // Page space is y down: the red quarter is at the bottom left of the page rectangle.
  EXPECT_EQ(At(ViewPoint(0, 50, 225)), red);
  EXPECT_EQ(At(ViewPoint(0, 50, 75)), blue);
  EXPECT_EQ(At(ViewPoint(0, 150, 75)), (Pixel{255, 255, 255}));
  // The quarter-turned page is 300 wide and 200 tall; its crop shows only the green half.
  tq_rect r;
  host.viewer->GetCanvas()->GetPageRect(1, r);
  EXPECT_EQ(r.width, 300);
  EXPECT_EQ(r.height, 200);
  // A quarter turn to the right puts the crop's left edge at the top.
  EXPECT_EQ(At(ViewPoint(1, 150, 50)), green);
  EXPECT_EQ(At(ViewPoint(1, 150, 150)), (Pixel{255, 255, 255}));
}

TEST_F(PDFViewer, RenderPageMatchesTheView) {
  host.DrawAll();
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = host.viewer->RenderPage(0, 200, 300);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetWidth(), 200u);
  EXPECT_EQ(bitmap->GetHeight(), 300u);
  // A tall page into a wide request: as tall as asked, narrower.
  ISmartPtr<Graphics::IBitmapDataEx> wide = host.viewer->RenderPage(0, 400, 150);
  EXPECT_EQ(wide->GetHeight(), 150u);
  EXPECT_EQ(wide->GetWidth(), 100u);
}

TEST_F(PDFViewer, DestinationsPutTheirCornerAtTheViewCorner) {
  host.Resize(300, 200);
  ISmartPtr<PDF::IPageEx> page = doc->GetPages()->GetPage(0);
  PDF::IObjectFactory* factory =
      dynamic_cast<PDF::IDocObject*>(page.Get())->GetDictionary()->GetObjectFactory();
  ISmartPtr<PDF::CDest> dest = MakeRef<PDF::CDest>(factory->CreateArray(false), factory, false);
  dest->SetPage(page.Get());
  dest->SetFitType(PDF::DestFitXYZ);
  dest->SetParams(PDF::DestNoRight | PDF::DestNoBottom, 0, 150, 0, 0);
  dest->SetZoom(0);
  host.viewer->GetController()->Navigate(dest.Get());
  // PDF y 150 is 150 px below the page top: it comes to the view's top edge.
  const tq_point p = ViewPoint(0, 0, 150);
  EXPECT_NEAR(p.y, 0, 1);
  EXPECT_EQ(ErrorOf([&] { host.viewer->GetController()->Navigate(nullptr); }), ErrorInvalidParam);
  ISmartPtr<PDF::CDest> nowhere = MakeRef<PDF::CDest>(factory->CreateArray(false), factory, false);
  nowhere->SetFitType(PDF::DestFitFit);
  const uint32_t before = host.viewer->GetCanvas()->GetScrollY();
  EXPECT_EQ(ErrorOf([&] { host.viewer->GetController()->Navigate(nowhere.Get()); }), ErrorInvalidFormat);
  EXPECT_EQ(host.viewer->GetCanvas()->GetScrollY(), before);
}

TEST_F(PDFViewer, NamesResolveThroughTheNamedDestinations) {
  host.Resize(300, 200);
  ISmartPtr<IStr> name = CRefString::CreateFromWide(u"Middle");
  ASSERT_EQ(name->GetType(), 2);
  host.viewer->GetController()->Navigate(name.Get());
  // No left: the horizontal position stays; PDF y 150 comes to the view's top.
  EXPECT_NEAR(ViewPoint(0, 0, 150).y, 0, 1);
  const uint32_t scrollY = host.viewer->GetCanvas()->GetScrollY();
  // An unknown name does nothing; a destination without a page is refused.
  ISmartPtr<IStr> unknown = CRefString::CreateFromWide(u"Elsewhere");
  host.viewer->GetController()->Navigate(unknown.Get());
  EXPECT_EQ(host.viewer->GetCanvas()->GetScrollY(), scrollY);
  ISmartPtr<IStr> nowhere = CRefString::CreateFromWide(u"Nowhere");
  EXPECT_EQ(ErrorOf([&] { host.viewer->GetController()->Navigate(nowhere.Get()); }), ErrorInvalidFormat);
  EXPECT_EQ(host.viewer->GetCanvas()->GetScrollY(), scrollY);
}

TEST_F(PDFViewer, AnnotationsAnswerTheirRegionOnThePage) {
  ISmartPtr<PDF::IPageEx> page = doc->GetPages()->GetPage(0);
  ISmartPtr<PDF::IAnnot> annot = ISmartPtr<PDF::IAnnotsEx>::Adopt(page->GetAnnots())->GetAnnotAt(0);
  ASSERT_TRUE(annot);
  ASSERT_EQ(annot->GetType(), 24);
  ISmartPtr<IRefObject> answer = host.viewer->GetController()->GetTargetRegion(annot.Get(), 0);
  auto* region = dynamic_cast<Graphics::IRegion*>(answer.Get());
  ASSERT_NE(region, nullptr);
  tq_rect bounds;
  region->GetBounds(bounds);
  // Page space at 72 dpi, y down from the page's top.
  EXPECT_NEAR(bounds.x, 110, 1e-9);
  EXPECT_NEAR(bounds.y, 240, 1e-9);
  EXPECT_NEAR(bounds.width, 80, 1e-9);
  EXPECT_NEAR(bounds.height, 50, 1e-9);
  ISmartPtr<IStr> text = CRefString::CreateFromWide(u"x");
  EXPECT_FALSE(host.viewer->GetController()->GetTargetRegion(text.Get(), 0));
}

TEST_F(PDFViewer, ALinkClickRaisesItsEventsAndGoesToItsDestination) {
  host.Resize(300, 200);
  host.viewer->ShowPage(0, false);
  std::vector<uint32_t> seen;
  host.sink.onEvent = [&](IViewerEvent* e) {
    // Page open and close triggers come as PDF events too; only the link's count here.
    if (e->GetType() == viewer_event_mouse || dynamic_cast<IViewerEvent_PDF_Annot*>(e))
      seen.push_back(e->GetType());
  };
  // The URI link (PDF x 120-190, y 250-290) only raises its events.
  const tq_point uri = ViewPoint(0, 150, 30);
  const uint32_t before = host.viewer->GetCanvas()->GetScrollY();
  EXPECT_TRUE(host.Press(int32_t(uri.x), int32_t(uri.y)));
  EXPECT_TRUE(host.Release(int32_t(uri.x), int32_t(uri.y)));
  EXPECT_EQ(seen, (std::vector<uint32_t>{viewer_event_mouse, viewer_event_pdf, viewer_event_mouse,
                                         viewer_event_pdf}));
  EXPECT_EQ(host.viewer->GetCanvas()->GetScrollY(), before);
  // The GoTo link lands the second page's point (100, top) at the view's top-left.
  seen.clear();
  const tq_point go = ViewPoint(0, 30, 30);
  host.Press(int32_t(go.x), int32_t(go.y));
  host.Release(int32_t(go.x), int32_t(go.y));
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(host.viewer->GetCanvas()->GetCurrentPage(), 1);
  // Page 2 is turned a quarter: PDF (100, 300), its crop's upper-left, shows at its top right;
  // the view's top edge meets it (the view cannot scroll far enough right to meet it sideways).
  tq_matrix m;
  viewable->GetPageMatrix(1, m, 0, 72, 1, 0, 0);
  tq_point corner(100, 300);
  m.TransformPoint(corner);
  EXPECT_NEAR(ViewPoint(1, corner.x, corner.y).y, 0, 1);
  // A handled mouse event keeps the controller out.
  host.viewer->ShowPage(0, false);
  host.sink.onEvent = [](IViewerEvent* e) {
    if (e->GetType() == viewer_event_mouse) e->SetHandled(true);
  };
  const tq_point again = ViewPoint(0, 30, 30);
  host.Press(int32_t(again.x), int32_t(again.y));
  host.Release(int32_t(again.x), int32_t(again.y));
  EXPECT_EQ(host.viewer->GetCanvas()->GetCurrentPage(), 0);
}

TEST_F(PDFViewer, VisibilityFiresCloseBeforeOpenTriggers) {
  host.Resize(300, 200);
  host.sink.events.clear();
  std::vector<std::pair<int32_t, int32_t>> triggers;
  host.sink.onEvent = [&](IViewerEvent* e) {
    if (auto* pdf = dynamic_cast<IViewerEvent_PDF_Page*>(e)) {
      triggers.push_back({pdf->GetTrigger(), pdf->GetPage()});
      EXPECT_EQ(pdf->GetDocument().Get(), static_cast<IBaseDocument*>(doc.Get()));
    }
  };
  host.viewer->GetCanvas()->SetScrollY(330);
  const std::vector<std::pair<int32_t, int32_t>> expected = {{TriggerPageClose, 0}, {TriggerPageOpen, 1}};
  EXPECT_EQ(triggers, expected);
}

TEST_F(PDFViewer, ASecondViewerIsRefusedAndDetachStopsUndoRecording) {
  CViewerHost second(300, 300);
  EXPECT_EQ(ErrorOf([&] { second.viewer->AttachDocument(viewable.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(second.viewer->GetDocument().Get(), nullptr);
  IUndoStackEx* undo = host.viewer->GetCanvas()->GetUndoStack();
  undo->SetLimit(10);
  PDF::IDOMService* dom = doc->GetDOMService();
  EXPECT_TRUE(undo->BeginPDFTransaction());
  EXPECT_NE(dom->GetUndoManager(0), nullptr);
  host.viewer->AttachDocument(nullptr);
  // The document's edits no longer reach the viewer's stack.
  EXPECT_EQ(dom->GetUndoManager(0), nullptr);
  // The document is free for another viewer now.
  second.viewer->AttachDocument(viewable.Get());
  EXPECT_NE(second.viewer->GetController(), nullptr);
}

}  // namespace
}  // namespace TQ::Viewer
