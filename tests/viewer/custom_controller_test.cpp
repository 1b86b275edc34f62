// The controller of documents other than PDF and XPS, driven through the headless host: pages
// drawn through the viewable document, link events with link items as the pointer enters, presses,
// releases and leaves hot spots, local links followed and external ones left to the app, over
// the test's fake document and over a composite of PDF files.

#include "engine/viewer/custom_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/model/rich_content.h"
#include "engine/documents/composite_document.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/hot_spot.h"
#include "engine/viewer/viewer_config.h"
#include "tests/common/engine_error.h"
#include "tests/documents/paged_fixtures.h"
#include "tests/viewer/vhost/fake_viewable.h"
#include "tests/viewer/vhost/viewer_host.h"

namespace TQ::Viewer {
namespace {

using Testing::CFakeViewable;
using Testing::CViewerHost;
using Testing::Pixel;
using TQ::Testing::ErrorOf;

// One link event as the app saw it.
struct Seen {
  uint32_t activity;
  bool local;
  int32_t page;     // local links
  std::string uri;  // external links
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.activity << ", " << (s.local ? "local " + std::to_string(s.page) : s.uri) << "}";
}

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// Records the link events; `handle` makes the app handle those of the given activities.
struct LinkRecorder {
  std::vector<Seen> seen;
  uint32_t handle = 0;

  void Attach(CViewerHost& host) {
    host.sink.onEvent = [this](IViewerEvent* e) {
      auto* event = dynamic_cast<IViewerEvent_Link*>(e);
      if (!event) return;
      auto* item = dynamic_cast<ILinkItem*>(event->GetLink().Get());
      ASSERT_NE(item, nullptr);
      Seen s{event->GetActivity(), item->IsLocal(), -1, ""};
      if (s.local)
        s.page = item->GetPage();
      else
        s.uri = Narrow(item->GetURI());
      seen.push_back(s);
      if (event->GetActivity() & handle) e->SetHandled(true);
    };
  }
};

// Six pages of 100 × 200 units; at zoom 0.75 and 96 dpi one unit is one pixel. Page 0 has an
// external link and, right beside it, a local one to page 3; page 1 a local one to page 3's
// point (20, 60).
class CustomController : public ::testing::Test {
 protected:
  void SetUp() override {
    doc->links = {
        {0, {10, 10, 40, 20}, -1, {}, u"https://example.org/a"},
        {0, {50, 10, 40, 20}, 3, {0, 50}, u""},
        {1, {10, 100, 80, 30}, 3, {20, 60}, u""},
    };
    host.viewer->GetConfig()->SetRenderOptionA(0);
    host.viewer->AttachDocument(doc.Get());
    canvas()->SetZoom(0.75);
    host.viewer->ShowPage(0, false);
    links.Attach(host);
  }
  IViewerCanvasEx* canvas() { return host.viewer->GetCanvas(); }
  tq_point ViewPoint(int32_t page, double x, double y) {
    tq_point surface;
    canvas()->PageToView(page, tq_point(x, y), surface);
    const tq_point o = canvas()->GetViewOrigin();
    return {surface.x + o.x, surface.y + o.y};
  }
  void Move(const tq_point& p) { host.Move(int32_t(p.x), int32_t(p.y)); }
  void Click(const tq_point& p) {
    host.Press(int32_t(p.x), int32_t(p.y));
    host.Release(int32_t(p.x), int32_t(p.y));
  }

