// The annotation tool on tools.pdf through the viewer: moves and resizes read back by qpdf under
// zoom, view turns, /Rotate and a crop box offset, the appearance a resize rebuilds drawn by
// pdftoppm and mutool, the undo step and the host's refusal, and the selection rules.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/viewer/page_cache.h"
#include "engine/viewer/pdf_live_layer.h"
#include "engine/viewer/tools/tool_annot.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/viewer/viewer_config.h"
#include "tests/viewer/tools/tools_fixture.h"

namespace TQ::Viewer {
namespace {

using namespace Testing;

// The Square of each page of the fixture.
struct SquareOf {
  // The number of the annotation's object in the file, used both to fetch it from the view and to
  // find it in qpdf's output.
  int object;
  // The lower left corner and the size in PDF points, y up: the first square spans 60 to 180
  // across and 600 to 690 up.
  double x, y, w, h;
};
// These numbers mirror the fixture and have to change with it. Any page but 0 gets the second
// square.
SquareOf Square(int32_t page) {
  return page == 0 ? SquareOf{tools_square, 60, 600, 120, 90} : SquareOf{tools_square2, 72, 99, 120, 90};
}

// Switches the view to the annotation tool and points it at the page the view shows. The returned
// pointer belongs to the viewer and goes stale when the mode changes.
CToolAnnot* AnnotTool(CToolsView& view) {
  view.host.viewer->SetToolMode(tool_mode_annot);
  auto* tool = dynamic_cast<CToolAnnot*>(view.host.viewer->GetTool());
  EXPECT_NE(tool, nullptr);
  tool->GetTracker()->SetFlags(3);
  tool->SetPage(view.setup.page);
  return tool;
}

// Turns a thrown CException into its code so that refusals can be compared as numbers; 0 means
// that the call returned normally. Exceptions of other types pass through and fail the test.
int32_t Code(const std::function<void()>& call) {
  try {
    call();
  } catch (const CException& e) {
    return int32_t(e.GetCode());
  }
  return 0;
}

TEST(AnnotTool, MovesAndResizesWriteThePDFNumbersOfTheIdentityUnderEveryTransform) {
  // A setup is zoom, view rotation and page, so the plain view runs first and the transformed ones
  // must give the same PDF numbers.
  std::vector<ToolView> setups = {{1, 0, 0}};
  for (const ToolView& s : TransformedSetups()) setups.push_back(s);
  for (const bool resize : {false, true}) {
    for (const ToolView& setup : setups) {
      SCOPED_TRACE(std::string(resize ? "resize, " : "move, ") + SetupName(setup));
      CToolsView view(setup);
      CToolAnnot* tool = AnnotTool(view);
      const SquareOf sq = Square(setup.page);
      tool->SelectAnnotation(view.Annot(sq.object).Get());
      view.host.DrawAll();
      // Selecting and drawing may report states of their own; clearing here leaves only those of
      // the drag.
      view.states.clear();
      // A move by (30, -18) from the middle; a resize drags the lower right corner as far.
      if (resize)
        view.Drag(sq.x + sq.w, sq.y, sq.x + sq.w + 30, sq.y - 18);
      else
        view.Drag(sq.x + sq.w / 2, sq.y + sq.h / 2, sq.x + sq.w / 2 + 30, sq.y + sq.h / 2 - 18);
      // One report as the change begins, 32 for a resize or 31 for a move, and one 3 when it is
      // done, however many pointer moves lie between.
      EXPECT_EQ(view.states, (std::vector<uint32_t>{resize ? 32u : 31u, 3u}));
      // Corners in the order of /Rect. On page 0 the resize gives 60, 582, 210, 690, with the
      // upper left corner fixed, and the move gives 90, 582, 210, 672.
      const std::vector<double> rect =
          resize ? std::vector<double>{sq.x, sq.y - 18, sq.x + sq.w + 30, sq.y + sq.h}
                 : std::vector<double>{sq.x + 30, sq.y - 18, sq.x + sq.w + 30, sq.y + sq.h - 18};
      const std::string saved = view.Save("edited.pdf");
      const std::string json = QpdfJson(saved);
      ExpectNear(QpdfNumbers(json, sq.object, "/Rect").values, rect, 0.01, "/Rect");
      // The insets in /RD grow with the rectangle. For a resize, 150 / 120 = 1.25 and 108 / 90 =
      // 1.2, so 3 becomes 3.75 across and 3.6 up; a move keeps them at 3.
      const double fx = resize ? (sq.w + 30) / sq.w : 1, fy = resize ? (sq.h + 18) / sq.h : 1;
      ExpectNear(QpdfNumbers(json, sq.object, "/RD").values, {3 * fx, 3 * fy, 3 * fx, 3 * fy}, 0.01, "/RD");
      // The drawn check starts other programs, so it runs only for the resize in the plain view.
      if (resize && setup.page == 0 && setup.zoom == 1 && setup.rotation == 0)
        ExpectAppearanceInsideRect(saved, rect, view.folder.File("peer"));
    }
  }
}

TEST(AnnotTool, AMoveIsOneUndoStepAndARefusedOneLeavesTheNumbers) {
  // The second rectangle is the first shifted by (30, -18), the same way as the drag from (120,
  // 645) to (150, 627).
  const std::vector<double> original{60, 600, 180, 690}, moved{90, 582, 210, 672};
  {
    CToolsView view({1, 0, 0});
    IUndoStackEx* stack = view.host.viewer->GetCanvas()->GetUndoStack();
    stack->SetLimit(50);
    CToolAnnot* tool = AnnotTool(view);
    tool->SelectAnnotation(view.Annot(tools_square).Get());
    view.host.DrawAll();
    view.Drag(120, 645, 150, 627);
    // The whole drag is a single step, so one undo brings back the starting rectangle and not a
    // position on the way.
    EXPECT_EQ(stack->GetUndoCount(), 1u);
    ExpectNear(view.Saved(tools_square, "/Rect").values, moved, 0.01, "done");
    ASSERT_TRUE(stack->Undo());
    ExpectNear(view.Saved(tools_square, "/Rect").values, original, 0.01, "undone");
    ASSERT_TRUE(stack->Redo());
    ExpectNear(view.Saved(tools_square, "/Rect").values, moved, 0.01, "redone");
  }
  // Refusing the move before it is made, or the applied move after it, leaves the file's numbers;
  // without undo a refused applied move stays, as it always did.
  struct Case {
    // The state whose report the host refuses, and the number of steps the undo stack may keep.
    // State 31 comes before the change, so there is nothing to take back. State 3 comes after it
    // and needs the undo step, which a limit of 0 does not keep.
    uint32_t refuse, limit;
    std::vector<double> rect;
  } cases[] = {{31, 50, original}, {3, 50, original}, {3, 0, moved}};
  for (const Case& c : cases) {
    SCOPED_TRACE("refuse " + std::to_string(c.refuse) + " limit " + std::to_string(c.limit));
    CToolsView view({2, 90, 0});
    view.host.viewer->GetCanvas()->GetUndoStack()->SetLimit(c.limit);
    CToolAnnot* tool = AnnotTool(view);
    tool->SelectAnnotation(view.Annot(tools_square).Get());
    view.host.DrawAll();
    // Set only after the selection is made, so the refusal meets the drag and not the setup.
    view.refuse = c.refuse;
    view.Drag(120, 645, 150, 627);
    ExpectNear(view.Saved(tools_square, "/Rect").values, c.rect, 0.01, "/Rect");
    EXPECT_EQ(tool->GetState(), 4u) << "a refused report finishes the tool";
  }
}

TEST(AnnotTool, ClicksAndBandsChangeTheSelectionAsTheHostAllows) {
  CToolsView view({1, 0, 0});
  CToolAnnot* tool = AnnotTool(view);
  view.host.DrawAll();
  // Lists the names in the tool's own order, so the steps below also fix the order of the selected
  // annotations.
  const auto selected = [&] {
    std::vector<std::u16string> names;
    for (uint32_t i = 0; i < tool->GetSelectedCount(); ++i)
      names.push_back(std::u16string(tool->GetSelected(i)->GetName()->GetView()));
    return names;
  };
  // Equal start and end points mean a click, others a drag. The steps share one tool and each
  // starts from the selection the step before it left, so they cannot be reordered or run alone.
  struct Step {
    const char* what;
    bool multi;
    double x0, y0, x1, y1;
    uint32_t modifiers;
    std::optional<uint32_t> refuse;
    std::vector<uint32_t> states;
    std::vector<std::u16string> selected;
  } steps[] = {
      {"click the square", false, 99, 651, 99, 651, 0, {}, {2}, {u"a501"}},
      {"a move of one unit is a click", false, 99, 651, 99.75, 651.75, 0, {}, {}, {u"a501"}},
      {"click the circle replaces it", false, 285, 645, 285, 645, 0, {}, {30}, {u"a503"}},
      {"click empty space", false, 300, 570, 300, 570, 0, {}, {4}, {}},
      {"multi: click the square", true, 99, 651, 99, 651, 0, {}, {2}, {u"a501"}},
      {"ctrl adds the circle", true, 285, 645, 285, 645, PointerControl, {}, {30}, {u"a501", u"a503"}},
      {"ctrl on a selected one refused",
       true,
       99,
       651,
       99,
       651,
       PointerControl,
       30,
       {30},
       {u"a501", u"a503"}},
      {"ctrl on a selected one removes it", true, 99, 651, 99, 651, PointerControl, {}, {30}, {u"a503"}},
      {"a band over nothing", true, 540, 780, 600, 720, 0, {}, {4}, {}},
      {"a band over the square and the circle", true, 30, 750, 351, 570, 0, {}, {2}, {u"a503", u"a501"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Called only when the mode differs, so that steps of the same mode follow each other without
    // a setter call in between.
    if (tool->GetMultiSelect() != s.multi) tool->SetMultiSelect(s.multi);
    view.host.DrawAll();
    view.states.clear();
    view.refuse = s.refuse;
    if (s.x0 == s.x1 && s.y0 == s.y1) {
      view.Press(s.x0, s.y0, s.modifiers);
      view.Release(s.x1, s.y1, s.modifiers);
    } else {
      view.Drag(s.x0, s.y0, s.x1, s.y1, 3, s.modifiers);
    }
    // State 4 is left out unless it is all the step expects: reports of 4 and 30 compare as just
    // 30, while a click on empty space still has to show its 4.
    std::vector<uint32_t> reported;
    for (uint32_t st : view.states)
      if (st != 4 || s.states == std::vector<uint32_t>{4}) reported.push_back(st);
    EXPECT_EQ(reported, s.states);
    EXPECT_EQ(selected(), s.selected);
    // Whatever the click did, no change is left half built.
    EXPECT_EQ(Code([&] { tool->SetKindMask(kToolAnnotKinds); }), 0);
  }
}

TEST(AnnotTool, PopupsAreNeverSelectableAndForeignAnnotationsAreRefused) {
  CToolsView view({1, 0, 0});
  CToolAnnot* tool = AnnotTool(view);
  tool->SetKindMask(0xFFFFFFFF);
  // Asking for every bit gives just the kinds the tool supports, so the mask cannot be used to let
  // popups in.
  EXPECT_EQ(tool->GetKindMask(), kToolAnnotKinds);
  auto* text = dynamic_cast<PDF::IMarkupOperations*>(view.Annot(tools_text).Get());
  ASSERT_NE(text, nullptr);
  ISmartPtr<PDF::IPopup> popup = text->GetPopup();
  auto* popupAnnot = dynamic_cast<PDF::IAnnot*>(popup.Get());
  ASSERT_NE(popupAnnot, nullptr);
  // Only the refusal matters here, not its code.
  EXPECT_NE(Code([&] { tool->SelectAnnotation(popupAnnot); }), 0);
  EXPECT_EQ(tool->GetSelectedCount(), 0u);
  // A second view has a document of its own, so its annotation is foreign to the first tool.
  CToolsView other({1, 0, 1});
  EXPECT_EQ(Code([&] { tool->SelectAnnotation(other.Annot(tools_square2).Get()); }),
            int32_t(ErrorInvalidUse));
  // Index 0 is already out of range because both attempts above left the selection empty.
  EXPECT_EQ(Code([&] { tool->GetSelected(0); }), int32_t(ErrorOutOfRange));
  // While suspended, the tool refuses even an annotation of its own page.
  tool->SetSuspended(true);
  EXPECT_EQ(Code([&] { tool->SelectAnnotation(view.Annot(tools_square).Get()); }), int32_t(ErrorInvalidUse));
}

TEST(AnnotTool, NoZoomAndNoRotateAnnotationsAreTrackedAsShownAboutTheirTopLeftCorner) {
  // The square is 120 by 90 with its top left corner at (60, 690).
  struct Case {
    double zoom;
    int32_t rotation;
    // At zoom 2 a NoZoom square covers half its size in page units, 60 by 45, and hangs from the
    // fixed top: 690 - 45 = 645. At zoom 0.5 it keeps its plain rectangle. Turned by 90 about (60,
    // 690), the NoRotate square swaps its sides and stands on that corner, reaching from 690 up to
    // 810.
    uint32_t flag;
    tq_rect rect;
  } cases[] = {{2, 0, PDF::AnnotFlagNoZoom, {60, 645, 60, 45}},
               {0.5, 0, PDF::AnnotFlagNoZoom, {60, 600, 120, 90}},
               {1, 90, PDF::AnnotFlagNoRotate, {60, 690, 90, 120}},
               {1, 0, PDF::AnnotFlagNoRotate, {60, 600, 120, 90}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.zoom) + " " + std::to_string(c.rotation));
    CToolsView view({c.zoom, c.rotation, 0});
    CToolAnnot* tool = AnnotTool(view);
    ISmartPtr<PDF::IAnnot> square = view.Annot(tools_square);
    // The flag is added to those already set, so the rest of the annotation's behaviour stays as
    // in the fixture.
    square->SetFlags(square->GetFlags() | c.flag);
    const tq_rect r = tool->GetAnnotRect(square.Get());
    EXPECT_NEAR(r.x, c.rect.x, 1e-9);
    EXPECT_NEAR(r.y, c.rect.y, 1e-9);
    EXPECT_NEAR(r.width, c.rect.width, 1e-9);
    EXPECT_NEAR(r.height, c.rect.height, 1e-9);
  }
}

TEST(AnnotTool, MovingAStampRedrawsThePageAndASquareOnlyTheLiveLayer) {
  struct Case {
    int object;
    double x, y;
    // Whether the cached page is still there after the move. The stamp's move drops it, while the
    // square's leaves it in place.
    bool cached;
  } cases[] = {{tools_stamp, 480, 90, false}, {tools_square, 120, 645, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    CToolsView view({1, 0, 0});
    // The cache size is set and announced before the first draw, so that this draw can fill the
    // cache.
    view.host.viewer->GetConfig()->SetCacheSize(256);
    view.host.viewer->GetConfig()->NotifyChanged();
    CToolAnnot* tool = AnnotTool(view);
    tool->SelectAnnotation(view.Annot(c.object).Get());
    view.host.DrawAll();
    IPageCache* cache = view.host.viewer->GetCanvas()->GetPageCache();
    ASSERT_NE(cache, nullptr);
    double zoom = 0;
    int32_t rotation = 0;
    // The page must be cached before the drag; otherwise the stamp's case would pass without
    // anything having been dropped.
    ASSERT_NE(cache->Find(0, zoom, rotation), nullptr) << "the page is drawn from the cache";
    view.Drag(c.x, c.y, c.x - 30, c.y + 30);
    EXPECT_EQ(cache->Find(0, zoom, rotation) != nullptr, c.cached);
  }
}

TEST(AnnotTool, DamagedRectanglesAndAToolSwitchInsideAReportEndNothingBadly) {
  CToolsView view({1, 0, 0});
  CToolAnnot* tool = AnnotTool(view);
  ISmartPtr<PDF::IAnnot> square = view.Annot(tools_square);
  ISmartPtr<PDF::IAnnot> circle = view.Annot(tools_circle);
  // Rectangles no setter would write: NaN, and numbers near the float range's end.
  const auto rect = [](PDF::IAnnot* annot, double a, double b) {
    // Writes straight into the annotation's dictionary, past the setters, as a damaged file would.
    PDF::IDictionary* dict = AnnotDictionary(annot);
    PDF::IObjectFactory* factory = dict->GetObjectFactory();
    PDF::IArray* array = factory->CreateArray(false);
    // The order a, a, b, b makes (a, a) the lower left corner and (b, b) the upper right one.
    for (const double v : {a, a, b, b}) array->Add(factory->CreateNumeric(v, true, false));
    dict->Set("Rect", array);
  };
  rect(square.Get(), std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
  // Each number still fits a float, whose limit is about 3.4e38, but products of such sizes do
  // not. The NaN above fails every ordered comparison.
  rect(circle.Get(), -1e38, 1e38);
  // Both have to stay selected together, so that the drags below work on the two bad rectangles at
  // once.
  tool->SetMultiSelect(true);
  tool->SelectAnnotation(square.Get());
  tool->SelectAnnotation(circle.Get());
  view.host.DrawAll();
  // First a drag from a point on the original square, then a band across both shapes. No values
  // are compared: getting through the drags and the redraw is the result.
  view.Drag(99, 651, 129, 630);
  view.Drag(30, 750, 351, 570);
  view.host.DrawAll();
  // The host switches tools while the tool reports a move: the tool lets go of everything.
  CToolsView other({1, 0, 0});
  CToolAnnot* second = AnnotTool(other);
  second->SelectAnnotation(other.Annot(tools_line).Get());
  other.host.DrawAll();
  // The switch happens inside the report that announces the move, so the remaining events of the
  // drag find no tool, and the pointer held in second must not be used again.
  other.onState = [&](uint32_t state) {
    if (state == tool_annot_moving) other.host.viewer->SetToolMode(tool_mode_none);
  };
  // Starts at the middle of the line: (372 + 528) / 2 = 450 and (612 + 678) / 2 = 645.
  other.Drag(450, 645, 480, 627);
  EXPECT_EQ(other.host.viewer->GetTool(), nullptr);
  // The endpoints are the old ones, so a move that was announced but cut short writes nothing.
  ExpectNear(other.Saved(tools_line, "/L").values, {372, 612, 528, 678}, 0.01, "the line stays");
}

}  // namespace
}  // namespace TQ::Viewer
