// The cropper, snapshot and lens tools on snapshot.pdf (page 2 at /Rotate 90 with a crop box away
// from the media box's origin): rectangles read back through the page's own boxes, and snapshot
// and lens images compared with pdftoppm's rendering of the same area.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/tools/tool_cropper.h"
#include "engine/viewer/tools/tool_lens.h"
#include "engine/viewer/tools/tool_snapshot.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/viewer/tools/tools_fixture.h"

namespace TQ::Viewer::Testing {
namespace {

using ::TQ::Testing::ErrorOf;

const std::string& SnapshotFile() {
  static const std::string file = std::string(TQ_VIEWER_FIXTURE_DIR) + "/snapshot.pdf";
  return file;
}

// The shown page's size in points: page 1 is 540 × 696 turned a quarter.
tq_point ShownSize(int32_t page) { return page == 1 ? tq_point(696, 540) : tq_point(612, 792); }

class CAreaView {
 public:
  CAreaView(const ToolView& setup, const std::string& bytes = ::TQ::Testing::ReadFileBytes(SnapshotFile()),
            bool draw = true)
      : setup(setup), host(2200, 2200) {
    EXPECT_FALSE(bytes.empty());
    doc = PDF::CDoc::CreateNew();
    doc->Open(::TQ::Testing::StreamOf(bytes).Get());
    viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
    host.viewer->AttachDocument(viewable.Get());
    IViewerCanvasEx* canvas = host.viewer->GetCanvas();
    canvas->SetRotation(setup.rotation);
    canvas->SetZoom(setup.zoom);
    host.viewer->ShowPage(setup.page, false);
    host.sink.onEvent = [this](IViewerEvent* e) {
      if (e->GetType() == viewer_event_tool)
        states.push_back(static_cast<IViewerEvent_ToolActivity*>(e)->GetToolState()->GetState());
    };
    if (draw) host.DrawAll();
  }
  ~CAreaView() {
    host.sink.onEvent = nullptr;
    host.viewer->AttachDocument(nullptr);
  }

  template <class T>
  T* Tool(uint32_t mode) {
    host.viewer->SetToolMode(mode);
    states.clear();
    return dynamic_cast<T*>(host.viewer->GetTool());
  }
  double Scale() const { return setup.zoom * 96.0 / 72.0; }
  // The view pixel at an offset from the shown page's top-left corner.
  tq_point View(double dx, double dy) {
    IViewerCanvasEx* canvas = host.viewer->GetCanvas();
    tq_rect r;
    EXPECT_TRUE(canvas->GetPageRect(setup.page, r));
    const tq_point o = canvas->GetViewOrigin();
    return {std::round(r.x + o.x + dx), std::round(r.y + o.y + dy)};
  }
  // A view point in page space from the page's laid-out rectangle and the view's turn, without
  // the engine's matrices.
  tq_point PageOf(const tq_point& view) {
    IViewerCanvasEx* canvas = host.viewer->GetCanvas();
    tq_rect r;
    canvas->GetPageRect(setup.page, r);
    const tq_point o = canvas->GetViewOrigin();
    const double dx = (view.x - r.x - o.x) / Scale(), dy = (view.y - r.y - o.y) / Scale();
    const tq_point size = ShownSize(setup.page);
    switch (setup.rotation) {
      case 90:
        return {dy, size.y - dx};
      case 180:
        return {size.x - dx, size.y - dy};
      case 270:
        return {size.x - dy, dx};
      default:
        return {dx, dy};
    }
  }
  void Drag(const tq_point& a, const tq_point& b, int steps = 4) {
    host.Press(int32_t(a.x), int32_t(a.y));
    for (int i = 1; i <= steps; ++i)
      host.Move(int32_t(std::lround(a.x + (b.x - a.x) * i / steps)),
                int32_t(std::lround(a.y + (b.y - a.y) * i / steps)));
    host.Release(int32_t(b.x), int32_t(b.y));
  }
  bool Saw(uint32_t state) const { return std::find(states.begin(), states.end(), state) != states.end(); }

