// The control's canvas, zoom scale, configuration and tracker-style faces over real files: page
// geometry against pdfinfo and the picture, coordinate round trips, the page grid, selection
// against pdftotext, the settings read back and seen in the picture, hostile numbers and page
// indices, and every face raising object-closed once the control has gone.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/viewer/canvas.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/tools/tool_rect_mark.h"
#include "engine/viewer/tools/tracker_style.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "engine/winrt/viewer/tracker_style.h"
#include "engine/winrt/viewer/undo_stack.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer/viewer_canvas.h"
#include "engine/winrt/viewer/viewer_config.h"
#include "engine/winrt/viewer/viewer_thumbs.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "platform/rt/box.h"
#include "platform/rt/rt_object.h"
#include "platform/xaml/media.h"
#include "tests/common/cpu_time.h"
#include "tests/common/run_program.h"
#include "tests/winrt/support/ui_host.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/graphics/region.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/search_provider.h"

namespace TQ::UWP::Testing {
namespace {

namespace Xaml = Platform::Xaml;
using Platform::CRuntimePtr;
using Viewer::ViewerCanvas;
using Viewer::ViewerConfig;
using Viewer::ZoomScale;

// Plain path concatenation at start-up. The rects file is used as a three-page document (valid
// indices 0 to 2), the text file as one of 200 pages, and the words file for its first page.
const std::string kRectsFile = std::string(TQ_CONTROL_FIXTURE_DIR) + "/rects.pdf";
const std::string kTextFile = std::string(TQ_CONTROL_FIXTURE_DIR) + "/text200.pdf";
const std::string kWordsFile = std::string(TQ_CONTROL_FIXTURE_DIR) + "/words.pdf";

// Held as unsigned so that they compare directly with what RaisedBy returns; kObjectClosed gets
// the same cast for that reason.
constexpr uint32_t kOutOfRange = 0x80074003u;
constexpr uint32_t kInvalidParam = 0x80074007u;
constexpr uint32_t kClosed = static_cast<uint32_t>(Platform::kObjectClosed);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Turns a raised runtime error into its code, so a test can compare it in one line. 0 means the
// call returned normally, which is how a test states that nothing was raised. Only
// CRuntimeException is caught; an exception of another type passes through and fails the test.
uint32_t RaisedBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const Platform::CRuntimeException& e) {
    return static_cast<uint32_t>(e.GetResult());
  }
  return 0;
}

// "Page N size: W x H pts" and "Page N rot: R" of pdfinfo, turned pages swapped.
std::vector<std::pair<double, double>> PdfinfoSizes(const std::string& path, int pages) {
  // The -f and -l range is what makes pdfinfo print a size line and a rotation line for each page
  // instead of one for the document.
  const auto info = TQ::Testing::RunProgram({"pdfinfo", "-f", "1", "-l", std::to_string(pages), path}, false);
  // A page that pdfinfo does not report keeps 0 x 0, so a caller's size comparison fails instead
  // of reading past the end.
  std::vector<std::pair<double, double>> sizes(pages);
  const std::regex size(R"(Page +(\d+) size: +([0-9.]+) x ([0-9.]+))"), rot(R"(Page +(\d+) rot: +(\d+))");
  for (std::sregex_iterator i(info.output.begin(), info.output.end(), size), end; i != end; ++i) {
    const int page = std::stoi((*i)[1]);
    // pdfinfo counts pages from 1 and the vector from 0. The range check keeps an unexpected page
    // number from writing outside the vector.
    if (page >= 1 && page <= pages) sizes[page - 1] = {std::stod((*i)[2]), std::stod((*i)[3])};
  }
  // A second pass over the same output, run after the sizes are filled in, because it swaps values
  // that the first pass stored.
  for (std::sregex_iterator i(info.output.begin(), info.output.end(), rot), end; i != end; ++i) {
    const int page = std::stoi((*i)[1]);
    // Only quarter turns exchange width and height: 90 / 90 = 1 and 270 / 90 = 3 are odd and swap,
    // while 0 and 180 / 90 = 2 are even and leave the size alone.
    if (page >= 1 && page <= pages && (std::stoi((*i)[2]) / 90) % 2 == 1)
      std::swap(sizes[page - 1].first, sizes[page - 1].second);
  }
  return sizes;
}

// Holds one hosted control with the document it shows and the two faces most tests work through.
// Open fills the members, the tests drive the canvas and configuration or the engine viewer
// beneath them, and TearDown lets go of everything and checks that no runtime object is left.
// Tests that need another start fill the same members by hand, so TearDown still applies.
class CanvasConfigTest : public ::testing::Test {
 protected:
  // Shows a file in a view of the given size and leaves it at a known zoom. It returns void
  // because the ASSERT macros need that. The view size matters to tests that scroll: a page can
  // reach the top only if enough layout lies below it.
  void Open(const std::string& file, double width = 700, double height = 900) {
    ui = std::make_unique<CUiHost>();
    control = ui->Activate();
    document = OpenViewable(file);
    ui->Layout(width, height);
    control->SetDocument(document.Get());
    ASSERT_TRUE(ui->PumpUntilPicture());
    canvas = Platform::RtAs<ViewerCanvas>(control->GetCanvas());
    config = Platform::RtAs<ViewerConfig>(control->GetConfig());
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(config);
    // A fixed zoom of 1 in mode 0 gives the tests a known start, so expected positions can be
    // worked out from Scale instead of depending on how the page fits the view.
    canvas->SetZoomMode(0);
    canvas->SetZoom(1);
    ui->Pump();
  }
  // Releases the faces first, then detaches the document, then destroys the host, so that the live
  // object count at the end can reach 0. A reference still held anywhere shows up there as a leak.
  void TearDown() override {
    canvas.Reset();
    config.Reset();
    // The control is null when a test has already taken the host down itself, as the object-closed
    // test does; the pointer does not own the control, so it must be cleared whenever the host
    // goes.
    if (control) control->SetDocument(nullptr);
    document.Reset();
    control = nullptr;
    ui.reset();
    EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
  }
  // Reaches the engine through the control, so it may be called only while the control is alive.
  TQ::Viewer::IViewer* Engine() { return control->GetEngineViewer(); }
  // Pixels per point at the canvas's zoom.
  double Scale() { return canvas->GetZoom() * config->GetResolution() / 72.0; }
  // Lets the rendering finish and runs the pending work once more before the snapshot, so that
  // pixels are not read from a picture drawn before the latest scroll or setting.
  Xaml::CSurfaceSnapshot Picture() {
    ui->PumpUntilPicture();
    ui->Pump();
    return ui->Snapshot();
  }
  // A page point (points from the page's top left) in view pixels.
  Graphics::tq_point ToView(int32_t page, double x, double y) {
    // PageToCanvas answers in coordinates of the whole layout, and the view origin shifts them by
    // the scroll position. A page starting at canvas y 500 and scrolled to the top has an origin y
    // of -500, so its top lands at view y 0.
    const Graphics::tq_point p = canvas->PageToCanvas(page, {x, y});
    const tq_point origin = Engine()->GetCanvas()->GetViewOrigin();
    return {p.x + origin.x, p.y + origin.y};
  }

