// The XPS controllers over the packages of tests/data/make_xps_viewer_fixtures.py, driven through
// the headless host: pages drawn as libgxps draws them, XPS link events as the pointer enters,
// presses, releases and leaves hyperlinks, named elements and page numbers of the package shown
// in the viewer's numbering, and external addresses left to the app.

#include "engine/viewer/xps_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/content/model/rich_content.h"
#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/text/utf8.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/custom_controller.h"
#include "engine/viewer/viewer_config.h"
#include "engine/xps/link.h"
#include "engine/xps/package.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/viewer/vhost/viewer_host.h"

namespace TQ::Viewer {
namespace {

using Testing::CViewerHost;
using Testing::Pixel;
using TQ::Testing::ErrorOf;
using TQ::Testing::RunProgram;

// The folder is created on the first call and shared by the later ones. The process id in its name
// keeps two runs of the tests at the same time apart.
TQ::Testing::CTempFolder& Temp() {
  static TQ::Testing::CTempFolder folder("xps-controller-" + std::to_string(getpid()));
  return folder;
}

std::string Fixture(const std::string& name) {
  // The static initialiser runs the generator once per process, on the first call; later calls
  // just join a name to the path. A failed run is recorded as a failure of the test that happened
  // to ask first, and the path is returned all the same, so that test goes on to open a file that
  // may not exist.
  static const std::string dir = [] {
    const std::string path = Temp().File("fixtures");
    const auto made = RunProgram(
        {"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/tests/data/make_xps_viewer_fixtures.py", path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir + "/" + name;
}

// The colours of the pages' squares, in sequence order, as the generator writes them.
const Pixel kColours[] = {{0xC0, 0x20, 0x20}, {0x20, 0xA0, 0x40}, {0x20, 0x40, 0xC0}, {0xC0, 0xA0, 0x20},
                          {0x80, 0x20, 0xC0}, {0x20, 0xA0, 0xA0}, {0x60, 0x60, 0x60}};

// One link event as a test compares it: the activity and the link's target in UTF-8. The defaulted
// equality and the printer below let whole event sequences be compared in one expectation with a
// readable failure.
struct Seen {
  uint32_t activity;
  std::string target;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.activity << ", " << s.target << "}";
}

// One Letter page at 96 dpi: one unit, one pixel.
class XpsController : public ::testing::Test {
 protected:
  // Opens a fixture, shows its first page at zoom 1 and then starts recording link events. The
  // sink is hooked up last, so nothing raised while attaching or laying out reaches the list of
  // seen events.
  void Open(const std::string& name) {
    package = MakeRef<XPS::CPackage>();
    package->OpenFile(OPC::OpcWide(Fixture(name).c_str()).c_str());
    viewable = ISmartPtr<IViewableDocument>::Adopt(package->CreateViewable());
    host.viewer->GetConfig()->SetRenderOptionA(0);
    host.viewer->AttachDocument(viewable.Get());
    canvas()->SetZoom(1);
    host.viewer->ShowPage(0, false);
    host.sink.onEvent = [this](IViewerEvent* e) {
      auto* event = dynamic_cast<IViewerEvent_XPS_Link*>(e);
      // Events of other kinds pass through the same sink and are skipped.
      if (!event) return;
      auto* link = dynamic_cast<XPS::CLink*>(event->GetTarget().Get());
      // A fatal assertion leaves just this callback, not the test; it keeps the next line from
      // using a null link.
      ASSERT_NE(link, nullptr);
      seen.push_back({event->GetActivity(), Utf16ToUtf8(std::u16string_view(link->GetTarget()))});
    };
  }
  // Detaches while the fixture's members still live. They are destroyed in reverse order, the
  // event list, the viewable and the package before the host, and the host's sink holds a callback
  // that writes into that list.
  void TearDown() override { host.viewer->AttachDocument(nullptr); }
  IViewerCanvasEx* canvas() { return host.viewer->GetCanvas(); }
  // Turns page units into the view coordinates the host's pointer and pixel calls take: the canvas
  // gives a surface point, and the view's origin is added to it. The result depends on the current
  // scroll position, so it has to be computed again after each navigation.
  tq_point ViewPoint(int32_t page, double x, double y) {
    tq_point surface;
    canvas()->PageToView(page, tq_point(x, y), surface);
    const tq_point o = canvas()->GetViewOrigin();
    return {surface.x + o.x, surface.y + o.y};
  }
  // Fractions are cut off, so points are chosen well inside their targets rather than on an edge.
  void Move(const tq_point& p) { host.Move(int32_t(p.x), int32_t(p.y)); }
  // Sends no move of its own. A test calls Move first, so that the link is already hovered when
  // the press comes.
  void Click(const tq_point& p) {
    host.Press(int32_t(p.x), int32_t(p.y));
    host.Release(int32_t(p.x), int32_t(p.y));
  }
  // The view's distance from the top edge to a scrolled-to point.
  double TopOffset() {
    double horizontal = 0, vertical = 0, gap = 0;
    // The margins belong to the concrete canvas and not to the interface, hence the cast. The
    // smaller of margin and gap is what stays visible above a point that was scrolled to.
    static_cast<CCanvas*>(canvas())->GetMargins(horizontal, vertical, gap);
    return std::min(vertical, gap);
  }

  CViewerHost host{900, 700};
  ISmartPtr<XPS::CPackage> package;
  ISmartPtr<IViewableDocument> viewable;
  std::vector<Seen> seen;
};

TEST_F(XpsController, APackageOfSeveralDocumentsDrawsTheirPagesInSequence) {
  Open("two_documents.xps");
  IViewerDocController* controller = host.viewer->GetController();
  ASSERT_NE(dynamic_cast<CXPSPackageController*>(controller), nullptr);
  EXPECT_EQ(controller->GetKind(), 1u);
  EXPECT_EQ(controller->GetResolution(), 96);
  ASSERT_EQ(canvas()->GetPageCount(), 7u);
  // Pages 2 and 3 lie on either side of the seam: the first document has three pages, so viewer
  // page 3 is the first page of the second document. Page 6 is the last of the seven.
  for (int32_t page : {0, 2, 3, 6}) {
    SCOPED_TRACE(page);
    host.viewer->ShowPage(page, false);
    host.DrawAll();
    // The first point lies in the page's coloured square and the second below it on bare paper, so
    // a page filled with one colour would fail.
    const tq_point inside = ViewPoint(page, 300, 300), outside = ViewPoint(page, 300, 550);
    EXPECT_EQ(host.At(uint32_t(inside.x), uint32_t(inside.y)), kColours[page]);
    EXPECT_EQ(host.At(uint32_t(outside.x), uint32_t(outside.y)), (Pixel{255, 255, 255}));
  }
  // The package is not something this controller opens a popup for, and the call reports that as
  // an error instead of ignoring it.
  EXPECT_EQ(ErrorOf([&] { controller->OpenPopup(0, package.Get(), true); }), ErrorInvalidUse);
  // Starts as a translation, so finding the identity afterwards proves that the call wrote the
  // matrix.
  tq_matrix matrix = tq_matrix::MakeTranslate(5, 5);
  controller->GetTextRegions(1, matrix, 0);
  EXPECT_TRUE(matrix.IsIdentity());
  // The content box is filled with nonzero values for the same reason: a width of 0 afterwards was
  // set by the call. The page box is Letter at 96 dpi, 8.5 * 96 = 816 by 11 * 96 = 1056.
  tq_rect pageBox, contentBox{1, 2, 3, 4};
  controller->GetPageContent(1, 0, matrix, pageBox, contentBox);
  EXPECT_EQ(pageBox.width, 816);
  EXPECT_EQ(pageBox.height, 1056);
  EXPECT_EQ(contentBox.width, 0);
}

// Whole pages drawn for a bitmap against libgxps's drawing of the same page at 96 dpi.
TEST_F(XpsController, PageBitmapsMatchLibgxps) {
  if (RunProgram({"/usr/bin/which", "xpstopng"}).status != 0) GTEST_SKIP() << "xpstopng is not installed";
  Open("two_documents.xps");
  struct Case {
    int32_t page;
    int document, documentPage;  // as xpstopng counts them, from 1
  };
  // Viewer page 4 is the second page of the second document: three pages come before that
  // document, and 3 + 2 - 1 = 4 counted from 0.
  for (const Case& c : {Case{0, 1, 1}, Case{4, 2, 2}}) {
    SCOPED_TRACE(c.page);
    const std::string prefix = Temp().File("gxps-" + std::to_string(c.page));
    const std::string number = std::to_string(c.documentPage);
    ASSERT_EQ(RunProgram({"xpstopng", "-d", std::to_string(c.document), "-r", "96", "-f", number, "-l",
                          number, Fixture("two_documents.xps"), prefix})
                  .status,
              0);
    const auto pnm = RunProgram({"pngtopnm", prefix + "-" + number + ".png"}, false);
    ASSERT_EQ(pnm.status, 0);
    // The header compared here is 15 bytes long, and one newline follows it, so the pixels begin
    // at byte 16.
    ASSERT_EQ(pnm.output.compare(0, 15, "P6\n816 1056\n255"), 0) << pnm.output.substr(0, 20);
    const uint8_t* peer = reinterpret_cast<const uint8_t*>(pnm.output.data()) + 16;
    // The exact size, 16 + 816 * 1056 * 3 = 2585104 bytes, guards the comparison loop, which reads
    // the other drawing without further bounds checks.
    ASSERT_EQ(pnm.output.size(), 16u + 816 * 1056 * 3);
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = host.viewer->RenderPage(uint32_t(c.page), 816, 1056);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->GetWidth(), 816u);
    ASSERT_EQ(bitmap->GetHeight(), 1056u);
    // Brings the bitmap to three bytes a pixel, so that byte i of a row stands against byte i of
    // the same row in the other drawing.
    ISmartPtr<Graphics::IBitmapDataEx> rgb = bitmap->ConvertTo(1080);
    double squares = 0;
    for (uint32_t y = 0; y < 1056; ++y) {
      const uint8_t* row = rgb->GetRow(int32_t(y));
      for (uint32_t i = 0; i < 816 * 3; ++i) {
        const double d = double(row[i]) - peer[(size_t{y} * 816) * 3 + i];
        squares += d * d;
      }
    }
    rgb->GetRow(-1);
    const double mse = squares / (816.0 * 1056 * 3);
    // The peak signal-to-noise ratio in decibels. Identical pictures have no error to divide by
    // and get a fixed 99. The limit of 30 allows a mean squared error of 255 * 255 / 1000, about
    // 65, or roughly 8 levels out of 255, which leaves room for differences in antialiasing but
    // not for a missing or shifted shape.
    const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255 / mse);
    EXPECT_GE(psnr, 30);
  }
}

TEST_F(XpsController, AnExternalLinkRaisesItsActivitiesAndDoesNotNavigate) {
  Open("two_documents.xps");
  // Remembered to show later that the view did not scroll even within the same page.
  const uint32_t scroll = canvas()->GetScrollY();
  Move(ViewPoint(0, 150, 620));
  Click(ViewPoint(0, 150, 620));
  // Onto the adjacent link, then off every link.
  Move(ViewPoint(0, 350, 620));
  // This point is off both links, so the second one is left without another being entered.
  Move(ViewPoint(0, 350, 680));
  const std::string uri = "https://example.org/x?a=1&b=2", elem = "../../2/FixedDoc.fdoc#elem";
  // Going straight from one link to its neighbour gives the leaving of the old before the entering
  // of the new. Both targets arrive as the package writes them, the relative one unresolved.
  EXPECT_EQ(seen, (std::vector<Seen>{{LinkEntered, uri},
                                     {LinkPressed, uri},
                                     {LinkReleased, uri},
                                     {LinkLeft, uri},
                                     {LinkEntered, elem},
                                     {LinkLeft, elem}}));
  EXPECT_EQ(canvas()->GetCurrentPage(), 0);
  EXPECT_EQ(canvas()->GetScrollY(), scroll);
  // Handed over for navigation, an external link goes back to the app as released.
  seen.clear();
  auto* controller = host.viewer->GetController();
  // Despite its name this is the controller, seen through the class that knows the hovered link.
  auto* link = dynamic_cast<CViewerXPSController*>(controller);
  ASSERT_NE(link, nullptr);
  // A link has to be under the pointer before the controller can hand one out.
  Move(ViewPoint(0, 150, 620));
  ISmartPtr<XPS::CLink> hover(link->GetHoverLink());
  ASSERT_TRUE(hover);
  controller->Navigate(hover.Get());
  // Neither an object that is no link nor a null target raises an event or fails; the expected
  // list below has no entry for them.
  controller->Navigate(package.Get());
  controller->Navigate(nullptr);
  EXPECT_EQ(seen, (std::vector<Seen>{{LinkEntered, uri}, {LinkReleased, uri}}));
  EXPECT_EQ(canvas()->GetCurrentPage(), 0);
}

TEST_F(XpsController, LinksInsideThePackageLeadToTheViewersPages) {
  Open("two_documents.xps");
  struct Case {
    const char* name;
    double x, y;              // on the first page
    int32_t page;             // in the viewer
    double targetX, targetY;  // the point at the view's top left corner
  };
  const Case cases[] = {
      // The second document's page with index 1 follows the first document's three.
      {"named element of the other document", 350, 620, 4, 200, 300},
      {"page number of the sequence", 550, 620, 4, 0, 0},
      {"named element of its own document", 150, 720, 2, 150, 400},
  };
  // The page numbers follow from the sequence: index 1 in the second document is viewer page 3 + 1
  // = 4, while an element in the first document keeps its own index, 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts from the first page, and the events of the previous round's last move are
    // dropped before the pointer moves again.
    host.viewer->ShowPage(0, false);
    seen.clear();
    Move(ViewPoint(0, c.x, c.y));
    Click(ViewPoint(0, c.x, c.y));
    // Followed: the release raises nothing.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].activity, LinkEntered);
    EXPECT_EQ(seen[1].activity, LinkPressed);
    EXPECT_EQ(canvas()->GetCurrentPage(), c.page);
    // Compares the vertical position alone, within one pixel for rounding.
    EXPECT_NEAR(ViewPoint(c.page, c.targetX, c.targetY).y, TopOffset(), 1);
    // Takes the pointer to another spot on the target page, so that the next round's move counts
    // as entering a link again.
    Move(ViewPoint(c.page, 700, 1000));
  }
  // With following off the release goes to the app and the view stays.
  host.viewer->GetConfig()->SetFollowLinks(false);
  host.viewer->ShowPage(0, false);
  seen.clear();
  Move(ViewPoint(0, 350, 620));
  Click(ViewPoint(0, 350, 620));
  // Entered, pressed and released: one event more than in the loop above, where the viewer
  // followed the link itself.
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.back().activity, LinkReleased);
  EXPECT_EQ(canvas()->GetCurrentPage(), 0);
}

TEST_F(XpsController, AnActiveToolOrALostFocusTakesThePressAway) {
  Open("two_documents.xps");
  Move(ViewPoint(0, 350, 620));
  host.Press(int32_t(ViewPoint(0, 350, 620).x), int32_t(ViewPoint(0, 350, 620).y));
  // Losing the focus between press and release forgets the pressed link. The same click without it
  // leads to page 4, as the links test shows, so staying on page 0 proves the press was dropped.
  host.viewer->GetController()->SetViewFocus(false);
  host.Release(int32_t(ViewPoint(0, 350, 620).x), int32_t(ViewPoint(0, 350, 620).y));
  EXPECT_EQ(canvas()->GetCurrentPage(), 0);
  // Drops what the first half raised, so the empty list at the end speaks for the tool mode alone.
  seen.clear();
  host.viewer->SetToolMode(2);
  Move(ViewPoint(0, 150, 620));
  Click(ViewPoint(0, 150, 620));
  EXPECT_TRUE(seen.empty());
}

TEST_F(XpsController, APackageOfOneDocumentIsShownThroughItsDocument) {
  Open("one_document.xps");
  IViewerDocController* controller = host.viewer->GetController();
  // The counterpart of the two-document package, which gets the package controller: with a single
  // document the viewer works with that document's controller, and pages need no renumbering.
  ASSERT_NE(dynamic_cast<CXPSDocumentController*>(controller), nullptr);
  host.DrawAll();
  const tq_point inside = ViewPoint(0, 300, 300);
  EXPECT_EQ(host.At(uint32_t(inside.x), uint32_t(inside.y)), kColours[0]);
  Move(ViewPoint(0, 150, 620));
  Click(ViewPoint(0, 150, 620));
  // The link leads to the second page, to the point 120, 240, just as it would in a longer
  // sequence.
  EXPECT_EQ(canvas()->GetCurrentPage(), 1);
  EXPECT_NEAR(ViewPoint(1, 120, 240).y, TopOffset(), 1);
}

// The XPS issue's damaged packages shown, drawn and swept by the pointer: what opens is drawn
// and hovered with at most clean engine errors, each package quickly.
TEST(XpsControllerHostile, DamagedPackagesDrawAndHoverWithCleanErrors) {
  const std::string dir = Temp().File("hostile");
  ASSERT_EQ(
      RunProgram({"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/tests/xps/make_xps_fixtures.py", dir})
          .status,
      0);
  // The last package comes from the same generator and goes through the same steps as the others.
  for (const char* name : {"hostile_links.xps", "hostile_pages.xps", "hostile_targets.xps", "links.xps"}) {
    SCOPED_TRACE(name);
    auto package = MakeRef<XPS::CPackage>();
    ISmartPtr<IViewableDocument> viewable;
    try {
      package->OpenFile(OPC::OpcWide((dir + "/" + name).c_str()).c_str());
      viewable = ISmartPtr<IViewableDocument>::Adopt(package->CreateViewable());
    } catch (const CException&) {
      // Refusing the package with an engine error is an accepted outcome and ends its round. An
      // exception of another type is not caught here and fails the test.
      continue;
    }
    // Declared after the package and the viewable, so it is destroyed before them.
    CViewerHost host{400, 400};
    host.viewer->GetConfig()->SetRenderOptionA(0);
    try {
      // A page whose size cannot be read refuses the whole layout.
      host.viewer->AttachDocument(viewable.Get());
    } catch (const CException& e) {
      // At this point one error code alone is accepted, unlike in the drawing and hovering below.
      EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
      continue;
    }
    // Measures processor time rather than elapsed time, so a busy machine does not fail the test.
    const double seconds = TQ::Testing::CpuSeconds([&] {
      // At most 12 pages are visited, which bounds the work whatever page count a damaged package
      // claims.
      for (uint32_t page = 0; page < viewable->GetPageCount() && page < 12; ++page) {
        // Caught page by page: a page that fails to draw is still swept by the pointer, and the
        // pages after it still get their turn.
        try {
          host.viewer->ShowPage(int32_t(page), false);
          host.DrawAll();
        } catch (const CException&) {
        }
        // A grid of 20 by 20 positions over the 400 pixel view. The try block is the inner loop's
        // body, so an error at one position skips that position and no other.
        for (int32_t y = 0; y < 400; y += 20)
          for (int32_t x = 0; x < 400; x += 20) try {
              host.Move(x, y);
              // Clicks where the coordinates add up to 0, 200, 400 or 600: 40 of the 400
              // positions. A click may navigate, and the sweep then goes on over whatever page is
              // shown.
              if ((x + y) % 200 == 0) {
                host.Press(x, y);
                host.Release(x, y);
              }
            } catch (const CException&) {
            }
      }
    });
    EXPECT_LT(seconds, TQ::Testing::CpuLimit(2));
    host.viewer->AttachDocument(nullptr);
  }
}

}  // namespace
}  // namespace TQ::Viewer