  ToolView setup;
  CViewerHost host;
  ISmartPtr<PDF::CDoc> doc;
  ISmartPtr<IViewableDocument> viewable;
  std::vector<uint32_t> states;
};

tq_rect Corners(const tq_point& a, const tq_point& b) {
  tq_rect r;
  r.SetCorners(a, b);
  return r;
}

void ExpectRectNear(const tq_rect& got, const tq_rect& want, double tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.width, want.width, tolerance);
  EXPECT_NEAR(got.height, want.height, tolerance);
}

// R, G, B of an engine bitmap.
Image ImageOf(Graphics::IBitmapDataEx* bitmap) {
  Image image;
  if (!bitmap) return image;
  image.width = int(bitmap->GetWidth());
  image.height = int(bitmap->GetHeight());
  const uint32_t format = bitmap->GetFormat();
  const int step = format == Graphics::BitmapRGBA || format == Graphics::BitmapBGRA ? 4 : 3;
  const bool blueFirst = format == Graphics::BitmapBGR || format == Graphics::BitmapBGRA;
  image.rgb.resize(size_t(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = bitmap->GetRow(y);
    for (int x = 0; x < image.width && row; ++x) {
      uint8_t* out = &image.rgb[(size_t(y) * image.width + x) * 3];
      out[0] = row[x * step + (blueFirst ? 2 : 0)];
      out[1] = row[x * step + 1];
      out[2] = row[x * step + (blueFirst ? 0 : 2)];
    }
  }
  bitmap->GetRow(-1);
  return image;
}

// A quarter turn clockwise, as the view turns pages.
Image TurnedClockwise(const Image& in) {
  Image out;
  out.width = in.height;
  out.height = in.width;
  out.rgb.resize(in.rgb.size());
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      for (int c = 0; c < 3; ++c)
        out.rgb[(size_t(x) * out.width + (out.width - 1 - y)) * 3 + c] =
            in.rgb[(size_t(y) * in.width + x) * 3 + c];
  return out;
}

double Psnr(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = double(a.rgb[i]) - double(b.rgb[i]);
    sum += d * d;
  }
  const double mse = sum / double(a.rgb.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// pdftoppm's pixels of an area of the shown page (crop box, page turn) at `dpi`.
Image PeerArea(int32_t page, double dpi, int x, int y, int w, int h, const std::string& scratch) {
  const std::string n = std::to_string(page + 1);
  const auto run =
      ::TQ::Testing::RunProgram({"pdftoppm", "-r", std::to_string(dpi), "-cropbox", "-f", n, "-l", n, "-x",
                                 std::to_string(x), "-y", std::to_string(y), "-W", std::to_string(w), "-H",
                                 std::to_string(h), "-singlefile", SnapshotFile(), scratch},
                                false);
  EXPECT_EQ(run.status, 0) << run.output;
  return ReadPpm(scratch + ".ppm");
}

int Pixels(double units, double scale) { return int(std::lround(units * scale)); }

TEST(CropperTool, DraggedRectangleIsTheViewRectangleThroughTheInversePageMatrix) {
  // Offsets from the page's corner in view pixels, odd on purpose: no rounding hides a wrong axis.
  const tq_point from(41, 67), to(303, 259);
  for (const ToolView& setup :
       std::vector<ToolView>{{1, 0, 0}, {2, 0, 1}, {1, 90, 1}, {2, 90, 0}, {1, 270, 1}}) {
    SCOPED_TRACE(SetupName(setup));
    CAreaView view(setup);
    auto* tool = view.Tool<CToolCropper>(tool_mode_cropper);
    ASSERT_NE(tool, nullptr);
    const tq_point a = view.View(from.x, from.y), b = view.View(to.x, to.y);
    view.Drag(a, b);
    EXPECT_EQ(view.states,
              (std::vector<uint32_t>{tool_area_page_set, tool_area_pressed, tool_area_accepted}));
    EXPECT_EQ(tool->GetPage(), setup.page);
    ExpectRectNear(tool->GetCropRect(), Corners(view.PageOf(a), view.PageOf(b)), 0.01);
  }
}

TEST(CropperTool, PageSidesTapsAndClipping) {
  CAreaView view({1, 0, 0});
  auto* tool = view.Tool<CToolCropper>(tool_mode_cropper);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(ErrorOf([&] { tool->SetCropRect({0, 0, 10, 10}); }), ErrorOutOfRange) << "no page yet";

  // A create drag of under 5 pixels both ways is a tap: refused, and the tool starts over.
  const tq_point a = view.View(100, 100);
  view.Drag(a, {a.x + 4, a.y + 4});
  EXPECT_EQ(view.states.back(), uint32_t(tool_area_refused));
  EXPECT_EQ(tool->GetPage(), -1);
  EXPECT_TRUE(tool->GetCropRect().IsEmpty());
  // So is a drag along one axis, which leaves a rectangle without area.
  view.states.clear();
  view.Drag(a, {a.x + 200, a.y});
  EXPECT_EQ(view.states.back(), uint32_t(tool_area_refused));
  EXPECT_EQ(tool->GetPage(), -1);

  // Once the page is set the rectangle is the whole page.
  tool->SetPage(0);
  ExpectRectNear(tool->GetCropRect(), {0, 0, 612, 792}, 1e-9);
  tool->SetCropRect({-50, 100, 2000, 300});
  ExpectRectNear(tool->GetCropRect(), {0, 100, 612, 300}, 1e-9);

  // Dragging the left side inward shrinks the rectangle from that side only.
  view.host.DrawAll();
  const double s = view.Scale();
  const tq_point left = view.View(0, 250 * s);
  view.states.clear();
  view.Drag(left, {left.x + 40, left.y + 17});
  EXPECT_EQ(view.states.back(), uint32_t(tool_area_accepted));
  ExpectRectNear(tool->GetCropRect(), {40 / s, 100, 612 - 40 / s, 300}, 0.01);

  // A press outside the frame does nothing once the page is set.
  view.host.DrawAll();
  view.states.clear();
  const tq_point outside = view.View(300 * s, 700 * s);
  EXPECT_FALSE(tool->OnPointer(int32_t(outside.x), int32_t(outside.y), PointerPress));
  EXPECT_TRUE(view.states.empty());
}

TEST(SnapshotTool, CreateBitmapOfADraggedAreaMatchesPdftoppm) {
  ::TQ::Testing::CTempFolder folder("snapshot-test");
  struct Case {
    ToolView setup;
    // The area's corners from the page's corner, view pixels.
    tq_point from, to;
  };
  const Case cases[] = {
      {{1, 0, 0}, {64, 80}, {464, 480}},    // rectangles, lines, both gradients
      {{1, 0, 0}, {40, 424}, {800, 1040}},  // gradients, the image and the text
      {{1, 0, 1}, {0, 0}, {928, 720}},      // the turned page within its crop box
      {{1, 0, 0}, {0, 0}, {816, 1056}},     // the whole page
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(SetupName(c.setup) + " case " + std::to_string(n));
    CAreaView view(c.setup);
    auto* tool = view.Tool<CToolSnapshot>(tool_mode_snapshot);
    ASSERT_NE(tool, nullptr);
    view.Drag(view.View(c.from.x, c.from.y), view.View(c.to.x, c.to.y));
    EXPECT_EQ(view.states.back(), uint32_t(tool_area_taken));
    const tq_rect area = tool->GetCropRect();
    const double s = view.Scale();
    ExpectRectNear(area, {c.from.x / s, c.from.y / s, (c.to.x - c.from.x) / s, (c.to.y - c.from.y) / s},
                   0.01);
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = tool->CreateBitmap();
    ASSERT_TRUE(bitmap);
    const Image got = ImageOf(bitmap.Get());
    EXPECT_EQ(got.width, Pixels(area.width, s));
    EXPECT_EQ(got.height, Pixels(area.height, s));
    const Image peer = PeerArea(c.setup.page, 96, Pixels(area.x, s), Pixels(area.y, s), got.width, got.height,
                                folder.File("peer" + std::to_string(n++)));
    EXPECT_GE(Psnr(got, peer), 30.0);
  }
}

TEST(SnapshotTool, AQuarterTurnedViewGivesTheTurnedArea) {
  ::TQ::Testing::CTempFolder folder("snapshot-turn");
  CAreaView view({1, 90, 0});
  auto* tool = view.Tool<CToolSnapshot>(tool_mode_snapshot);
  ASSERT_NE(tool, nullptr);
  tool->SetPage(0);
  const tq_rect area{48, 330, 504, 201};
  tool->SetCropRect(area);
  const Image got = ImageOf(tool->CreateBitmap().Get());
  // The area is wider than high on the page, so it is higher than wide in the turned view.
  EXPECT_EQ(got.width, Pixels(area.height, 4.0 / 3));
  EXPECT_EQ(got.height, Pixels(area.width, 4.0 / 3));
  const Image peer = PeerArea(0, 96, 64, 440, 672, 268, folder.File("peer"));
  EXPECT_GE(Psnr(got, TurnedClockwise(peer)), 30.0);
}

TEST(SnapshotTool, TapsPagesSizesAndRefusals) {
  CAreaView view({2, 0, 0});
  auto* tool = view.Tool<CToolSnapshot>(tool_mode_snapshot);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(ErrorOf([&] { tool->GetCropRect(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { tool->CreateBitmap(); }), ErrorInvalidUse);

  // A tap leaves no area.
  const tq_point a = view.View(200, 200);
  view.Drag(a, {a.x + 3, a.y + 2}, 1);
  EXPECT_EQ(view.states.back(), uint32_t(tool_area_refused));
  EXPECT_TRUE(tool->GetCropRect().IsEmpty());
  EXPECT_EQ(ErrorOf([&] { tool->CreateBitmap(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { tool->RenderTo(nullptr); }), ErrorInvalidParam);

  // A pointer that leaves the view mid-drag ends the drag where it last was.
  view.host.Press(int32_t(a.x), int32_t(a.y));
  view.host.Move(int32_t(a.x + 120), int32_t(a.y + 90));
  view.host.viewer->OnPointer(int32_t(a.x + 500), int32_t(a.y + 500), PointerExit);
  EXPECT_EQ(view.states.back(), uint32_t(tool_area_taken));
  ExpectRectNear(tool->GetCropRect(),
                 {200 / view.Scale(), 200 / view.Scale(), 120 / view.Scale(), 90 / view.Scale()}, 0.01);

  // At zoom 2 on a 72-dpi page, 72 × 36 points are 192 × 96 pixels.
  tool->SetCropRect({100, 100, 72, 36});
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = tool->CreateBitmap();
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetWidth(), 192u);
  EXPECT_EQ(bitmap->GetHeight(), 96u);

  // A press on another page takes the tool there with no area.
  view.host.viewer->GetCanvas()->SetZoom(0.5);
  view.host.DrawAll();
  tq_rect second;
  ASSERT_TRUE(view.host.viewer->GetCanvas()->GetPageRect(1, second));
  const tq_point o = view.host.viewer->GetCanvas()->GetViewOrigin();
  view.host.Press(int32_t(second.x + o.x + 30), int32_t(second.y + o.y + 30));
  EXPECT_EQ(tool->GetPage(), 1);
  EXPECT_TRUE(tool->GetCropRect().IsEmpty());
  EXPECT_EQ(ErrorOf([&] { tool->SetPage(2); }), ErrorOutOfRange);
}

// A page of 75000 points is 100000 pixels at 96 dpi: refused before any pixel is allocated.
TEST(SnapshotTool, AHugeAreaIsRefusedQuickly) {
  const std::string content = "0 0 1 rg 0 0 75000 75000 re f";
  const std::string pdf =
      "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 75000 75000] /Contents 4 0 R >> "
      "endobj\n4 0 obj << /Length " +
      std::to_string(content.size()) + " >> stream\n" + content +
      "\nendstream endobj\ntrailer << /Root 1 0 R >>\n";
  CAreaView view({1, 0, 0}, pdf, false);
  auto* tool = view.Tool<CToolSnapshot>(tool_mode_snapshot);
  ASSERT_NE(tool, nullptr);
  tool->SetPage(0);
  tool->SetCropRect({0, 0, 75000, 75000});
  ASSERT_NEAR(tool->GetCropRect().width, 75000, 1e-6) << "the page keeps its size";
  EXPECT_LT(::TQ::Testing::CpuSeconds(
                [&] { EXPECT_EQ(ErrorOf([&] { tool->CreateBitmap(); }), ErrorInvalidParam); }),
            ::TQ::Testing::CpuLimit(2));
}

TEST(LensTool, LensImageIsTheAreaAtTheLensZoom) {
  ::TQ::Testing::CTempFolder folder("lens-test");
  struct Case {
    ToolView setup;
    double zoom;
    tq_point centre;
  };
  // Centres whose lens rectangles start on whole pixels at 96 × zoom dpi.
  const Case cases[] = {
      {{1, 0, 0}, 2, {277.5, 367.5}},
      {{1, 0, 0}, 1.5, {200, 300}},
      {{2, 0, 1}, 3, {325, 225}},
      {{1, 90, 0}, 2, {277.5, 367.5}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(SetupName(c.setup) + " lens zoom " + std::to_string(c.zoom));
    CAreaView view(c.setup);
    auto* tool = view.Tool<CToolLens>(tool_mode_lens);
    ASSERT_NE(tool, nullptr);
    tool->SetPage(c.setup.page);
    tool->SetZoom(c.zoom);
    tool->SetLensSize(200, 200);
    tool->SetCentre(c.centre);
    const tq_rect r = tool->GetRect();
    const double side = 200 * 0.75 / c.zoom;
    ExpectRectNear(r, {c.centre.x - side / 2, c.centre.y - side / 2, side, side}, 1e-9);
    const Image got = ImageOf(tool->CreateLensBitmap().Get());
    ASSERT_EQ(got.width, 200);
    ASSERT_EQ(got.height, 200);
    const double s = c.zoom * 96 / 72;
    const Image peer = PeerArea(c.setup.page, 96 * c.zoom, Pixels(r.x, s), Pixels(r.y, s), 200, 200,
                                folder.File("peer" + std::to_string(n++)));
    EXPECT_GE(Psnr(got, c.setup.rotation == 90 ? TurnedClockwise(peer) : peer), 30.0);
  }
}

TEST(LensTool, ZoomSizeAndPlacement) {
  CAreaView view({1, 0, 0});
  auto* tool = view.Tool<CToolLens>(tool_mode_lens);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(ErrorOf([&] { tool->SetCentre({10, 10}); }), ErrorInvalidUse) << "no page yet";
  tool->SetPage(0);
  // 200 pixels at zoom 2 on a 72-dpi page shown at 96 dpi: 75 points; at zoom 1, 150.
  EXPECT_NEAR(tool->GetRect().width, 75, 1e-9);
  EXPECT_EQ(ErrorOf([&] { tool->SetZoom(0.5); }), ErrorInvalidParam);
  tool->SetZoom(1);
  EXPECT_EQ(tool->GetZoom(), 1);
  EXPECT_NEAR(tool->GetRect().width, 150, 1e-9);
  // Near a corner the lens is pushed back onto the page.
  tool->SetCentre({5, 785});
  ExpectRectNear(tool->GetRect(), {0, 642, 150, 150}, 1e-9);
  EXPECT_TRUE(view.Saw(tool_lens_changed));
  // A lens wider than the page in pixels raises the zoom.
  tool->SetLensSize(1300, 200);
  EXPECT_GE(tool->GetZoom(), 1300.0 / 612 - 1e-9);
  for (const auto& size :
       std::vector<std::pair<uint32_t, uint32_t>>{{0, 10}, {10, 0}, {16385, 10}, {10, 100000}})
    EXPECT_EQ(ErrorOf([&] { tool->SetLensSize(size.first, size.second); }), ErrorInvalidParam)
        << size.first << " x " << size.second;
  EXPECT_EQ(ErrorOf([&] { tool->RenderLens(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { tool->SetPage(2); }), ErrorOutOfRange);
  EXPECT_LT(::TQ::Testing::CpuSeconds(
                [&] { EXPECT_EQ(ErrorOf([&] { tool->SetLensSize(100000, 100000); }), ErrorInvalidParam); }),
            ::TQ::Testing::CpuLimit(2));
  EXPECT_EQ(tool->GetLensWidth(), 1300u) << "a refused size changes nothing";
}

TEST(LensTool, DraggingTheFrameMovesTheLensAndItsCornerSetsTheZoom) {
  CAreaView view({1, 0, 0});
  auto* tool = view.Tool<CToolLens>(tool_mode_lens);
  ASSERT_NE(tool, nullptr);
  // A press on the page places the lens there.
  const double s = view.Scale();
  const tq_point at = view.View(300 * s, 300 * s);
  view.host.Press(int32_t(at.x), int32_t(at.y));
  view.host.Release(int32_t(at.x), int32_t(at.y));
  EXPECT_TRUE(view.Saw(tool_lens_changed));
  ExpectRectNear(tool->GetRect(), {300 - 37.5, 300 - 37.5, 75, 75}, 1e-6);

  // A drag inside the frame moves it by the drag.
  view.host.DrawAll();
  view.states.clear();
  view.Drag(at, {at.x + 80, at.y - 40});
  EXPECT_EQ(view.states.back(), uint32_t(tool_lens_moved));
  ExpectRectNear(tool->GetRect(), {300 - 37.5 + 80 / s, 300 - 37.5 - 40 / s, 75, 75}, 0.01);
  EXPECT_NEAR(tool->GetZoom(), 2, 1e-9);

  // Its bottom-right corner dragged to half the width doubles the zoom.
  view.host.DrawAll();
  view.states.clear();
  const tq_rect r = tool->GetRect();
  const tq_point corner = view.View(r.Right() * s, r.Bottom() * s);
  view.Drag(corner, {corner.x - 37.5 * s, corner.y - 37.5 * s});
  EXPECT_EQ(view.states.back(), uint32_t(tool_lens_changed));
  EXPECT_NEAR(tool->GetZoom(), 4, 0.1);
  EXPECT_NEAR(tool->GetRect().width, 37.5, 1);
}

}  // namespace
}  // namespace TQ::Viewer::Testing