  std::unique_ptr<CUiHost> ui;
  PDFOrvaneControl* control = nullptr;
  CRuntimePtr<Viewer::ViewableDocument> document;
  CRuntimePtr<ViewerCanvas> canvas;
  CRuntimePtr<ViewerConfig> config;
};

// Compares red, green and blue separately and ignores alpha. The tolerance absorbs blending at
// edges: 0xFFF00A05 against (255, 0, 0) differs by 15, 10 and 5 and passes at 24, but not at 8.
bool Near(uint32_t argb, uint8_t r, uint8_t g, uint8_t b, int tolerance = 24) {
  const int pr = (argb >> 16) & 0xFF, pg = (argb >> 8) & 0xFF, pb = argb & 0xFF;
  return std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance;
}

// After scrolling to the top of a page, the page's rectangle stands where pdfinfo's page sizes,
// the zoom, the margin and the page gap put it, and the picture shows its
// topmost rectangle's top edge there (within 1 px).
TEST_F(CanvasConfigTest, ScrollingToAPageTopPutsItsRectangleWherePdfinfoAndTheGapSay) {
  // A low view, so that every page's top can reach the view's top.
  Open(kRectsFile, 700, 400);
  const auto sizes = PdfinfoSizes(kRectsFile, 3);
  ASSERT_EQ(sizes.size(), 3u);
  // PDF heights run upwards from the bottom of the page, so a top edge at 450 on a page 500 points
  // high is 500 - 450 = 50 points below the page's top.
  struct Case {
    int32_t page;
    double rectTop;  // the topmost rectangle's top edge, points from the page's top (rects.txt)
    double rectX;    // a point inside it across
    uint8_t r, g, b;
  } const cases[] = {{0, 500 - 450, 260, 0, 0, 255}, {1, 400 - 350, 325, 255, 128, 0}};
  // The gaps stay between 1 and 7 because, with the margins as Open leaves them, the settings test
  // sees 0 kept as 1 and 12 kept as 7. A gap outside that range would not be read back as given.
  for (const auto& [zoom, gap] : {std::pair{1.0, 5u}, {1.5, 7u}, {0.8, 1u}}) {
    canvas->SetZoom(zoom);
    config->SetPageGap(gap);
    // The geometry below is read only after the new gap has been applied and the pending work has
    // run.
    config->Apply();
    ui->Pump();
    const double scale = Scale();
    // The expected page tops are summed from this gap, so a value the engine had changed would
    // make each later position wrong.
    ASSERT_EQ(config->GetPageGap(), gap);
    // Pages stack from the top margin down, each a gap below the one before.
    double top = config->GetVerticalMargin();
    for (int32_t page = 0; page < 3; ++page) {
      SCOPED_TRACE(testing::Message() << "zoom " << zoom << " page " << page);
      const Graphics::tq_rect rect = canvas->GetPageRect(page);
      EXPECT_NEAR(rect.width, sizes[page].first * scale, 1.0);
      EXPECT_NEAR(rect.height, sizes[page].second * scale, 1.0);
      // The allowance grows by a pixel with each page, since the rounding of the pages above adds
      // up in the position.
      EXPECT_NEAR(rect.y, top, 1.0 + page);
      // The height is rounded before the gap is added, as pages take whole pixels. For 500 points
      // at zoom 1, resolution 96 and gap 5: 666.67 becomes 667, and the next top is 672 further
      // down.
      top += std::round(sizes[page].second * scale) + gap;
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "zoom " << zoom << " page " << c.page);
      canvas->ScrollToPagePoint(c.page, 0, 0);
      const Xaml::CSurfaceSnapshot picture = Picture();
      EXPECT_EQ(canvas->GetActivePage(), c.page);
      // The view origin carries the scroll position.
      const double pageTop = canvas->GetPageRect(c.page).y + Engine()->GetCanvas()->GetViewOrigin().y;
      // The scroll may leave the vertical margin showing above the page, so the page's top is
      // allowed to be that far from 0, plus a pixel of rounding.
      EXPECT_NEAR(pageTop, 0, config->GetVerticalMargin() + 1.0) << "the page's top is at the view's top";
      const double edge = pageTop + c.rectTop * scale;
      const int32_t x = static_cast<int32_t>(std::lround(ToView(c.page, c.rectX, 0).x));
      const int32_t y = static_cast<int32_t>(std::lround(edge));
      // One pixel below the expected edge must have the rectangle's colour and two pixels above
      // must not. Only the pair pins the edge: either check alone would also pass with the
      // rectangle much too high or too low.
      EXPECT_TRUE(Near(picture.PixelAt(x, y + 1), c.r, c.g, c.b)) << std::hex << picture.PixelAt(x, y + 1);
      EXPECT_FALSE(Near(picture.PixelAt(x, y - 2), c.r, c.g, c.b)) << std::hex << picture.PixelAt(x, y - 2);
    }
  }
}

TEST_F(CanvasConfigTest, PageAndCanvasPointsRoundTrip) {
  Open(kRectsFile);
  for (double zoom : {1.0, 2.5, 0.75}) {
    canvas->SetZoom(zoom);
    ui->Pump();
    for (int32_t page = 0; page < 3; ++page) {
      // Canvas points are whole pixels: a pixel taken to the page and back is the same pixel.
      const Graphics::tq_rect rect = canvas->GetPageRect(page);
      // The page's first pixel, one inside it and its last pixel. The last is width - 1 and height
      // - 1 because the rectangle's far edge already belongs to the next pixel.
      for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {17.0, 29.0}, {rect.width - 1, rect.height - 1}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom << " page " << page << " at " << dx << "," << dy);
        const Graphics::tq_point at{rect.x + dx, rect.y + dy};
        const Graphics::tq_point back = canvas->PageToCanvas(page, canvas->CanvasToPage(page, at));
        EXPECT_NEAR(back.x, at.x, 1e-6);
        EXPECT_NEAR(back.y, at.y, 1e-6);
        // And a page point that falls on a whole pixel comes back from the canvas unchanged.
        const Graphics::tq_point pagePoint = canvas->CanvasToPage(page, at);
        const Graphics::tq_point again = canvas->CanvasToPage(page, canvas->PageToCanvas(page, pagePoint));
        EXPECT_NEAR(again.x, pagePoint.x, 1e-6);
        EXPECT_NEAR(again.y, pagePoint.y, 1e-6);
      }
    }
  }
  const Graphics::tq_matrix m = canvas->GetPageMatrix(1);
  const Graphics::tq_point p = canvas->PageToCanvas(1, {30, 60});
  // The matrix is applied as x' = a*x + c*y + e, then 0.5 is added and the fraction cut off. With
  // a = 2, c = 0 and e = 10.4, x = 30 gives 70.4, then 70.9, then 70.
  EXPECT_NEAR(p.x, std::trunc(m.a * 30 + m.c * 60 + m.e + 0.5), 1e-9);
  EXPECT_NEAR(p.y, std::trunc(m.b * 30 + m.d * 60 + m.f + 0.5), 1e-9);
}

