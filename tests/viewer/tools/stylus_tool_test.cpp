// The stylus tool on tools.pdf through the viewer: pen pressure and the stroke widths it gives,
// ink kept inside the image's bounds, presses outside them, the undo steps of strokes and of
// erasing and the host's refusals, and the tool's small rules (eraser size, one-point strokes,
// the page set once).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/graphics/ink/ink_image.h"
#include "engine/viewer/tools/tool_stylus.h"
#include "engine/viewer/undo/undo_stack.h"
#include "tests/common/engine_error.h"
#include "tests/viewer/tools/tools_fixture.h"

namespace TQ::Viewer {
namespace {

using namespace Testing;

// An inch holds 2540 ink units (hundredths of a millimetre) and 72 PDF points, so one point is
// about 35.28 units and x = 300 on the page becomes about 10583.3.
constexpr double kInkPerPoint = 2540.0 / 72.0;

// The states are cleared after the mode switch, so a test's expected list starts with its own
// input. The null check is an EXPECT because gtest's ASSERT cannot be used in a function that
// returns a value.
CToolStylus* Stylus(CToolsView& view) {
  view.host.viewer->SetToolMode(tool_mode_stylus);
  auto* tool = dynamic_cast<CToolStylus*>(view.host.viewer->GetTool());
  EXPECT_NE(tool, nullptr);
  view.states.clear();
  return tool;
}

// A pen word at a PDF point of page 0 with a pressure in thousandths.
void Pen(CToolsView& view, uint32_t action, double x, double y, uint32_t pressure) {
  // The pressure shares the action word with the action and device bits, so it has to stay small
  // enough not to reach them; the tests go up to 1000, which is full pressure.
  const auto p = view.At(x, y, false);
  view.host.viewer->OnPointer(p.first, p.second, action | PointerDevicePen | pressure);
}

// Copies the points out of the stroke, so a list taken before an undo or an erase can still be
// compared afterwards.
std::vector<tq_point> StrokePoints(Graphics::IInkImageEx* ink, uint32_t index) {
  Graphics::IInkLineSegmentEx* stroke = ink->GetStroke(index);
  std::vector<tq_point> points(stroke->GetPointCount());
  for (uint32_t i = 0; i < points.size(); ++i) stroke->GetPoint(i, points[i]);
  return points;
}

TEST(StylusTool, StrokeWidthsFollowTheAveragePressureOfTheLastTenSamples) {
  struct Case {
    const char* name;
    // The expected width is this value times the average pressure: samples of 200, 400 and 600
    // average 0.4, and 0.4 of 100 gives 40. A result below 1 is raised to 1, as with 10 * 0.02 =
    // 0.2.
    uint32_t baseWidth;
    std::vector<uint32_t> pressures;  // the press, then one per move
    double width;
  } cases[] = {
      {"three samples average", 100, {200, 400, 600}, 40},
      // Ten samples at full pressure, then the eleventh at 0.1 takes a tenth of the sum off
      // first: (10 - 1 + 0.1) / 10.
      {"the eleventh sample", 100, {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 100}, 91},
      {"base width 0 leaves the width", 0, {500, 500}, 8},
      {"a light touch draws the thinnest line", 10, {20, 20}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CToolsView view({1, 0, 0});
    CToolStylus* tool = Stylus(view);
    tool->SetBaseWidth(c.baseWidth);
    Pen(view, PointerPress, 201, 402, c.pressures[0]);
    for (size_t i = 1; i < c.pressures.size(); ++i) Pen(view, PointerMove, 200 + 6 * i, 400, c.pressures[i]);
    ISmartPtr<Graphics::IInkImageEx> ink = tool->GetInkImage();
    ASSERT_TRUE(ink);
    ASSERT_EQ(ink->GetStrokeCount(), 1u);
    // The width is read while the stroke is still open, before the release below sends a pressure
    // of 0.
    EXPECT_NEAR(ink->GetStroke(0)->GetWidth(), c.width, 1e-9);
    Pen(view, PointerRelease, 200 + 6 * c.pressures.size(), 400, 0);
    // 60 is reported when a stroke starts and 61 when it is finished and kept; a click, whose
    // stroke is dropped, reports 60 without 61.
    EXPECT_EQ(view.states, (std::vector<uint32_t>{2, 60, 61}));
  }
  // Mouse and touch input carry no pressure.
  for (uint32_t device : {0u, uint32_t(PointerDeviceTouch)}) {
    CToolsView view({1, 0, 0});
    CToolStylus* tool = Stylus(view);
    tool->SetBaseWidth(100);
    // The 900 sits in the same bits a pen would use. Were it counted, the average would be 0.9 and
    // the width 90 instead of the unchanged 8.
    view.Press(300, 300, device | 900);
    view.MoveTo(330, 300, device | 900);
    EXPECT_DOUBLE_EQ(tool->GetAveragePressure(), 0);
    EXPECT_DOUBLE_EQ(tool->GetInkImage()->GetStroke(0)->GetWidth(), 8) << "device " << device;
    view.Release(330, 300, device);
  }
}

TEST(StylusTool, PointsAreInkUnitsOfThePageAndTheBoundsHoldEveryOne) {
  for (const ToolView& setup : std::vector<ToolView>{{1, 0, 0}, {2, 90, 0}}) {
    SCOPED_TRACE(SetupName(setup));
    CToolsView view(setup, 3000, 3000);
    CToolStylus* tool = Stylus(view);
    view.Press(300, 300);
    view.MoveTo(360, 330);
    // Beyond the page's right edge and above its top, still in the view.
    view.MoveTo(700, 900, 0, false);
    // The release goes to the raw view corner, not to a page position. The count of three below,
    // one press and two moves, shows that a release adds no point.
    view.host.viewer->OnPointer(0, 0, PointerRelease);
    ISmartPtr<Graphics::IInkImageEx> ink = tool->GetInkImage();
    ASSERT_EQ(ink->GetStrokeCount(), 1u);
    const std::vector<tq_point> points = StrokePoints(ink.Get(), 0);
    ASSERT_EQ(points.size(), 3u);
    // Page space is y down from the page's top.
    EXPECT_NEAR(points[0].x, 300 * kInkPerPoint, 1e-6);
    EXPECT_NEAR(points[0].y, (792 - 300) * kInkPerPoint, 1e-6);
    EXPECT_NEAR(points[1].x, 360 * kInkPerPoint, 1e-6);
    EXPECT_NEAR(points[1].y, (792 - 330) * kInkPerPoint, 1e-6);
    tq_rect bounds;
    ink->GetBounds(bounds);
    // The bounds span the whole 612 by 792 point page from the start, not just the area the ink
    // covers.
    EXPECT_NEAR(bounds.width, 612 * kInkPerPoint, 1e-6);
    EXPECT_NEAR(bounds.height, 792 * kInkPerPoint, 1e-6);
    for (const tq_point& p : points) {
      EXPECT_GE(p.x, bounds.x);
      EXPECT_GE(p.y, bounds.y);
      EXPECT_LE(p.x, bounds.x + bounds.width);
      EXPECT_LE(p.y, bounds.y + bounds.height);
    }
    EXPECT_NEAR(points[2].x, 612 * kInkPerPoint, 1e-6) << "held at the right edge";
    EXPECT_NEAR(points[2].y, 0, 1e-6) << "held at the top";
    // The tool gives its bounds in points, while the image gives the same area in ink units.
    const tq_rect page = tool->GetInkBounds();
    EXPECT_NEAR(page.width, 612, 1e-9);
    EXPECT_NEAR(page.height, 792, 1e-9);
  }
}

TEST(StylusTool, TheOverlayDrawsTheInkWhereThePenWent) {
  for (const ToolView& setup : std::vector<ToolView>{{1, 0, 0}, {2, 90, 0}}) {
    SCOPED_TRACE(SetupName(setup));
    CToolsView view(setup, 2400, 2400);
    CToolStylus* tool = Stylus(view);
    // 300 ink units at full pressure: about 8.5 points wide.
    tool->SetBaseWidth(300);
    Pen(view, PointerPress, 300, 402, 1000);
    for (int i = 1; i <= 4; ++i) Pen(view, PointerMove, 300 + 24 * i, 402, 1000);
    Pen(view, PointerRelease, 396, 402, 1000);
    view.host.DrawAll();
    // The first position is that of the third sample, 300 + 24 * 2. The second is 38 points above
    // it, well past the stroke's half width of about 4.3.
    const auto on = view.At(348, 402, false), off = view.At(348, 440, false);
    const Pixel ink = view.host.At(uint32_t(on.first), uint32_t(on.second));
    const Pixel clear = view.host.At(uint32_t(off.first), uint32_t(off.second));
    EXPECT_LT(int(ink.r) + ink.g + ink.b, 200) << "the stroke is drawn (black by default)";
    EXPECT_GT(int(clear.r) + clear.g + clear.b, 600) << "and only there";
  }
}

TEST(StylusTool, PressesOutsideTheInkBoundsStartNoStroke) {
  CToolsView view({1, 0, 0});
  CToolStylus* tool = Stylus(view);
  // Reading or setting the bounds needs a page first. The failed SetPage(5) must leave the page
  // unset, or the SetPage(0) after it would be ignored.
  EXPECT_EQ(::TQ::Testing::ErrorOf([&] { tool->GetInkBounds(); }), ErrorInvalidUse);
  EXPECT_EQ(::TQ::Testing::ErrorOf([&] { tool->SetInkBounds({0, 0, 10, 10}); }), ErrorInvalidUse);
  EXPECT_EQ(::TQ::Testing::ErrorOf([&] { tool->SetPage(5); }), ErrorInvalidParam);
  tool->SetPage(0);
  ISmartPtr<Graphics::IInkImageEx> first = tool->GetInkImage();
  tool->SetPage(1);
  EXPECT_EQ(tool->GetPage(), 0) << "a second page changes nothing";
  EXPECT_EQ(tool->GetInkImage().Get(), first.Get());
  // Page space: x 100 … 400, y 100 … 300 from the top, that is PDF y 492 … 692.
  tool->SetInkBounds({100, 100, 300, 200});
  view.states.clear();
  // Only x is outside here: 51 is left of 100, while y = 600 is 192 from the top and within 100 to
  // 300. The report is 4 while the image is empty and 3 once it has a stroke.
  view.Press(51, 600);
  view.Release(51, 600);
  EXPECT_EQ(view.states, (std::vector<uint32_t>{4})) << "an empty image";
  view.Drag(150, 600, 201, 621);
  ASSERT_EQ(first->GetStrokeCount(), 1u);
  view.states.clear();
  view.Press(51, 600);
  EXPECT_EQ(view.states, (std::vector<uint32_t>{3})) << "the image holds ink";
  EXPECT_FALSE(tool->IsDragging());
  // A click makes a one-point stroke, which goes without a report.
  view.states.clear();
  view.Press(150, 600);
  view.Release(150, 600);
  EXPECT_EQ(view.states, (std::vector<uint32_t>{60}));
  EXPECT_EQ(first->GetStrokeCount(), 1u);
  // Reset drops both the image and the page, so the eraser sizes below are set on a tool without a
  // page.
  tool->Reset();
  EXPECT_FALSE(tool->GetInkImage());
  EXPECT_EQ(tool->GetPage(), -1);

  // Sizes are held between 10 and 1000, and NaN, which no ordinary comparison would catch, becomes
  // the lower limit.
  struct Size {
    double in, stored;
  } sizes[] = {{5, 10}, {5000, 1000}, {42.5, 42.5}, {std::nan(""), 10}};
  for (const Size& s : sizes) {
    tool->SetEraserSize(s.in);
    EXPECT_DOUBLE_EQ(tool->GetEraserSize(), s.stored) << s.in;
  }
}

TEST(StylusTool, StrokesAndErasingAreUndoStepsAndRefusedReportsTakeThemBack) {
  CToolsView view({1, 0, 0});
  IUndoStackEx* stack = view.host.viewer->GetCanvas()->GetUndoStack();
  stack->SetLimit(50);
  CToolStylus* tool = Stylus(view);
  // Four moves after the press give a stroke of five points, the count that later tells a whole
  // stroke from a cut one.
  view.Drag(201, 402, 300, 402, 4);
  view.Drag(201, 300, 300, 300, 4);
  ISmartPtr<Graphics::IInkImageEx> ink = tool->GetInkImage();
  ASSERT_EQ(ink->GetStrokeCount(), 2u);
  EXPECT_EQ(stack->GetUndoCount(), 2u);
  const std::vector<tq_point> second = StrokePoints(ink.Get(), 1);
  ASSERT_TRUE(stack->Undo());
  EXPECT_EQ(ink->GetStrokeCount(), 1u);
  ASSERT_TRUE(stack->Redo());
  ASSERT_EQ(ink->GetStrokeCount(), 2u);
  const std::vector<tq_point> redone = StrokePoints(ink.Get(), 1);
  ASSERT_EQ(redone.size(), second.size());
  // Exact equality is meant: redo has to bring back the stored points, not recompute them with
  // rounding.
  for (size_t i = 0; i < redone.size(); ++i) EXPECT_EQ(redone[i], second[i]);

  // Erasing across the middle of the first stroke cuts it; the drag is one step.
  tool->SetEraser(true);
  // The path runs down x = 249 from 420 to 381, crossing the first stroke at y = 402 and staying
  // 81 points clear of the second at y = 300.
  view.Drag(249, 420, 249, 381, 4);
  EXPECT_NE(StrokePoints(ink.Get(), 0).size(), 5u) << "the stroke was cut";
  EXPECT_EQ(stack->GetUndoCount(), 3u);
  ASSERT_TRUE(stack->Undo());
  ASSERT_EQ(ink->GetStrokeCount(), 2u);
  EXPECT_EQ(StrokePoints(ink.Get(), 0).size(), 5u) << "the cut stroke is whole again";
  EXPECT_EQ(StrokePoints(ink.Get(), 1).size(), second.size());
  tool->SetEraser(false);

  // Refused reports, with and without undo.
  struct Case {
    // The first number is the state the host refuses: 60 or 61 leaves no stroke, and 80, sent for
    // erasing, leaves the earlier stroke whole. With limit 0 no undo step is kept, yet the result
    // for the ink must be the same.
    uint32_t refuse, limit;
    uint32_t strokes, undoCount;
  } cases[] = {{61, 50, 0, 0}, {61, 0, 0, 0}, {60, 50, 0, 0}, {80, 50, 1, 1}, {80, 0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("refuse " + std::to_string(c.refuse) + " limit " + std::to_string(c.limit));
    CToolsView other({1, 0, 0});
    other.host.viewer->GetCanvas()->GetUndoStack()->SetLimit(c.limit);
    CToolStylus* stylus = Stylus(other);
    if (c.refuse == 80) {
      other.Drag(201, 402, 300, 402, 4);
      stylus->SetEraser(true);
    }
    // Set only now, so that the stroke drawn above for the erasing cases is accepted. The next
    // drag then draws or erases, depending on the eraser switch.
    other.refuse = c.refuse;
    other.Drag(249, 420, 249, 381, 4);
    ISmartPtr<Graphics::IInkImageEx> image = stylus->GetInkImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetStrokeCount(), c.strokes);
    if (c.refuse == 80) EXPECT_EQ(StrokePoints(image.Get(), 0).size(), 5u) << "the erased part is back";
    EXPECT_EQ(other.host.viewer->GetCanvas()->GetUndoStack()->GetUndoCount(), c.undoCount);
  }
}

}  // namespace
}  // namespace TQ::Viewer