  CViewerHost host{300, 300};
  ISmartPtr<CFakeViewable> doc =
      MakeRef<CFakeViewable>(std::vector<std::pair<double, double>>(6, {100, 200}));
  LinkRecorder links;
};

TEST_F(CustomController, DrawsThePagesThroughTheViewableDocument) {
  IViewerDocController* controller = host.viewer->GetController();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->GetKind(), 2u);
  EXPECT_EQ(controller->GetResolution(), 72);
  EXPECT_EQ(controller->GetDocumentProvider(), static_cast<IDocumentProvider*>(doc.Get()));
  for (int32_t rotation : {0, 90}) {
    SCOPED_TRACE(rotation);
    canvas()->SetRotation(rotation);
    host.viewer->ShowPage(0, false);
    host.DrawAll();
    // The page's own colour inside it, away from its number marks.
    const tq_point inside = ViewPoint(0, 50, 150);
    EXPECT_EQ(host.At(uint32_t(inside.x), uint32_t(inside.y)), Testing::ToPixel(Testing::FakePageColor(0)));
  }
  // A bitmap of one page goes through the controller's whole-page drawing.
  canvas()->SetRotation(0);
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = host.viewer->RenderPage(1, 100, 200);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetWidth(), 100u);
  EXPECT_EQ(bitmap->GetHeight(), 200u);
  ISmartPtr<Graphics::IBitmapDataEx> rgb = bitmap->ConvertTo(1080);
  const uint8_t* row = rgb->GetRow(150);
  EXPECT_EQ((Pixel{row[150], row[151], row[152]}), Testing::ToPixel(Testing::FakePageColor(1)));
  rgb->GetRow(-1);
  EXPECT_EQ(ErrorOf([&] { controller->Navigate(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { controller->OpenPopup(0, doc.Get(), true); }), ErrorInvalidUse);
  tq_matrix matrix = tq_matrix::MakeTranslate(3, 4);
  EXPECT_FALSE(controller->GetTextRegions(0, matrix, 0));
  EXPECT_TRUE(matrix.IsIdentity());
}

TEST_F(CustomController, AnExternalLinkRaisesEnterPressReleaseAndLeaveAndDoesNotNavigate) {
  const uint32_t scroll = canvas()->GetScrollY();
  Move(ViewPoint(0, 20, 20));
  Click(ViewPoint(0, 20, 20));
  // Straight onto the adjacent local link: the first is left before the second is entered.
  Move(ViewPoint(0, 60, 20));
  // Off every link.
  Move(ViewPoint(0, 60, 120));
  const std::string uri = "https://example.org/a";
  EXPECT_EQ(links.seen, (std::vector<Seen>{{LinkEntered, false, -1, uri},
                                           {LinkPressed, false, -1, uri},
                                           {LinkReleased, false, -1, uri},
                                           {LinkLeft, false, -1, uri},
                                           {LinkEntered, true, 3, ""},
                                           {LinkLeft, true, 3, ""}}));
  EXPECT_EQ(canvas()->GetCurrentPage(), 0);
  EXPECT_EQ(canvas()->GetScrollY(), scroll);
  // Moves within one link raise nothing more.
  links.seen.clear();
  Move(ViewPoint(0, 15, 15));
  Move(ViewPoint(0, 25, 25));
  EXPECT_EQ(links.seen.size(), 1u);
}

TEST_F(CustomController, ALocalLinkIsFollowedToItsPageAndPointOnRelease) {
  Move(ViewPoint(1, 50, 110));
  ASSERT_EQ(links.seen.size(), 1u);
  Click(ViewPoint(1, 50, 110));
  EXPECT_EQ(links.seen,
            (std::vector<Seen>{
                {LinkEntered, true, 3, ""}, {LinkPressed, true, 3, ""}, {LinkReleased, true, 3, ""}}));
  EXPECT_EQ(canvas()->GetCurrentPage(), 3);
  // The destination point comes to the view's top edge, less the smaller of margin and gap.
  double horizontal = 0, vertical = 0, gap = 0;
  static_cast<CCanvas*>(canvas())->GetMargins(horizontal, vertical, gap);
  EXPECT_NEAR(ViewPoint(3, 20, 60).y, std::min(vertical, gap), 1);
}

TEST_F(CustomController, AnAppOrTheSettingsKeepTheControllerFromFollowing) {
  struct Case {
    const char* name;
    uint32_t handle;
    bool follow;
    bool tool;
    std::vector<uint32_t> activities;
  };
  const Case cases[] = {
      {"release handled", LinkReleased, true, false, {LinkEntered, LinkPressed, LinkReleased}},
      // An unhandled press is what makes the link pressed: without it the release is no click.
      {"press handled", LinkPressed, true, false, {LinkEntered, LinkPressed}},
      {"follow-links off", 0, false, false, {LinkEntered, LinkPressed, LinkReleased}},
      {"tool active", 0, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.viewer->SetToolMode(c.tool ? 2 : 0);
    host.viewer->ShowPage(0, false);
    host.viewer->GetConfig()->SetFollowLinks(c.follow);
    Move(ViewPoint(0, 60, 20));
    links.seen.clear();
    links.handle = c.handle;
    Move(ViewPoint(0, 70, 25));
    // Entering anew, from outside any link.
    Move(ViewPoint(0, 70, 150));
    links.seen.clear();
    Move(ViewPoint(0, 70, 25));
    Click(ViewPoint(0, 70, 25));
    std::vector<uint32_t> activities;
    for (const Seen& s : links.seen) activities.push_back(s.activity);
    EXPECT_EQ(activities, c.activities);
    EXPECT_EQ(canvas()->GetCurrentPage(), 0);
    links.handle = 0;
  }
}

TEST(LinkItem, AnswersOnlyTheQuestionsOfItsKind) {
  auto local = MakeRef<CHotSpotLocalLink>(nullptr, tq_point(7, 8));
  local->SetTarget(nullptr, 4);
  auto localItem = MakeRef<CLinkItem>(local.Get());
  EXPECT_TRUE(localItem->IsLocal());
  EXPECT_EQ(localItem->GetPage(), 4);
  EXPECT_EQ(localItem->GetX(), 7);
  EXPECT_EQ(localItem->GetY(), 8);
  EXPECT_EQ(ErrorOf([&] { localItem->GetURI(); }), ErrorInvalidUse);
  EXPECT_EQ(localItem->GetType(), 1);

  auto external = MakeRef<CHotSpotExtLink>(nullptr, u"mailto:\u00e9@example.org");
  auto externalItem = MakeRef<CLinkItem>(external.Get());
  EXPECT_FALSE(externalItem->IsLocal());
  EXPECT_EQ(std::u16string(externalItem->GetURI()), u"mailto:\u00e9@example.org");
  EXPECT_EQ(ErrorOf([&] { externalItem->GetPage(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { externalItem->GetX(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { externalItem->GetY(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { MakeRef<CLinkItem>(nullptr); }), ErrorInvalidParam);

  // The same link asked for twice comes back as two hot spots that stand for one link.
  auto again = MakeRef<CHotSpotLocalLink>(nullptr, tq_point(7, 8));
  again->SetTarget(nullptr, 4);
  auto elsewhere = MakeRef<CHotSpotLocalLink>(nullptr, tq_point(7, 9));
  elsewhere->SetTarget(nullptr, 4);
  EXPECT_TRUE(IsSameHotSpot(local.Get(), again.Get()));
  EXPECT_FALSE(IsSameHotSpot(local.Get(), elsewhere.Get()));
  EXPECT_FALSE(IsSameHotSpot(local.Get(), external.Get()));
  EXPECT_FALSE(IsSameHotSpot(local.Get(), nullptr));
}

// A composite of two PDF files, as `orvane compose` makes one: the second file's first page links
// to its third page and to an address; the composite numbers that third page 4.
TEST(CustomControllerOverComposite, FollowsPartLinksIntoTheCompositesNumbering) {
  ISmartPtr<PDF::CDoc> first = TQ::Testing::OpenPdf(TQ::Testing::WidthPdf(2));
  ISmartPtr<PDF::CDoc> second = TQ::Testing::OpenPdf(TQ::Testing::WidthPdf(
      3, {"[6 0 R 7 0 R]"},
      {"<< /Type /Annot /Subtype /Link /Rect [10 600 50 650] /Dest [5 0 R /XYZ 0 500 0] >>",
       "<< /Type /Annot /Subtype /Link /Rect [10 100 50 150] /A << /S /URI /URI (https://example.org/c) >> "
       ">>"}));
  ISmartPtr<ICompositeDocument> composite = CApp::Instance()->GetFactory()->CreateCompositeDocument();
  composite->Insert(first.Get(), 0);
  composite->Insert(second.Get(), 1);
  auto view = ISmartPtr<IViewableDocument>::Adopt(composite->CreateViewable());
  CViewerHost host{300, 300};
  host.viewer->GetConfig()->SetRenderOptionA(0);
  host.viewer->AttachDocument(view.Get());
  ASSERT_NE(host.viewer->GetController(), nullptr);
  EXPECT_EQ(host.viewer->GetController()->GetKind(), 2u);
  IViewerCanvasEx* canvas = host.viewer->GetCanvas();
  canvas->SetZoom(0.75);
  host.viewer->ShowPage(2, false);
  LinkRecorder links;
  links.Attach(host);
  // A PDF point of the part's page 0 in the view.
  const auto viewPoint = [&](double x, double y) {
    tq_matrix m;
    view->GetPageMatrix(2, m, 0, 72, 1, 0, 0);
    tq_point p(x, y);
    m.TransformPoint(p);
    tq_point surface;
    canvas->PageToView(2, p, surface);
    const tq_point o = canvas->GetViewOrigin();
    return tq_point(surface.x + o.x, surface.y + o.y);
  };
  const auto click = [&](const tq_point& p) {
    host.Move(int32_t(p.x), int32_t(p.y));
    host.Press(int32_t(p.x), int32_t(p.y));
    host.Release(int32_t(p.x), int32_t(p.y));
  };
  host.DrawAll();
  click(viewPoint(30, 125));
  EXPECT_EQ(canvas->GetCurrentPage(), 2);
  host.viewer->ShowPage(2, false);
  click(viewPoint(30, 625));
  EXPECT_EQ(links.seen, (std::vector<Seen>{{LinkEntered, false, -1, "https://example.org/c"},
                                           {LinkPressed, false, -1, "https://example.org/c"},
                                           {LinkReleased, false, -1, "https://example.org/c"},
                                           {LinkLeft, false, -1, "https://example.org/c"},
                                           {LinkEntered, true, 4, ""},
                                           {LinkPressed, true, 4, ""},
                                           {LinkReleased, true, 4, ""}}));
  EXPECT_EQ(canvas->GetCurrentPage(), 4);
  host.viewer->AttachDocument(nullptr);
}

// A document of rich-content pages, as the rich-text and word-processing documents own one: its
// links have no area object of their own, and its generated pages keep their boxes.
class CRichPagesOwner final : public CRefCounter<CBaseEventDocument<IBaseDocument>>,
                              public Content::IRCDocExtension {
 public:
  CRichPagesOwner() : m_store(MakeRef<Content::CRCDocProvider>(this)) {}

  IViewableDocument* CreateViewable() override { return m_store->CreateViewable(); }
  CSearchProvider* CreateSearchProvider() override { return nullptr; }
  CPrintProvider* CreatePrintProvider() override { return nullptr; }
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  void Close() override {}
  IBaseDocument* GetDocument() override { return this; }
  Content::CRCDocProvider* GetPageProvider() override { return m_store.Get(); }
  Content::CRCDocProvider& Store() { return *m_store; }

 private:
  ~CRichPagesOwner() override = default;
  ISmartPtr<Content::CRCDocProvider> m_store;
};

TEST(CustomControllerOverRichPages, FollowsAnchorsAndKeepsGeneratedPagesAsTheyAre) {
  auto owner = MakeRef<CRichPagesOwner>();
  Content::CRCDocProvider& store = owner->Store();
  store.NewPage(300, 400, false);
  // Links land on the last page made.
  store.AddExtLink(tq_rect(10, 10, 100, 20), u"#there");
  store.AddExtLink(tq_rect(10, 50, 100, 20), u"https://example.org/rc");
  store.NewPage(300, 400, false);
  store.NewPage(300, 400, false);
  store.AddBookmark(u"there", 2, {20, 30});
  store.ResolveLinks();
  auto view = ISmartPtr<IViewableDocument>::Adopt(owner->CreateViewable());
  CViewerHost host{300, 300};
  host.viewer->GetConfig()->SetRenderOptionA(0);
  host.viewer->AttachDocument(view.Get());
  IViewerDocController* controller = host.viewer->GetController();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->GetKind(), 2u);
  IViewerCanvasEx* canvas = host.viewer->GetCanvas();
  canvas->SetZoom(0.75 * 72 / view->GetResolution());
  host.viewer->ShowPage(0, false);

  tq_matrix matrix;
  tq_rect pageBox, contentBox{1, 2, 3, 4};
  ISmartPtr<Content::IRichContent> content = controller->GetPageContent(1, 0, matrix, pageBox, contentBox);
  EXPECT_EQ(content.Get(), static_cast<Content::IRichContent*>(store.GetPageContent(1).Get()));
  EXPECT_EQ(contentBox.x, 0);
  EXPECT_EQ(contentBox.y, 0);
  EXPECT_EQ(contentBox.width, pageBox.width);
  EXPECT_EQ(contentBox.height, pageBox.height);
  tq_rect box;
  ASSERT_TRUE(content->GetPageBox(box));
  EXPECT_EQ(box.width, 300);
  EXPECT_EQ(box.height, 400);

  LinkRecorder links;
  links.Attach(host);
  const auto viewPoint = [&](int32_t page, double x, double y) {
    tq_point surface;
    canvas->PageToView(page, tq_point(x, y), surface);
    const tq_point o = canvas->GetViewOrigin();
    return tq_point(surface.x + o.x, surface.y + o.y);
  };
  for (const tq_point& p :
       {viewPoint(0, 20, 55), viewPoint(0, 40, 60), viewPoint(0, 20, 15), viewPoint(0, 40, 20)})
    host.Move(int32_t(p.x), int32_t(p.y));
  const tq_point local = viewPoint(0, 40, 20);
  host.Press(int32_t(local.x), int32_t(local.y));
  host.Release(int32_t(local.x), int32_t(local.y));
  EXPECT_EQ(links.seen, (std::vector<Seen>{{LinkEntered, false, -1, "https://example.org/rc"},
                                           {LinkLeft, false, -1, "https://example.org/rc"},
                                           {LinkEntered, true, 2, ""},
                                           {LinkPressed, true, 2, ""},
                                           {LinkReleased, true, 2, ""}}));
  EXPECT_EQ(canvas->GetCurrentPage(), 2);
  host.viewer->AttachDocument(nullptr);
}

}  // namespace
}  // namespace TQ::Viewer