TEST_F(CanvasConfigTest, BadPageIndicesRaiseOutOfRange) {
  Open(kRectsFile);
  // The two nearest invalid indices of a three-page document, and the extremes of the type, which
  // would expose index arithmetic that overflows before the range check.
  const int32_t pages[] = {-1, 3, INT32_MAX, INT32_MIN};
  // The last two entries count visible pages and zoom steps, not document pages. There 3 can be a
  // valid index, so they swap it for 100.
  const std::pair<const char*, std::function<void(int32_t)>> members[] = {
      {"GetPageRect", [&](int32_t p) { canvas->GetPageRect(p); }},
      {"GetPageMatrix", [&](int32_t p) { canvas->GetPageMatrix(p); }},
      {"GetPageRow", [&](int32_t p) { canvas->GetPageRow(p); }},
      {"GetPageColumn", [&](int32_t p) { canvas->GetPageColumn(p); }},
      {"PageToCanvas",
       [&](int32_t p) {
         canvas->PageToCanvas(p, {1, 1});
       }},
      {"CanvasToPage",
       [&](int32_t p) {
         canvas->CanvasToPage(p, {1, 1});
       }},
      {"ScrollToPagePoint", [&](int32_t p) { canvas->ScrollToPagePoint(p, 0, 0); }},
      {"ScrollToPageRect",
       [&](int32_t p) {
         canvas->ScrollToPageRect(p, {0, 0, 10, 10}, 0, 0);
       }},
      {"GetVisiblePage", [&](int32_t p) { canvas->GetVisiblePage(p == 3 ? 100 : p); }},
      {"GetStep", [&](int32_t p) { canvas->GetZoomScale()->GetStep(p == 3 ? 100 : p); }},
  };
  for (const auto& member : members) {
    const auto& [name, call] = member;
    for (int32_t page : pages) {
      SCOPED_TRACE(testing::Message() << name << " " << page);
      // Goes through member.second because C++17 does not let a lambda capture a name introduced
      // by a structured binding.
      EXPECT_EQ(RaisedBy([&] { member.second(page); }), kOutOfRange);
    }
  }
  // A point off the pages is an ordinary answer, -1, even at the limits of the type. A cell
  // outside the grid is an error and raises, unlike an empty cell inside the grid, which also
  // answers -1.
  EXPECT_EQ(canvas->GetPageAtPoint(-1, -1), -1);
  EXPECT_EQ(canvas->GetPageAtPoint(INT32_MAX, INT32_MAX), -1);
  EXPECT_EQ(RaisedBy([&] { canvas->GetPageAtCell(-1, 0); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { canvas->GetPageAtCell(0, INT32_MAX); }), kOutOfRange);
}

// Rotation, zoom limits and steps, the page grid, the history and the zoom scale's rules.
TEST_F(CanvasConfigTest, RotationZoomGridAndStepsFollowTheEngineRules) {
  Open(kTextFile);
  struct Rotation {
    int32_t given, kept;
  };
  // An angle is first brought into 0 to 359 and then cut down to a multiple of 90, not rounded to
  // the nearest: 359 gives 270. INT32_MIN leaves a remainder of -128 against 360, which becomes
  // 232 and then 180.
  for (const Rotation r : {Rotation{450, 90}, {100, 90}, {-90, 270}, {359, 270}, {INT32_MIN, 180}}) {
    canvas->SetRotation(r.given);
    EXPECT_EQ(canvas->GetRotation(), r.kept) << r.given;
  }
  canvas->SetRotation(0);

  CRuntimePtr<ZoomScale> scale = canvas->GetZoomScale();
  ASSERT_TRUE(scale);
  // A finite zoom outside the limits is clamped and raises nothing, in contrast to NaN and the
  // infinities, which SetZoom refuses.
  canvas->SetZoom(1e308);
  EXPECT_EQ(canvas->GetZoom(), scale->GetMaxZoom());
  canvas->SetZoom(-5);
  EXPECT_EQ(canvas->GetZoom(), scale->GetMinZoom());
  canvas->SetZoom(2.5);
  EXPECT_EQ(canvas->GetZoom(), 2.5);
  EXPECT_EQ(canvas->GetZoomMode(), 0);

  // Discards the steps there were and starts the list anew with the third argument as its only
  // step, so index 1 is already out of range.
  scale->ResetSteps(0.25, 8, 0.5);
  EXPECT_EQ(scale->GetStepCount(), 1);
  EXPECT_EQ(scale->GetStep(0), 0.5);
  EXPECT_EQ(RaisedBy([&] { scale->GetStep(1); }), kOutOfRange);
  // Steps must strictly ascend, so repeating the last one is refused.
  EXPECT_EQ(RaisedBy([&] { scale->AddStep(0.5); }), kInvalidParam) << "equal to the last step";
  EXPECT_EQ(RaisedBy([&] { scale->AddStep(scale->GetMaxZoom() + 1); }), kInvalidParam) << "above the maximum";
  EXPECT_EQ(RaisedBy([&] { scale->ResetSteps(0.001, 8, 1); }), kInvalidParam);
  canvas->SetZoom(0.5);
  EXPECT_FALSE(canvas->ZoomStep(true));
  EXPECT_EQ(canvas->GetZoom(), 0.5) << "zooming out at the smallest step changes nothing";
  scale->ResetSteps(0.005, 100, 0.005);
  // Adds 0.015, 0.025 and so on up to 0.995, each above the one before. With the first step of
  // 0.005 that makes exactly 100.
  for (int i = 1; i < 100; ++i) scale->AddStep(0.005 + i * 0.01);
  EXPECT_EQ(scale->GetStepCount(), 100);
  // 50 lies above the last step, 0.995, and below the 100 given to ResetSteps, so the number of
  // steps is the only reason left to refuse it.
  EXPECT_EQ(RaisedBy([&] { scale->AddStep(50); }), kInvalidParam) << "the 101st step";

  // The grid of 200 pages, two a line, the first alone.
  canvas->SetZoom(0.25);
  canvas->SetPagesPerLine(2);
  canvas->SetFirstPageAlone(true);
  canvas->SetVerticalLayout(true);
  EXPECT_EQ(canvas->GetPagesPerLine(), 2);
  // Page 0 fills the first line alone, and the other 199 pages need 100 lines of two, the last of
  // them half empty.
  EXPECT_EQ(canvas->GetGridRows(), 1 + 100);
  EXPECT_EQ(canvas->GetGridColumns(), 2);
  // With the first page alone the pages shift by one cell: page 3 sits in cell 3 + 1 = 4, which is
  // row 4 / 2 = 2 and column 4 % 2 = 0.
  EXPECT_EQ(canvas->GetPageRow(3), 2);
  EXPECT_EQ(canvas->GetPageColumn(3), 0);
  EXPECT_EQ(canvas->GetPageRow(0), 0);
  // The cell beside the lone first page lies inside the grid but holds no page, so it answers -1
  // and does not raise.
  EXPECT_EQ(canvas->GetPageAtCell(0, 1), -1);
  // The reverse of the calculation above: row 2, column 1 is cell 2 * 2 + 1 = 5, and one less for
  // the lone first page gives page 4.
  EXPECT_EQ(canvas->GetPageAtCell(2, 1), 4);
  canvas->SetVerticalLayout(false);
  // A horizontal layout exchanges the roles of rows and columns; the lines of two now run across.
  EXPECT_EQ(canvas->GetGridRows(), 2);
  EXPECT_EQ(canvas->GetGridColumns(), 101);
  // A count outside the range is ignored, not clamped: 9 does not become 8 and -1 does not become
  // 1, and nothing is raised.
  canvas->SetPagesPerLine(9);
  canvas->SetPagesPerLine(-1);
  EXPECT_EQ(canvas->GetPagesPerLine(), 2) << "only 1 to 8 pages a line";

  // The history: a jump can be stepped back and forward.
  canvas->SetVerticalLayout(true);
  canvas->SetPagesPerLine(1);
  canvas->SetFirstPageAlone(false);
  canvas->SetZoom(1);
  // Emptied after the layout and zoom changes, so that the jump to page 120 is what the steps
  // below go back over.
  canvas->ClearHistory();
  ui->Pump();
  canvas->ScrollToPagePoint(120, 0, 0);
  ui->Pump();
  EXPECT_EQ(canvas->GetActivePage(), 120);
  // In these calls a first argument of 1 goes back and 0 goes forward. The call with false asks
  // whether a step back exists; the call with true takes it.
  EXPECT_TRUE(canvas->HistoryStep(1, false));
  EXPECT_TRUE(canvas->HistoryStep(1, true));
  ui->Pump();
  EXPECT_NE(canvas->GetActivePage(), 120);
  EXPECT_TRUE(canvas->HistoryStep(0, true));
  ui->Pump();
  EXPECT_EQ(canvas->GetActivePage(), 120);
  canvas->ClearHistory();
  EXPECT_FALSE(canvas->HistoryStep(1, false));
  // The undo stack and, outside the thumbnail layout, no thumbnails.
  EXPECT_TRUE(canvas->GetUndoStack());
  EXPECT_FALSE(canvas->GetThumbs());
}

// A drag of the selection tool over two lines of the words page: the canvas's selected text is
// what pdftotext reads in the same rectangle.
TEST_F(CanvasConfigTest, SelectedTextIsWhatPdftotextReadsThere) {
  Open(kWordsFile);
  EXPECT_EQ(canvas->GetSelectionKind(), 0);
  EXPECT_TRUE(canvas->GetSelectedText().IsEmpty());
  // The selection tool has to be active before the pointer events are sent, since they go to the
  // engine and not through the control's input.
  Engine()->SetToolMode(TQ::Viewer::tool_mode_select_text);
  const auto boxes =
      TQ::Testing::RunProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", kWordsFile, "-"}, false);
  ASSERT_EQ(boxes.status, 0);
  // Finds the first occurrence of a word and gives its xMin, yMin, xMax and yMax in points from
  // the page's top left, the system ToView takes. A missing word gives an empty vector, which the
  // size assertions below catch before it is indexed.
  auto box = [&](const std::string& word) {
    // The raw string needs its own delimiter because the pattern itself contains )\", which would
    // end a plain one. The word goes in unescaped, so it must hold no characters special to a
    // regex.
    const std::regex pattern(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">)re" + word +
        "</word>");
    std::smatch m;
    if (!std::regex_search(boxes.output, m, pattern)) return std::vector<double>();
    return std::vector<double>{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
  };
  const std::vector<double> first = box("echo"), last = box("lima");
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(last.size(), 4u);
  // The drag starts and ends one point inside the outer words at half their height, so rounding to
  // whole pixels cannot put it beside the text.
  const Graphics::tq_point a = ToView(0, first[0] + 1, (first[1] + first[3]) / 2);
  const Graphics::tq_point b = ToView(0, last[2] - 1, (last[1] + last[3]) / 2);
  const auto x0 = int32_t(std::lround(a.x)), y0 = int32_t(std::lround(a.y));
  const auto x1 = int32_t(std::lround(b.x)), y1 = int32_t(std::lround(b.y));
  Engine()->OnPointer(x0, y0, TQ::Viewer::PointerPress);
  Engine()->OnPointer((x0 + x1) / 2, (y0 + y1) / 2, TQ::Viewer::PointerMove);
  Engine()->OnPointer(x1, y1, TQ::Viewer::PointerMove);
  Engine()->OnPointer(x1, y1, TQ::Viewer::PointerRelease);
  ui->Pump();
  // One point of room above and below, so that the crop does not cut the first or last line.
  const double top = first[1] - 1, bottom = last[3] + 1;
  // pdftotext measures the crop at 72 dots per inch by default, so its pixels equal points. The
  // height is cut to an integer and raised by one so that the last line stays inside.
  const auto peer =
      TQ::Testing::RunProgram({"pdftotext", "-f", "1", "-l", "1", "-x", "60", "-y", std::to_string(int(top)),
                               "-W", "480", "-H", std::to_string(int(bottom - top) + 1), kWordsFile, "-"},
                              false);
  ASSERT_EQ(peer.status, 0);
  // Makes two texts comparable whose line ends and spacing differ. A run of blanks becomes one
  // space, and leading and trailing blanks go: \"echo\\r\\n golf\\f\" becomes \"echo golf\". A
  // character outside ASCII becomes a question mark.
  auto fold = [](std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
      const bool blank = c == u' ' || c == u'\n' || c == u'\r' || c == u'\t' || c == u'\f';
      if (blank && !out.empty() && out.back() != ' ') out += ' ';
      if (!blank) out += c < 0x80 ? char(c) : '?';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  };
  // Widens byte by byte, which is right only for ASCII output; the words expected here are all
  // ASCII.
  const std::u16string peerText(peer.output.begin(), peer.output.end());
  // Checks the reference text first, so that two empty or equally wrong texts cannot pass the
  // comparison that follows.
  ASSERT_EQ(fold(peerText), "echo foxtrot golf hotel india juliet kilo lima");
  EXPECT_EQ(fold(canvas->GetSelectedText().View()), fold(peerText));
  // The kinds seen in these tests are 0 for no selection, 1 for a region given by the application,
  // 2 for text and 6 for a form field.
  EXPECT_EQ(canvas->GetSelectionKind(), 2);
  EXPECT_EQ(canvas->GetSelectionPage(), 0);
  CRuntimePtr<Graphics::Region> region = canvas->GetSelectionRegion();
  ASSERT_TRUE(region);
  EXPECT_GE(region->GetCount(), 2) << "a quad for each line at least";
  EXPECT_FALSE(canvas->GetSelectedAnnot());

  // A region of the application's own selects; null clears; other objects and pages are refused.
  Engine()->SetToolMode(TQ::Viewer::tool_mode_none);
  // The region taken from the text selection is still held here and serves as the application's
  // own. Its kind becomes 1, not 2, although it covers the same place.
  canvas->Select(region.Get(), 0);
  EXPECT_EQ(canvas->GetSelectionKind(), 1);
  EXPECT_EQ(canvas->GetSelectionPage(), 0);
  ASSERT_TRUE(canvas->GetSelectionRegion());
  EXPECT_EQ(canvas->GetSelectionRegion()->GetCount(), region->GetCount());
  EXPECT_EQ(RaisedBy([&] { canvas->Select(region.Get(), 1); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { canvas->Select(region.Get(), -1); }), kInvalidParam);
  // The configuration is a runtime object too, so this shows that Select checks what kind of
  // object it gets and not merely that it got one.
  EXPECT_EQ(RaisedBy([&] { canvas->Select(config.Get(), 0); }), kInvalidParam);
  // With null the page index plays no part: -1 was refused with a region a moment ago and is
  // accepted here.
  canvas->Select(nullptr, -1);
  EXPECT_EQ(canvas->GetSelectionKind(), 0);
  EXPECT_FALSE(canvas->GetSelectionRegion());
  // Navigation takes the listed kinds only.
  EXPECT_EQ(RaisedBy([&] { canvas->Navigate(nullptr); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { canvas->Navigate(Platform::Box(int32_t{3}).Get()); }), kInvalidParam);
  // An unknown name is of an accepted kind, so nothing is raised, unlike the boxed integer above.
  EXPECT_EQ(RaisedBy([&] { canvas->Navigate(Platform::Box(Platform::HString(u"nowhere")).Get()); }), 0u);
}

// Navigation and selection take the PDF runtime objects of the document shown: a page of it, and
// its search provider with a match.
TEST_F(CanvasConfigTest, NavigationAndSelectionTakeThePdfRuntimeObjects) {
  // Sets the control up by hand, because the document has to come from the PDF runtime: its own
  // pages and search provider are what Navigate and Select are given.
  for (const std::string& file : {kRectsFile, kWordsFile}) {
    SCOPED_TRACE(file);
    ui = std::make_unique<CUiHost>();
    control = ui->Activate();
    CRuntimePtr<PDF::Document> pdf = PDFOrvaneSDK::GetApplication()->GetFactory()->CreatePDFDocument();
    pdf->OpenFile(Platform::HString::FromUtf8(file));
    document = pdf->GetViewable();
    ui->Layout(700, 500);
    control->SetDocument(document.Get());
    ASSERT_TRUE(ui->PumpUntilPicture());
    canvas = Platform::RtAs<ViewerCanvas>(control->GetCanvas());
    if (file == kRectsFile) {
      canvas->Navigate(pdf->GetPages()->GetPage(2).Get());
      ui->Pump();
      EXPECT_EQ(canvas->GetActivePage(), 2);
      // Going back to page 0 after page 2 shows that the first call really moved the view, and
      // that navigation works in both directions.
      canvas->Navigate(pdf->GetPages()->GetPage(0).Get());
      ui->Pump();
      EXPECT_EQ(canvas->GetActivePage(), 0);
    } else {
      CRuntimePtr<SearchProvider> search = pdf->GetSearchProvider();
      search->Start(Platform::HString(u"kilo"), 0, 0);
      ASSERT_TRUE(search->FindNext());
      // A search provider stands for its current match, so FindNext must have succeeded first; the
      // page passed is the one the match is on.
      canvas->Select(search.Get(), search->GetPage());
      EXPECT_EQ(canvas->GetSelectionKind(), 2);
      EXPECT_EQ(canvas->GetSelectedText().View(), u"kilo");
      EXPECT_EQ(canvas->GetSelectionPage(), 0);
      CRuntimePtr<Graphics::Region> region = canvas->GetSelectionRegion();
      ASSERT_TRUE(region);
      EXPECT_EQ(region->GetCount(), search->GetMatchRegion()->GetCount());
      canvas->Select(nullptr, 0);
      EXPECT_EQ(canvas->GetSelectionKind(), 0);
    }
    // Each round builds a new host, so the old one is taken down here in TearDown's order.
    // Clearing the control also keeps TearDown from calling into a host that is gone.
    canvas.Reset();
    control->SetDocument(nullptr);
    document.Reset();
    pdf.Reset();
    control = nullptr;
    ui.reset();
  }
}

// A text field opened for editing is the canvas's selection: a form field, whose widget
// annotation the canvas hands out.
TEST_F(CanvasConfigTest, AnOpenedFieldIsSelectedAsAFormFieldWithItsWidget) {
  ui = std::make_unique<CUiHost>();
  control = ui->Activate();
  // The switch is set before the document is opened and shown, a step for which Open leaves no
  // place.
  Engine()->GetConfig()->GetPDFConfig()->SetWidgetSwitch(true);
  document = OpenViewable(std::string(TQ_CONTROL_FIXTURE_DIR) + "/editor.pdf");
  control->SetDocument(document.Get());
  ui->Layout(700, 900);
  ASSERT_TRUE(ui->PumpUntilPicture());
  canvas = Platform::RtAs<ViewerCanvas>(control->GetCanvas());
  canvas->SetZoomMode(0);
  canvas->SetZoom(1);
  ui->Pump();
  // Inside the field "name" at (72, 600)-(300, 640) of the 792-point page.
  const Graphics::tq_point at = ToView(0, 150, 792 - 620);
  // A press and release at the same pixel make a click, which opens the field for editing.
  Engine()->OnPointer(int32_t(at.x), int32_t(at.y), TQ::Viewer::PointerPress);
  Engine()->OnPointer(int32_t(at.x), int32_t(at.y), TQ::Viewer::PointerRelease);
  ui->Pump();
  EXPECT_EQ(canvas->GetSelectionKind(), 6);
  CRuntimePtr<PDF::IAnnot> widget = canvas->GetSelectedAnnot();
  ASSERT_TRUE(widget);
  const char16_t* name = nullptr;
  // A cast across the object's interfaces: the annotation face is asked for the runtime face that
  // can name its actual class.
  dynamic_cast<Platform::IRuntimeObject*>(widget.Get())->GetRuntimeClassName(&name);
  EXPECT_EQ(std::u16string_view(name), u"TQ.UWP.PDF.Widget");
}

// The settings: each value read back as the engine keeps it, and seen in the picture.
TEST_F(CanvasConfigTest, SettingsReadBackAndShowInThePicture) {
  Open(kRectsFile, 900, 700);
  // A value to set and the value expected back. The rows run in order on the same configuration,
  // and the gap rows rely on the margins still being as Open left them.
  struct Limit {
    const char* name;
    std::function<void(uint32_t)> set;
    std::function<uint32_t()> get;
    uint32_t given, kept;
  } const limits[] = {
      {"page cache", [&](uint32_t v) { config->SetPageCacheSize(v); },
       [&] { return config->GetPageCacheSize(); }, 5000, 1024},
      {"gap 0", [&](uint32_t v) { config->SetPageGap(v); }, [&] { return config->GetPageGap(); }, 0, 1},
      {"gap above the margins", [&](uint32_t v) { config->SetPageGap(v); },
       [&] { return config->GetPageGap(); }, 12, 7},
      {"scroll step", [&](uint32_t v) { config->SetScrollStep(v); }, [&] { return config->GetScrollStep(); },
       1, 4},
      {"history", [&](uint32_t v) { config->SetHistoryLimit(v); }, [&] { return config->GetHistoryLimit(); },
       5, 5},
      {"value B", [&](uint32_t v) { config->SetValueB(v); }, [&] { return config->GetValueB(); }, 3, 3},
      {"value H", [&](uint32_t v) { config->SetValueH(v); }, [&] { return config->GetValueH(); }, 9, 9},
  };
  for (const Limit& l : limits) {
    l.set(l.given);
    EXPECT_EQ(l.get(), l.kept) << l.name;
  }
  config->SetValueH(2);
  config->SetPageGap(7);
  // Gap and margin limit each other: a margin under the gap is raised to it, so 3 becomes 7.
  config->SetVerticalMargin(3);
  EXPECT_EQ(config->GetVerticalMargin(), 7u) << "not below the page gap";
  // The margins must grow before the gap. With the earlier margins a gap of 12 was cut to 7; with
  // margins of 20 it is kept.
  config->SetVerticalMargin(20);
  config->SetHorizontalMargin(20);
  config->SetPageGap(12);
  EXPECT_EQ(config->GetPageGap(), 12u);

  // Colours: opaque when read back, whatever alpha was given.
  const Platform::Color background{40, 10, 200, 30}, page{255, 250, 240, 100};
  config->SetBackgroundColor(background);
  config->SetPageColor(page);
  config->SetColor2({0, 1, 2, 3});
  // The colour's members run alpha, red, green, blue: the 40 given as alpha is replaced by 255 and
  // the other three are kept.
  EXPECT_EQ(config->GetBackgroundColor(), (Platform::Color{255, 10, 200, 30}));
  EXPECT_EQ(config->GetPageColor(), (Platform::Color{255, 250, 240, 100}));
  EXPECT_EQ(config->GetColor2(), (Platform::Color{255, 1, 2, 3}));
  auto* brush = Platform::RtCast<Xaml::CSolidColorBrush>(
      control->GetObject(Xaml::CControl::BackgroundProperty()).Get());
  ASSERT_TRUE(brush);
  EXPECT_EQ(brush->GetColor(), background) << "the control's new brush keeps the colour as given";
  config->Apply();
  // At half zoom the gap below page 0 comes into the view, where a pixel of it can be read.
  canvas->SetZoom(0.5);
  canvas->ScrollToPagePoint(0, 0, 0);
  Xaml::CSurfaceSnapshot picture = Picture();
  const Graphics::tq_rect first = canvas->GetPageRect(0), second = canvas->GetPageRect(1);
  const tq_point origin = Engine()->GetCanvas()->GetViewOrigin();
  // Page 0 is 400 x 500 with a red rectangle at (50, 60) 100 x 80: its top-left corner is blank.
  const auto px = [&](double x, double y) {
    return picture.PixelAt(int32_t(std::lround(x + origin.x)), int32_t(std::lround(y + origin.y)));
  };
  EXPECT_TRUE(Near(px(first.x + 5, first.y + 5), 250, 240, 100, 8))
      << std::hex << px(first.x + 5, first.y + 5);
  EXPECT_TRUE(Near(px(first.x - 10, first.y + 5), 10, 200, 30, 8))
      << std::hex << px(first.x - 10, first.y + 5);
  EXPECT_EQ(first.y, 20) << "the vertical margin above the first line";
  EXPECT_NEAR(second.y - (first.y + first.height), 12, 1.0) << "the page gap";
  // Six pixels below the page is the middle of the 12-pixel gap, clear of both page edges even if
  // the gap is off by one.
  EXPECT_TRUE(Near(px(first.x + 5, first.y + first.height + 6), 10, 200, 30, 8))
      << "the background shows in the gap";

  // Layout mode 3 scrolls through the active page's line only.
  const int32_t allPages = canvas->GetLayoutHeight();
  config->SetLayoutMode(3);
  config->Apply();
  ui->Pump();
  EXPECT_EQ(config->GetLayoutMode(), 3u);
  // With the three pages stacked the layout is several lines high. Limited to one line it must
  // drop below half of that.
  EXPECT_LT(canvas->GetLayoutHeight(), allPages / 2);
  config->SetLayoutMode(1);
  config->Apply();

  // The PDF group's nested masks and its switch.
  CRuntimePtr<Viewer::ViewerConfigPDF> pdf = config->GetPDF();
  ASSERT_TRUE(pdf);
  EXPECT_EQ(pdf.Get(), config->GetPDF().Get()) << "one object for the configuration's life";
  // With every bit given, bit 15 and the top four bits are dropped, which leaves 0x0FFF7FFF. The
  // bits kept in the third mask are also set in the second and the first, hence the nesting.
  pdf->SetFlags3(0xFFFFFFFFu);
  EXPECT_EQ(pdf->GetFlags3(), 0x0FFF7FFFu);
  EXPECT_EQ(pdf->GetFlags2() & 0x0FFF7FFFu, 0x0FFF7FFFu);
  EXPECT_EQ(pdf->GetFlags1() & 0x0FFF7FFFu, 0x0FFF7FFFu);
  pdf->SetPDFText(Platform::HString());
  EXPECT_TRUE(pdf->GetPDFText().IsEmpty());
  // A letter outside ASCII shows that the text keeps its characters on the way into the engine and
  // back.
  pdf->SetPDFText(Platform::HString(u"Ärial"));
  EXPECT_EQ(pdf->GetPDFText().View(), u"Ärial");
  pdf->SetPDFColor({7, 1, 2, 3});
  EXPECT_EQ(pdf->GetPDFColor(), (Platform::Color{255, 1, 2, 3}));
  pdf->SetPDFDouble2(14.5);
  EXPECT_EQ(pdf->GetPDFDouble2(), 14.5);
  config->GetXPS()->SetXPSValue(5);
  EXPECT_EQ(config->GetXPS()->GetXPSValue(), 5u);
}

// The tracker style of the rectangle-marking tool: the minimum size, opacities kept to a byte,
// the editor style's lower limits.
TEST_F(CanvasConfigTest, TrackerStylesKeepTheirLimits) {
  Open(kRectsFile);
  // The tool must be chosen first, since the tracker style belongs to the tool that the viewer
  // currently holds.
  Engine()->SetToolMode(TQ::Viewer::tool_mode_rect_mark);
  auto* viewer = dynamic_cast<TQ::Viewer::CViewer*>(Engine());
  ASSERT_TRUE(viewer);
  auto* tool = dynamic_cast<TQ::Viewer::IToolRectMark*>(viewer->GetTool());
  ASSERT_TRUE(tool);
  auto* engine = dynamic_cast<TQ::Viewer::CTrackerStyle*>(tool->GetTrackerStyle());
  ASSERT_TRUE(engine);
  // Wraps the tool's own style object. The face is also given the viewer and the tool, and it
  // raises object-closed once that tool has been replaced, as the end of this test checks.
  auto style = Platform::NewRtObject<Viewer::TrackerStyle>(Engine(), TQ::Viewer::ViewerPart::Tool,
                                                           viewer->GetTool(), engine);
  style->SetMinSize(3, 4);
  double w = 0, h = 0;
  style->GetMinSize(w, h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 4);
  // Puts a bad value once in each place: too small, NaN or infinite. One bad side is enough to
  // refuse the whole size.
  for (const std::pair<double, double>& size :
       {std::pair{0.05, 1.0}, {1.0, 0.0999}, {kNaN, 1.0}, {1.0, kInf}}) {
    EXPECT_EQ(RaisedBy([&] { style->SetMinSize(size.first, size.second); }), kInvalidParam)
        << size.first << " " << size.second;
  }
  style->GetMinSize(w, h);
  EXPECT_EQ(w, 3) << "a refused size changes nothing";
  // Opacities are clamped to 0 to 255 before they are stored in a byte; plain truncation would
  // turn 1000 into 232.
  style->SetFrameOpacity(1000);
  EXPECT_EQ(engine->LineOpacity(), 255) << "1000 is fully opaque, not 1000 mod 256";
  style->SetFrameOpacity(-4);
  EXPECT_EQ(engine->LineOpacity(), 0);
  style->SetFillOpacity(128);
  EXPECT_EQ(engine->GetBackingOpacity(), 128);
  style->SetFrameColor({0, 9, 8, 7});
  // The engine's colour starts with red, so index 0 is the 9 and not the alpha before it; index 2
  // of the fill colour is its blue.
  EXPECT_EQ(engine->LineColor().data[0], 9);
  style->SetFillColor({0, 1, 2, 3});
  EXPECT_EQ(engine->GetBackingColor().data[2], 3);
  CRuntimePtr<Viewer::EditorTrackerStyle> editor = style->GetEditorStyle();
  editor->SetRotationGripSize(10);
  // The distance is raised to the grip size set just before, so 5 becomes 10. The order matters:
  // the size has to be there when the distance is given.
  editor->SetRotationGripDistance(5);
  EXPECT_EQ(engine->RotationGripDistance(), 10) << "never nearer than the grip's size";
  EXPECT_EQ(RaisedBy([&] { editor->SetActiveFrameWidth(kNaN); }), kInvalidParam);

  // The picture: the tracker of a selected mark over the blank top-left of page 0 draws its
  // outline in the outline colour at the outline opacity (an opacity past 255 is opaque).
  tool->SetPage(0);
  tool->AddRect({10, 10, 30, 30});
  tool->SetSelected(0);
  style->SetLine1Dash(0);
  struct Line {
    Platform::Color color;
    int32_t opacity;
    bool shows;
  } const lines[] = {
      {{255, 0, 160, 0}, 255, true}, {{255, 0, 160, 0}, 0, false}, {{0, 200, 0, 0}, 1000, true}};
  // The last case gives a colour with alpha 0 and still expects a line, so visibility must come
  // from the opacity setting and not from the colour's alpha.
  for (const Line& l : lines) {
    SCOPED_TRACE(l.opacity);
    style->SetLine1Color(l.color);
    style->SetLine1Opacity(l.opacity);
    // Asks for a repaint, so that the snapshot is drawn with the style just set and not with the
    // previous one.
    Engine()->GetCanvas()->SendCode(TQ::Viewer::viewer_event_invalidate);
    const Xaml::CSurfaceSnapshot picture = Picture();
    const Graphics::tq_point corner = ToView(0, 10, 10);
    // Along the top edge, away from the grips.
    const int32_t x = int32_t(std::lround(corner.x)) + 9, y = int32_t(std::lround(corner.y));
    // Looks at three rows because the line may fall a pixel to either side. One coloured row is
    // enough to say the line shows, while all three must be white to say it does not.
    bool coloured = false, white = true;
    for (int32_t dy = -1; dy <= 1; ++dy) {
      const uint32_t px = picture.PixelAt(x, y + dy);
      coloured |= Near(px, l.color.R, l.color.G, l.color.B, 40);
      white &= Near(px, 255, 255, 255, 8);
    }
    EXPECT_EQ(coloured, l.shows) << std::hex << picture.PixelAt(x, y);
    EXPECT_EQ(white, !l.shows) << std::hex << picture.PixelAt(x, y);
  }
  // Another tool replaces this one: its styles are gone with it.
  Engine()->SetToolMode(TQ::Viewer::tool_mode_none);
  // The viewer and the control are still alive here. Replacing the tool alone closes the style,
  // and the editor style obtained from it closes too.
  EXPECT_EQ(RaisedBy([&] { style->SetFrameOpacity(3); }), kClosed);
  EXPECT_EQ(RaisedBy([&] { editor->SetGrip2Size(3); }), kClosed);
}

// NaN, infinities and 10^308 through every double member: refused or clamped, never undefined.
TEST_F(CanvasConfigTest, HostileNumbersAreRefusedOrClamped) {
  Open(kRectsFile);
  CRuntimePtr<ZoomScale> scale = canvas->GetZoomScale();
  CRuntimePtr<Viewer::ViewerConfigPDF> pdf = config->GetPDF();
  // Measures processor time, so a number that sends the layout or drawing into a very long loop
  // fails the limit below.
  const double seconds = TQ::Testing::CpuSeconds([&] {
    for (double v : {kNaN, kInf, -kInf}) {
      SCOPED_TRACE(v);
      EXPECT_EQ(RaisedBy([&] { canvas->SetZoom(v); }), kInvalidParam);
      EXPECT_EQ(RaisedBy([&] { canvas->PageToCanvas(0, {v, 1}); }), kInvalidParam);
      EXPECT_EQ(RaisedBy([&] { canvas->CanvasToPage(0, {1, v}); }), kInvalidParam);
      EXPECT_EQ(RaisedBy([&] { canvas->ScrollToPagePoint(0, v, 0); }), kInvalidParam);
      EXPECT_EQ(RaisedBy([&] { canvas->ScrollToPageRect(0, {0, 0, v, 10}, 0, 1); }), kInvalidParam);
      EXPECT_EQ(RaisedBy([&] { scale->AddStep(v); }), kInvalidParam);
      EXPECT_EQ(RaisedBy([&] { scale->ResetSteps(0.1, v, 1); }), kInvalidParam);
      EXPECT_EQ(RaisedBy([&] { pdf->SetPDFDouble1(v); }), kInvalidParam);
      EXPECT_EQ(RaisedBy([&] { pdf->SetPDFDouble2(v); }), kInvalidParam);
    }
    // The zoom is still the 1 that Open set: a refused value must leave no trace.
    EXPECT_EQ(canvas->GetZoom(), 1);
    // Huge finite values: clamped by the engine or taken as far away points.
    for (double v : {1e308, -1e308}) {
      SCOPED_TRACE(v);
      // These calls have no expected result; they only have to return. An exception raised by one
      // of them would escape and fail the test.
      canvas->PageToCanvas(0, {v, v});
      canvas->CanvasToPage(0, {v, v});
      canvas->ScrollToPagePoint(1, v, v);
      canvas->ScrollToPageRect(2, {v, v, v, v}, 0, 0);
      // A rectangle of almost no size, so that a zoom computed by dividing the view by it would be
      // enormous.
      canvas->ScrollToPageRect(2, {0, 0, 1e-300, 1e-300}, 0, 1);
      canvas->ScrollToPageRect(1, {v, 0, 1, 1}, 1, 1);
      canvas->SetZoom(v);
      ui->Pump();
      EXPECT_EQ(RaisedBy([&] { scale->AddStep(v); }), kInvalidParam);
    }
    ui->PumpUntilPicture();
  });
  EXPECT_LT(seconds, TQ::Testing::CpuLimit(2.0));
  // The last value set was -1e308, so the zoom ends at the minimum and not at the 1 it started
  // from.
  EXPECT_EQ(canvas->GetZoom(), scale->GetMinZoom());
}

// Every face raises object-closed once the control has let its viewer go, and touches nothing of
// it (the sanitizers watch).
TEST_F(CanvasConfigTest, FacesRaiseObjectClosedAfterTheControlHasGone) {
  // The faces are collected while the control is alive, and the calls are made after it has gone.
  // The canvas and configuration stay held until TearDown, so the faces outlive what they refer
  // to.
  Open(kRectsFile);
  CRuntimePtr<ZoomScale> scale = canvas->GetZoomScale();
  CRuntimePtr<Viewer::ViewerConfigPDF> pdf = config->GetPDF();
  CRuntimePtr<Viewer::ViewerConfigXPS> xps = config->GetXPS();
  // The thumbnail strip is handed out only in this layout, so the mode is switched just long
  // enough to get its face.
  config->SetLayoutMode(2);
  CRuntimePtr<Viewer::ViewerThumbs> thumbs = canvas->GetThumbs();
  ASSERT_TRUE(thumbs) << "the thumbnail layout has its strip";
  config->SetLayoutMode(1);
  // Detaches the document and then destroys the host, as TearDown does, but with the faces still
  // held. The control pointer is cleared so that TearDown skips it.
  control->SetDocument(nullptr);
  document.Reset();
  control = nullptr;
  ui.reset();
  // Covers each kind of face collected above, with reading and writing calls. Navigate with null
  // raises invalid-parameter on a live viewer, so object-closed here shows that the closed state
  // is checked before the argument.
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"GetZoom", [&] { canvas->GetZoom(); }},
      {"SetScrollY", [&] { canvas->SetScrollY(10); }},
      {"GetPageRect", [&] { canvas->GetPageRect(0); }},
      {"Navigate", [&] { canvas->Navigate(nullptr); }},
      {"GetZoomScale", [&] { canvas->GetZoomScale(); }},
      {"GetStep", [&] { scale->GetStep(0); }},
      {"GetPageGap", [&] { config->GetPageGap(); }},
      {"SetBackgroundColor",
       [&] {
         config->SetBackgroundColor({255, 1, 2, 3});
       }},
      {"GetPDF", [&] { config->GetPDF(); }},
      {"GetFlags1", [&] { pdf->GetFlags1(); }},
      {"SetXPSValue", [&] { xps->SetXPSValue(1); }},
      {"GetMarkedCount", [&] { thumbs->GetMarkedCount(); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(RaisedBy(call), kClosed) << name;
  scale.Reset();
  pdf.Reset();
  xps.Reset();
  thumbs.Reset();
}

}  // namespace
}  // namespace TQ::UWP::Testing
