// The tool classes on the viewer control: switching the control's ToolMode hands the application
// the class of the mode through the tool-activity event, every member forwards to the engine tool
// (ink drawn with the mouse and saved is read back by qpdf, the snapshot's pixels agree with
// pdftoppm and mutool), SetPage answers as each tool does, and a tool object kept after the viewer
// replaced the tool or the control went raises object-closed.

#include "engine/winrt/viewer/viewer_tools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/viewer.h"
#include "engine/winrt/app/color_values.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/viewer/tracker_style.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer/viewer_event_args.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "platform/rt/rt_object.h"
#include "platform/xaml/input_injector.h"
#include "tests/common/cpu_time.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/support/ui_host.h"
#include "tq/uwp/pdf/ink.h"
#include "tq/uwp/viewer/tool_annot.h"
#include "tq/uwp/viewer/tool_cropper.h"
#include "tq/uwp/viewer/tool_eraser.h"
#include "tq/uwp/viewer/tool_free_text.h"
#include "tq/uwp/viewer/tool_ink.h"
#include "tq/uwp/viewer/tool_lens.h"
#include "tq/uwp/viewer/tool_page_content.h"
#include "tq/uwp/viewer/tool_rect_mark.h"
#include "tq/uwp/viewer/tool_shape.h"
#include "tq/uwp/viewer/tool_snapshot.h"
#include "tq/uwp/viewer/tool_state.h"
#include "tq/uwp/viewer/tool_stylus.h"
#include "tq/uwp/viewer/tool_text_box.h"
#include "tq/uwp/viewer/tool_text_select.h"
#include "tq/uwp/viewer/tool_tracker.h"

namespace TQ::UWP::Viewer {
namespace {

using Platform::CRuntimePtr;
using Platform::HResult;

// The engine codes that the tests expect, each in the low bits of 0x80070000. The literals are
// unsigned and need the cast to compare as HResult.
constexpr HResult kOutOfRange = static_cast<HResult>(0x80074003u);
constexpr HResult kInvalidParam = static_cast<HResult>(0x80074007u);
constexpr HResult kInvalidUse = static_cast<HResult>(0x80074008u);

// Gives 0 for a call that returns normally. Only CRuntimeException is caught, so any other
// exception ends the test as a failure.
HResult ResultOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Platform::CRuntimeException& e) {
    return e.GetResult();
  }
  return 0;
}

std::string ViewerFixture(const char* name) { return std::string(TQ_VIEWER_FIXTURE_DIR) + "/" + name; }

// Gives an empty string for a null object, a failed query or a null name, so a comparison with the
// expected name fails without a crash. Narrowing each unit to a char is enough for the ASCII class
// names compared here.
std::string ClassOf(Platform::IRuntimeObject* object) {
  const char16_t* name = nullptr;
  if (!object || object->GetRuntimeClassName(&name) != Platform::kOk || !name) return "";
  std::string out;
  for (; *name; ++name) out += static_cast<char>(*name);
  return out;
}

// A cross-cast between two interfaces of one object. It gives null for a null tool, which ClassOf
// accepts.
Platform::IRuntimeObject* AsObject(IToolState* tool) { return dynamic_cast<Platform::IRuntimeObject*>(tool); }

// Open builds the host, control and document and starts collecting the tools that arrive with
// tool-activity events. Switch changes the mode and picks the tool from that collection. TearDown
// lets go of everything and checks that no runtime object is left, so a test must not keep
// references outside its own body.
class ToolClassesTest : public ::testing::Test {
 protected:
  // The file in a control of 900 x 1150 DIPs at 96 dpi (a whole 612 x 792 page at zoom 1).
  void Open(const std::string& file) {
    ui = std::make_unique<Testing::CUiHost>();
    control = ui->Activate();
    document = Testing::OpenViewable(file);
    control->SetDocument(document.Get());
    ui->Layout(900, 1150);
    ASSERT_TRUE(ui->PumpUntilPicture());
    ui->Pump();
    // Set only after the first picture, so tool events raised while the document loads are not
    // collected.
    ui->onArgs = [this](IViewerEvent* args) {
      // All viewer events come through this callback, and the cast keeps just the tool-activity
      // ones.
      auto* event = dynamic_cast<ViewerEvent_ToolActivity*>(args);
      if (!event) return;
      // The tool must be taken during delivery, because the event is closed once its delivery is
      // over.
      CRuntimePtr<IToolState> tool = event->GetActiveTool();
      EXPECT_EQ(event->GetActiveTool().Get(), tool.Get()) << "the event keeps the one object it made";
      handed.push_back(tool);
      // The event is kept beyond its delivery on purpose, so that a test can show that it has
      // closed.
      lastEvent = CRuntimePtr<ViewerEvent_ToolActivity>(event);
    };
  }
  void TearDown() override {
    // The order matters. The collected references go first, and the callback is removed before the
    // document is, so that events raised by taking the document away cannot refill the collection.
    // The host goes last, and only then is the live count meaningful. The null checks serve a test
    // that has already taken the host down itself.
    handed.clear();
    lastEvent = nullptr;
    if (ui) ui->onArgs = nullptr;
    if (control) control->SetDocument(nullptr);
    document.Reset();
    // A plain pointer into what the host holds, so it is cleared before the host is destroyed.
    control = nullptr;
    ui.reset();
    EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
  }

  // Switches by the control's ToolMode: the first tool the events handed over, as T.
  template <class T = IToolState>
  CRuntimePtr<T> Switch(int32_t mode) {
    // Drops the tools of earlier switches, so that what is found after the pump belongs to this
    // one. The result is null when no event came or when the tool is not a T.
    handed.clear();
    control->SetToolMode(mode);
    ui->Pump();
    // The tool replaced may report its end first: the new tool's report comes last.
    if (handed.empty()) return nullptr;
    return CRuntimePtr<T>(dynamic_cast<T*>(handed.back().Get()));
  }
  TQ::Viewer::IViewer* Engine() { return control->GetEngineViewer(); }
  ISmartPtr<TQ::PDF::CDoc> Doc() {
    // Adopt takes over the reference that GetDocument hands out. The returned pointer holds its
    // own reference, so the document stays valid when the adopted one is released. A document of
    // another kind gives null.
    auto doc = ISmartPtr<TQ::IBaseDocument>::Adopt(document->GetProvider()->GetDocument());
    return ISmartPtr<TQ::PDF::CDoc>(dynamic_cast<TQ::PDF::CDoc*>(doc.Get()));
  }
  // The control's position of a PDF point of page 0 (unturned, zoom 1).
  std::pair<float, float> At(double x, double y) {
    // PDF counts y upwards from the bottom and the control counts downwards, hence 792 - y. At 4/3
    // DIP a point, (300, 330) lies 400 to the right of the page's corner and 616 below it.
    // Rounding to whole DIPs moves a point by at most half a DIP, or 0.375 points, on each axis.
    TQ::Viewer::IViewerCanvasEx* canvas = Engine()->GetCanvas();
    tq_rect page;
    EXPECT_TRUE(canvas->GetPageRect(0, page));
    const tq_point o = canvas->GetViewOrigin();
    const double s = 96.0 / 72.0;
    return {float(std::lround(page.x + o.x + x * s)), float(std::lround(page.y + o.y + (792 - y) * s))};
  }

  std::unique_ptr<Testing::CUiHost> ui;
  // Not owned: it comes from the host's Activate and is valid only while the host lives.
  PDFOrvaneControl* control = nullptr;
  CRuntimePtr<ViewableDocument> document;
  // Holding references here keeps the tools alive after their events have closed.
  std::vector<CRuntimePtr<IToolState>> handed;
  CRuntimePtr<ViewerEvent_ToolActivity> lastEvent;
};

TEST_F(ToolClassesTest, EveryToolModeHandsOverItsClassAndTheOldToolCloses) {
  Open(ViewerFixture("tools.pdf"));
  struct Case {
    int32_t mode;
    const char* name;
  };
  // Neighbouring entries differ in mode, so each switch really replaces the tool. Modes 1 and 0
  // share the class ToolState, and there only GetMode tells the two apart.
  const Case cases[] = {
      {2, "ToolTracker"},      {3, "ToolCropper"}, {4, "ToolRectMark"},  {5, "ToolTextSelect"},
      {6, "ToolSnapshot"},     {7, "ToolLens"},    {8, "ToolTextBox"},   {9, "ToolStylus"},
      {11, "ToolPageContent"}, {64, "ToolAnnot"},  {65, "ToolFreeText"}, {66, "ToolInk"},
      {67, "ToolEraser"},      {68, "ToolShape"},  {1, "ToolState"},     {0, "ToolState"},
  };
  CRuntimePtr<IToolState> previous;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRuntimePtr<IToolState> tool = Switch(c.mode);
    ASSERT_TRUE(tool);
    EXPECT_EQ(ClassOf(AsObject(tool.Get())), std::string("TQ.UWP.Viewer.") + c.name);
    EXPECT_EQ(tool->GetMode(), c.mode);
    // The event goes with its delivery; the tool it handed over stays.
    ASSERT_TRUE(lastEvent);
    EXPECT_EQ(ResultOf([&] { lastEvent->GetActiveTool(); }), Platform::kObjectClosed);
    // There is no earlier tool in the first pass. From then on the old object is still held, so
    // both a getter and a setter must find it closed rather than freed.
    if (previous) {
      EXPECT_EQ(ResultOf([&] { previous->GetMode(); }), Platform::kObjectClosed);
      EXPECT_EQ(ResultOf([&] { previous->SetPage(0); }), Platform::kObjectClosed);
    }
    previous = tool;
  }
}

// A tool's tracker style reaches the tool's own engine style and closes with the tool.
TEST_F(ToolClassesTest, ATrackerStyleOfAToolClosesWithTheTool) {
  Open(ViewerFixture("tools.pdf"));
  auto cropper = Switch<ToolCropper>(3);
  ASSERT_TRUE(cropper);
  // The style arrives as a general runtime object. This pointer keeps it alive, while the cast
  // result below only borrows it, so the call after the switch reaches a closed object and not
  // freed memory.
  CRuntimePtr<Platform::IRuntimeObject> object = cropper->GetTrackerStyle();
  auto* style = dynamic_cast<TrackerStyle*>(object.Get());
  ASSERT_TRUE(style);
  style->SetFrameOpacity(1000);
  style->SetMinSize(3, 4);
  double w = 0, h = 0;
  style->GetMinSize(w, h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 4);
  // Replacing the cropper closes the style as well, although the test still holds a reference to
  // it.
  Switch(66);
  EXPECT_EQ(ResultOf([&] { style->SetMinSize(5, 5); }), Platform::kObjectClosed);
}

TEST_F(ToolClassesTest, SetPageAnswersAsEachToolDoes) {
  Open(ViewerFixture("tools.pdf"));
  // The largest page number also probes the range check itself: adding 1 to it would overflow an
  // int32_t.
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t mode;
    int32_t page;
    HResult result;
    int32_t pageAfter;  // read back when the call succeeded
  };
  // The tools fall into three groups. Modes 66, 3, 6 and 7 refuse a page beyond the document, and
  // 66 takes -1 and reads it back. Modes 5 and 2 refuse the call whatever the number. Mode 1
  // stores any number unchecked, even the largest. Where a call is refused, pageAfter is not read.
  const Case cases[] = {
      {66, 1, 0, 1},
      {66, 2, kOutOfRange, 0},
      {66, kMax, kOutOfRange, 0},
      {66, -1, 0, -1},
      {5, 0, kInvalidUse, 0},
      {5, -1, kInvalidUse, 0},
      {2, 0, kInvalidUse, 0},
      {2, kMax, kInvalidUse, 0},
      {1, 7, 0, 7},
      {1, kMax, 0, kMax},
      {1, -1, 0, -1},
      {3, kMax, kOutOfRange, 0},
      {6, 2, kOutOfRange, 0},
      {7, kMax, kOutOfRange, 0},
      {4, 1, 0, 1},
      {64, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " page " + std::to_string(c.page));
    // Neighbouring cases repeat a mode, as 66 does four times. Going through mode 0 gives each
    // case a new tool that carries no page from the case before.
    Switch(0);
    CRuntimePtr<IToolState> tool = Switch(c.mode);
    ASSERT_TRUE(tool);
    EXPECT_EQ(ResultOf([&] { tool->SetPage(c.page); }), c.result);
    if (c.result == 0) {
      EXPECT_EQ(tool->GetPage(), c.pageAfter);
    }
  }
}

TEST_F(ToolClassesTest, MembersForwardToTheEngineToolAndItsLimits) {
  Open(ViewerFixture("tools.pdf"));
  {
    // Each block works on a tool of its own, and the Switch in the next block closes it.
    auto ink = Switch<ToolInk>(66);
    ASSERT_TRUE(ink);
    // A percentage that is too high is cut to 100 and not refused, while 20 is kept as it is.
    ink->SetInkPercent(250);
    EXPECT_EQ(ink->GetInkPercent(), 100);
    ink->SetInkPercent(20);
    EXPECT_EQ(ink->GetInkPercent(), 20);
    ink->SetInkFlag(true);
    EXPECT_TRUE(ink->GetInkFlag());
    // With no annotation set and nothing drawn, the ink is null and the average pressure is zero.
    EXPECT_FALSE(ink->GetInk());
    EXPECT_EQ(ink->GetAveragePressure(), 0.0);
    // Sticky modifiers and the third flag pass through the common members.
    ink->SetStickyControl(true);
    ink->SetStickyShift(true);
    ink->SetStateFlag3(true);
    EXPECT_TRUE(ink->GetStickyControl() && ink->GetStickyShift() && ink->GetStateFlag3());
    EXPECT_EQ(ink->GetCursor(10, 10), 0);
  }
  {
    auto stylus = Switch<ToolStylus>(9);
    ASSERT_TRUE(stylus);
    struct Size {
      double set, read;
    };
    // The size is held between 10 and 1000: 5 becomes 10 and 5000 becomes 1000. The value 42.5
    // lies inside and keeps its fraction.
    for (const Size s : {Size{5, 10}, Size{5000, 1000}, Size{42.5, 42.5}}) {
      stylus->SetStylusSize(s.set);
      EXPECT_EQ(stylus->GetStylusSize(), s.read) << s.set;
    }
    stylus->SetStylusFlag(true);
    EXPECT_TRUE(stylus->GetStylusFlag());
    EXPECT_FALSE(stylus->GetInkImage()) << "no page yet, no ink image";
    // The same lack of a page has two answers: the image is null, but the bounds raise invalid
    // use.
    EXPECT_EQ(ResultOf([&] { stylus->GetInkBounds(); }), kInvalidUse);
  }
  {
    auto tracker = Switch<ToolTracker>(2);
    ASSERT_TRUE(tracker);
    EXPECT_EQ(ResultOf([&] { tracker->SetColor(nullptr); }), kInvalidParam);
    CRuntimePtr<tq_color_i_rgb> colour = tq_color_i_rgb::Create(10, 20, 30);
    tracker->SetColor(colour.Get());
    CRuntimePtr<tq_color_i_rgb> read = tracker->GetColor();
    ASSERT_TRUE(read);
    // The getter builds a new colour object, so the values are compared and not the addresses.
    EXPECT_NE(read.Get(), colour.Get());
    EXPECT_EQ(read->GetR(), 10);
    EXPECT_EQ(read->GetG(), 20);
    EXPECT_EQ(read->GetB(), 30);
    tracker->SetLineWidth(2.5);
    EXPECT_EQ(tracker->GetLineWidth(), 2.5);
    tracker->SetMarkerKind(3);
    EXPECT_EQ(tracker->GetMarkerKind(), 3);
  }
  {
    auto lens = Switch<ToolLens>(7);
    ASSERT_TRUE(lens);
    lens->SetMagnification(3);
    // Unlike the ink percentage and the stylus size, a magnification that is too small is refused
    // and not adjusted.
    EXPECT_EQ(ResultOf([&] { lens->SetMagnification(0.5); }), kInvalidParam);
    EXPECT_EQ(lens->GetMagnification(), 3.0) << "a refused magnification leaves the old one";
  }
  {
    auto annot = Switch<ToolAnnot>(64);
    ASSERT_TRUE(annot);
    // Setting every bit shows which ones the tool keeps: bit 15 and bits 28 to 31 are dropped from
    // the mask.
    annot->SetAnnotTypes(0xFFFFFFFFu);
    EXPECT_EQ(annot->GetAnnotTypes(), 0x0FFF7FFFu);
    annot->SetPage(0);
    // The count itself is the first index beyond the selection, so this holds however many
    // annotations are selected.
    EXPECT_EQ(ResultOf([&] { annot->GetSelected(annot->GetSelectedCount()); }), kOutOfRange);
    EXPECT_EQ(ResultOf([&] { annot->GetSelectedState(-1); }), kOutOfRange);
    EXPECT_EQ(annot->GetFocusIndex(), -1);
    // Without a selection the quad comes back with zero corners, and the call does not raise.
    const Graphics::tq_quad none = annot->GetSelectionQuad();
    EXPECT_EQ(none.p1.x, 0.0);
    EXPECT_EQ(none.p3.y, 0.0);
  }
  {
    auto marks = Switch<ToolRectMark>(4);
    ASSERT_TRUE(marks);
    marks->SetPage(0);
    // The numbers are x, y, width and height. All four differ, so a mix-up in the two fields
    // checked below would show.
    marks->AddRect({30, 60, 90, 120});
    ASSERT_EQ(marks->GetRectCount(), 1);
    const Graphics::tq_rect r = marks->GetRect(0);
    EXPECT_EQ(r.x, 30);
    EXPECT_EQ(r.height, 120);
    EXPECT_EQ(ResultOf([&] { marks->GetRect(1); }), kOutOfRange);
    marks->SetActiveRect(5);
    EXPECT_EQ(marks->GetActiveRect(), -1) << "an index beyond the marks selects none";
    marks->ClearRects();
    EXPECT_EQ(marks->GetRectCount(), 0);
    // The list is empty by now, and the largest index must be refused without wrapping round in
    // the check.
    EXPECT_EQ(ResultOf([&] { marks->RemoveRect(std::numeric_limits<int32_t>::max()); }), kOutOfRange);
  }
  {
    auto eraser = Switch<ToolEraser>(67);
    ASSERT_TRUE(eraser);
    eraser->SetEraserWidth(12.5);
    EXPECT_EQ(eraser->GetEraserWidth(), 12.5);
    EXPECT_EQ(eraser->GetInkCount(), 0);
    EXPECT_EQ(ResultOf([&] { eraser->GetInk(-1); }), kOutOfRange);
  }
  {
    auto select = Switch<ToolTextSelect>(5);
    ASSERT_TRUE(select);
    select->SetSelectFlag2(true);
    EXPECT_TRUE(select->GetSelectFlag2());
    EXPECT_TRUE(select->GetSelectedText().IsEmpty()) << "nothing selected: a null text";
    EXPECT_FALSE(select->GetSelectionRegion());
  }
  {
    auto content = Switch<ToolPageContent>(11);
    ASSERT_TRUE(content);
    EXPECT_EQ(ResultOf([&] { content->SelectObject(nullptr, 1, 0); }), kInvalidParam);
    EXPECT_EQ(content->TrimSelection(0, 0), 0) << "nothing was selected";
    EXPECT_EQ(ResultOf([&] { content->GetSelected(0); }), kOutOfRange);
    // Flips the flag from whatever it started as and then sets it to true. The reading below
    // therefore holds for either starting value, and one of the calls here or below has really
    // changed it.
    content->SetContentFlag(!content->GetContentFlag());
    content->SetContentFlag(true);
    EXPECT_TRUE(content->GetContentFlag());
  }
  {
    auto box = Switch<ToolTextBox>(8);
    ASSERT_TRUE(box);
    // Without a page even a null text box is refused. After SetPage the same call is accepted and
    // leaves no text box and no editor.
    EXPECT_EQ(ResultOf([&] { box->SetTextBox(nullptr); }), kInvalidUse) << "no page yet";
    box->SetPage(0);
    box->SetTextBox(nullptr);
    EXPECT_FALSE(box->GetTextBox());
    EXPECT_FALSE(box->GetEditor());
  }
}

TEST_F(ToolClassesTest, TheSnapshotAnswersAsACropperOverTheSameToolDoes) {
  Open(ViewerFixture("snapshot.pdf"));
  auto snapshot = Switch<ToolSnapshot>(6);
  ASSERT_TRUE(snapshot);
  // A cropper face over the engine snapshot tool.
  auto* engineTool =
      dynamic_cast<TQ::Viewer::IToolState*>(dynamic_cast<TQ::Viewer::CViewer*>(Engine())->GetTool());
  // The cast goes from the viewer's tool to the engine interface that the hold takes. A null here
  // would leave the cropper face with nothing to forward to.
  ASSERT_NE(engineTool, nullptr);
  // Two faces now share one engine tool, so what is set through one can be read through the other.
  // The page, for example, is set only through the snapshot.
  auto cropper = ToolCropper::FromImpl(std::make_unique<Impl::CToolCropper>(Impl::CToolHold(engineTool)));
  snapshot->SetPage(0);
  // One area lies inside the 612 x 792 page, one sticks out on the left and right, and one runs
  // over the bottom right corner, where 600 + 30 exceeds 612 and 780 + 30 exceeds 792.
  const Graphics::tq_rect cases[] = {{48, 60, 300, 240}, {-50, 100, 2000, 300}, {600, 780, 30, 30}};
  for (const Graphics::tq_rect& set : cases) {
    snapshot->SetCropRect(set);
    const Graphics::tq_rect a = snapshot->GetCropRect(), b = cropper->GetCropRect();
    EXPECT_EQ(a, b);
    // Setting the same raw rectangle through the other face must end in the same clipped one. The
    // value in a was copied before this call, so it is not affected by it.
    cropper->SetCropRect(set);
    EXPECT_EQ(cropper->GetCropRect(), a);
    EXPECT_EQ(snapshot->GetPage(), cropper->GetPage());
    EXPECT_EQ(snapshot->GetActivity(), cropper->GetActivity());
  }
  // Clipped to the page, as the engine keeps it.
  snapshot->SetCropRect({-50, 100, 2000, 300});
  // The left edge is cut and not shifted: -50 to 1950 becomes 0 to 612, while y and the height,
  // which lie inside the page, stay at 100 and 300.
  EXPECT_EQ(snapshot->GetCropRect(), (Graphics::tq_rect{0, 100, 612, 300}));
}

// An image as R, G, B bytes.
struct Image {
  // Rows run from the top, three bytes a pixel, with no padding between rows.
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

Image ReadPpm(const std::string& path) {
  Image image;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> image.width >> image.height >> maxValue;
  // Exactly one whitespace byte stands between the header and the pixels. The stream operator
  // leaves it unread, and without this step every byte would be shifted by one.
  in.get();
  // A file that could not be opened leaves the magic empty, so the caller gets an image of width 0
  // and can test for that.
  if (magic != "P6" || image.width <= 0 || image.height <= 0) return {};
  image.rgb.resize(size_t(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
  return image;
}

void WritePpm(const Image& image, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
}

Image Crop(const Image& image, int x, int y, int w, int h) {
  // The result has the size asked for in every case. Whatever lies beyond the right or bottom edge
  // of the source stays white. The corner x, y must not be negative, because only the far edges
  // are checked.
  Image out{w, h, std::vector<uint8_t>(size_t(w) * h * 3, 255)};
  for (int row = 0; row < h && y + row < image.height; ++row)
    for (int col = 0; col < w && x + col < image.width; ++col)
      for (int k = 0; k < 3; ++k)
        out.rgb[(size_t(row) * w + col) * 3 + k] =
            image.rgb[(size_t(y + row) * image.width + x + col) * 3 + k];
  return out;
}

Image ImageOfBitmap(TQ::Graphics::IBitmapDataEx* bitmap) {
  Image image;
  if (!bitmap) return image;
  image.width = int(bitmap->GetWidth());
  image.height = int(bitmap->GetHeight());
  const uint32_t format = bitmap->GetFormat();
  // The two formats with a fourth channel take 4 bytes a pixel, and everything else is read as 3.
  const int step = format == TQ::Graphics::BitmapRGBA || format == TQ::Graphics::BitmapBGRA ? 4 : 3;
  const bool blueFirst = format == TQ::Graphics::BitmapBGR || format == TQ::Graphics::BitmapBGRA;
  image.rgb.resize(size_t(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y) {
    // The buffer starts zeroed, so a row for which the bitmap gives null stays black.
    const uint8_t* row = bitmap->GetRow(y);
    for (int x = 0; x < image.width && row; ++x) {
      uint8_t* out = &image.rgb[(size_t(y) * image.width + x) * 3];
      // With blue first, red is byte 2 and blue is byte 0. A fourth byte is skipped and takes no
      // part in the comparison.
      out[0] = row[x * step + (blueFirst ? 2 : 0)];
      out[1] = row[x * step + 1];
      out[2] = row[x * step + (blueFirst ? 0 : 2)];
    }
  }
  return image;
}

// `compare -metric AE -fuzz 10%` of two images of one size.
long AbsoluteError(const Image& a, const Image& b, const std::string& scratch) {
  WritePpm(a, scratch + "-a.ppm");
  WritePpm(b, scratch + "-b.ppm");
  // The metric AE counts the pixels that differ by more than the fuzz, and "null:" throws the
  // difference picture away.
  const std::string out = ::TQ::Testing::RunProgram({"compare", "-metric", "AE", "-fuzz", "10%",
                                                     scratch + "-a.ppm", scratch + "-b.ppm", "null:"})
                              .output;
  // The count can be printed in exponent form, hence stod and not an integer parse. No output at
  // all gives -1, which cannot be mistaken for a count.
  return out.empty() ? -1 : std::lround(std::stod(out));
}

TEST_F(ToolClassesTest, TheCropperRectangleAndTheSnapshotImageAreThePeersRegion) {
  const std::string file = ViewerFixture("snapshot.pdf");
  Open(file);
  ::TQ::Testing::CTempFolder folder("tool-classes-" + std::to_string(getpid()));
  // Page 0 at 96 dpi by both peers.
  ::TQ::Testing::RunProgram(
      {"pdftoppm", "-r", "96", "-f", "1", "-l", "1", "-singlefile", file, folder.File("p")}, false);
  ::TQ::Testing::RunProgram(
      {"mutool", "draw", "-q", "-r", "96", "-c", "rgb", "-o", folder.File("m.ppm"), file, "1"}, false);
  // With -singlefile pdftoppm adds no page number to the root "p", so its file is p.ppm.
  const Image poppler = ReadPpm(folder.File("p.ppm")), mupdf = ReadPpm(folder.File("m.ppm"));
  // A renderer that did not run leaves an image of width 0. The test stops here instead of
  // comparing empty pictures.
  ASSERT_GT(poppler.width, 0);
  ASSERT_EQ(poppler.width, mupdf.width);
  // Areas in page points (y down), multiples of 3: whole pixels at 96 dpi.
  const Graphics::tq_rect areas[] = {{48, 60, 300, 240}, {30, 318, 570, 462}, {0, 0, 612, 792}};
  auto cropper = Switch<ToolCropper>(3);
  ASSERT_TRUE(cropper);
  cropper->SetPage(0);
  for (const Graphics::tq_rect& area : areas) {
    // All three areas lie within the page, the last being the whole page, so nothing is clipped
    // and each must come back exactly.
    cropper->SetCropRect(area);
    EXPECT_EQ(cropper->GetCropRect(), area);
  }
  auto snapshot = Switch<ToolSnapshot>(6);
  ASSERT_TRUE(snapshot);
  // The snapshot is a new tool and takes over no page from the cropper, so the page is set again.
  snapshot->SetPage(0);
  int n = 0;
  for (const Graphics::tq_rect& area : areas) {
    SCOPED_TRACE(n);
    snapshot->SetCropRect(area);
    CRuntimePtr<Graphics::BitmapData> bitmap = snapshot->GetSnapshotImage();
    ASSERT_TRUE(bitmap);
    const Image got = ImageOfBitmap(Graphics::EngineBitmapOf(bitmap.Get()));
    // One point is 4/3 pixel at 96 dpi. The second area, {30, 318, 570, 462}, becomes x 40, y 424
    // and 760 x 616 pixels.
    const int x = int(std::lround(area.x * 4 / 3)), y = int(std::lround(area.y * 4 / 3));
    const int w = int(std::lround(area.width * 4 / 3)), h = int(std::lround(area.height * 4 / 3));
    ASSERT_EQ(got.width, w);
    ASSERT_EQ(got.height, h);
    const Image a = Crop(poppler, x, y, w, h), b = Crop(mupdf, x, y, w, h);
    const std::string scratch = folder.File("area" + std::to_string(n++));
    // How far the two peers differ from each other is the yardstick for how far the snapshot may
    // differ from either.
    const long mutual = AbsoluteError(a, b, scratch + "-peers");
    ASSERT_GE(mutual, 0);
    // Edges of shapes differ by a pixel between any two renderers: the area's outline is the floor.
    const double allowed = std::max(1.5 * double(mutual), double(w + h));
    EXPECT_LE(AbsoluteError(got, a, scratch + "-poppler"), allowed) << "peers " << mutual;
    EXPECT_LE(AbsoluteError(got, b, scratch + "-mupdf"), allowed) << "peers " << mutual;
  }
}

// The number of the object whose /NM is `name` in the file, as qpdf numbers them; 0 for none.
int ObjectNamed(const std::string& file, const std::string& name) {
  const std::string json =
      ::TQ::Testing::RunProgram({"qpdf", "--json=2", "--json-key=qpdf", file}, false).output;
  // qpdf's JSON writes a text string with the prefix "u:", so the search text must carry it too.
  const size_t named = json.find("\"/NM\": \"u:" + name + "\"");
  if (named == std::string::npos) return 0;
  // The nearest object key before the name belongs to the object that holds it. References inside
  // values are written without "obj:", so they cannot be taken for a key.
  const size_t at = json.rfind("\"obj:", named);
  // Skips the five characters of the key's start, quote included. atoi then stops at the blank, so
  // "obj:511 0 R" gives 511.
  return at == std::string::npos ? 0 : std::atoi(json.c_str() + at + 5);
}

// The /InkList numbers of object `object` as `qpdf --show-object` prints them, stroke by stroke.
std::vector<std::vector<double>> QpdfInkList(const std::string& file, int object) {
  const std::string shown =
      ::TQ::Testing::RunProgram({"qpdf", "--show-object=" + std::to_string(object), file}).output;
  std::vector<std::vector<double>> strokes;
  const size_t at = shown.find("/InkList");
  if (at == std::string::npos) return strokes;
  // Steps inside the outer bracket of the list, so the next opening bracket begins a stroke.
  size_t i = shown.find('[', at) + 1;
  while (i < shown.size()) {
    const size_t open = shown.find_first_of("[]", i);
    // A closing bracket before another opening one is the end of the whole list. From "[ [ 1 2 ] [
    // 3 4 ] ]" the loop takes {1, 2} and {3, 4} and then stops.
    if (open == std::string::npos || shown[open] == ']') break;
    const size_t close = shown.find(']', open);
    std::vector<double> values;
    const std::string inner = shown.substr(open + 1, close - open - 1);
    // Accepts whole numbers, signed ones and fractions without a leading zero, such as 300, -7 and
    // .5.
    const std::regex number(R"(-?[0-9]*\.?[0-9]+)");
    for (auto it = std::sregex_iterator(inner.begin(), inner.end(), number); it != std::sregex_iterator();
         ++it)
      values.push_back(std::stod(it->str()));
    strokes.push_back(values);
    i = close + 1;
  }
  return strokes;
}

TEST_F(ToolClassesTest, InkDrawnWithTheMouseAndSavedIsReadBackByQpdf) {
  Open(ViewerFixture("tools.pdf"));
  auto ink = Switch<ToolInk>(66);
  ASSERT_TRUE(ink);
  // The tools file's Ink annotation of page 1 (object 511), as the application finds it.
  ISmartPtr<TQ::PDF::CDoc> doc = Doc();
  ASSERT_TRUE(doc);
  ISmartPtr<TQ::PDF::IPageEx> page = doc->GetPages()->GetPage(0);
  auto annots = ISmartPtr<TQ::PDF::IAnnotsEx>::Adopt(page->GetAnnots());
  CRuntimePtr<PDF::Ink> target;
  // Stops as soon as the target is found. An annotation with the right name that is not an Ink
  // leaves the target null, and the search goes on.
  for (uint32_t i = 0; i < annots->GetCount() && !target; ++i) {
    ISmartPtr<TQ::PDF::IAnnot> annot = annots->GetAnnot(i);
    ISmartPtr<IStr> name = annot->GetName();
    if (name && std::u16string(name->GetView()) == u"a511") {
      CRuntimePtr<PDF::IAnnot> wrapped = PDF::WrapAnnot(annot, doc.Get());
      target = CRuntimePtr<PDF::Ink>(dynamic_cast<PDF::Ink*>(wrapped.Get()));
    }
  }
  ASSERT_TRUE(target);
  // The page has to be set before the annotation, and the refused call must leave the tool usable
  // for the same call below.
  EXPECT_EQ(ResultOf([&] { ink->SetInk(target.Get()); }), kInvalidUse) << "no page yet";
  ink->SetPage(0);
  ink->SetInk(target.Get());
  ASSERT_TRUE(ink->GetInk());
  EXPECT_NE(ink->GetInk().Get(), target.Get()) << "a new object on every call";

  // Pairs of x and y in PDF points: the press and then three moves. All are multiples of 3, so at
  // 4/3 each lies a whole number of DIPs from the page's corner.
  const std::vector<double> points{300, 330, 333, 372, 366, 327, 402, 366};
  Platform::Xaml::CInputInjector in(control);
  auto p = At(points[0], points[1]);
  in.MouseDown(Platform::Xaml::MouseButton::Left, p.first, p.second);
  for (size_t i = 2; i < points.size(); i += 2) {
    p = At(points[i], points[i + 1]);
    in.MouseMove(p.first, p.second);
  }
  // Released where the last move ended. The stroke is expected to hold just the four points, eight
  // numbers in all.
  in.MouseUp(Platform::Xaml::MouseButton::Left, p.first, p.second);
  ui->Pump();
  const Graphics::tq_point last = ink->GetPointerPoint();
  EXPECT_GT(last.x, 0);

  ::TQ::Testing::CTempFolder folder("tool-ink-" + std::to_string(getpid()));
  const std::string saved = folder.File("inked.pdf");
  // This is the document the control itself shows, so the drawn stroke is saved with it. The path
  // is widened char by char, which is enough for an ASCII path.
  doc->SaveFile(std::u16string(saved.begin(), saved.end()).c_str());
  const int object = ObjectNamed(saved, "a511");
  ASSERT_GT(object, 0);
  const auto strokes = QpdfInkList(saved, object);
  ASSERT_EQ(strokes.size(), 3u) << "the stroke is added to the two there were";
  ASSERT_EQ(strokes.back().size(), points.size());
  // Half a point leaves room for the rounding to whole DIPs in At, which is at most 0.375 points.
  for (size_t i = 0; i < points.size(); ++i) EXPECT_NEAR(strokes.back()[i], points[i], 0.5) << i;
}

TEST_F(ToolClassesTest, ToolObjectsKeptAfterTheControlWentRaiseObjectClosed) {
  Open(ViewerFixture("tools.pdf"));
  auto ink = Switch<ToolInk>(66);
  auto snapshot = Switch<ToolSnapshot>(6);
  ASSERT_TRUE(ink && snapshot);
  // The ink tool is closed by the switch alone, while the control still lives. The snapshot tool
  // goes on working until the host is taken down below.
  EXPECT_EQ(ResultOf([&] { ink->SetInkPercent(5); }), Platform::kObjectClosed) << "replaced";
  EXPECT_EQ(ResultOf([&] { snapshot->SetPage(0); }), 0);
  // The same order as in TearDown, which later finds everything null and only counts. The
  // collection must be emptied too, so that the two local pointers are what keeps the tools alive.
  handed.clear();
  ui->onArgs = nullptr;
  control->SetDocument(nullptr);
  document.Reset();
  control = nullptr;
  ui.reset();
  // The calls would return a number, a rectangle, an image and an ink object. Each must raise
  // instead of handing out an empty value.
  for (const auto& call :
       std::vector<std::function<void()>>{[&] { snapshot->GetMode(); }, [&] { snapshot->GetCropRect(); },
                                          [&] { snapshot->GetSnapshotImage(); }, [&] { ink->GetInk(); }}) {
    EXPECT_EQ(ResultOf(call), Platform::kObjectClosed);
  }
  // The last references go with no control or viewer left, so destroying a tool object must not
  // need either of them.
  ink = nullptr;
  snapshot = nullptr;
}

TEST_F(ToolClassesTest, HostileNumbersThroughTheDoubleTakingMembersEndCleanly) {
  Open(ViewerFixture("tools.pdf"));
  const double inf = std::numeric_limits<double>::infinity();
  // 1e308 is finite, but adding it to itself overflows to infinity, as happens with x + width when
  // all four fields hold it. A check for finite fields alone would miss that.
  const double values[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e308, -1e308};
  // A value may be taken or refused with one of three codes. Any other HRESULT fails the check,
  // and an exception of another type is not caught.
  const auto allowed = [](HResult r) {
    return r == 0 || r == kInvalidParam || r == kInvalidUse || r == kOutOfRange;
  };
  using Step = std::function<void(double)>;
  // Each case turns the tool into its own class and returns the steps to run on it. The steps keep
  // a plain pointer, which is valid because the loop below holds the tool while they run.
  struct Case {
    int32_t mode;
    std::function<std::vector<Step>(IToolState*)> steps;
  };
  // Here the value goes into the position and the size alike. The other helper keeps the corner at
  // 10, 10 on the page, so that only the size is extreme.
  auto rect = [](double v) { return Graphics::tq_rect{v, v, v, v}; };
  auto sized = [](double v) { return Graphics::tq_rect{10, 10, v, v}; };
  const Case cases[] = {
      {2,
       [](IToolState* t) {
         auto* k = dynamic_cast<ToolTracker*>(t);
         return std::vector<Step>{[k](double v) { k->SetLineWidth(v); },
                                  [k](double v) { k->SetMarkerSize(v); }};
       }},
      {67,
       [](IToolState* t) {
         auto* k = dynamic_cast<ToolEraser*>(t);
         return std::vector<Step>{[k](double v) { k->SetEraserWidth(v); }};
       }},
      {9,
       [&](IToolState* t) {
         auto* k = dynamic_cast<ToolStylus*>(t);
         // The steps outlive the function that builds them, so they capture the pointer and the
         // helper by value. A reference to a local such as k would dangle by the time a step runs.
         return std::vector<Step>{[k](double v) { k->SetStylusSize(v); },
                                  [k, rect](double v) {
                                    k->SetPage(0);
                                    k->SetInkBounds(rect(v));
                                  }};
       }},
      {7,
       [&](IToolState* t) {
         auto* k = dynamic_cast<ToolLens*>(t);
         return std::vector<Step>{[k](double v) { k->SetMagnification(v); },
                                  [k, rect](double v) {
                                    k->SetPage(0);
                                    k->SetLensRect(rect(v));
                                    // Asking for the image makes the tool use the rectangle just
                                    // given, if it was accepted, and not merely store it.
                                    k->GetLensImage();
                                  }};
       }},
      {3,
       [&](IToolState* t) {
         auto* k = dynamic_cast<ToolCropper*>(t);
         return std::vector<Step>{[k, rect](double v) {
                                    // The page set here also serves the second step, which sets
                                    // none itself.
                                    k->SetPage(0);
                                    k->SetCropRect(rect(v));
                                  },
                                  [k, sized](double v) { k->SetCropRect(sized(v)); }};
       }},
      {6,
       [&](IToolState* t) {
         auto* k = dynamic_cast<ToolSnapshot*>(t);
         return std::vector<Step>{[k, sized](double v) {
           k->SetPage(0);
           k->SetCropRect(sized(v));
           k->GetSnapshotImage();
         }};
       }},
      {4,
       [&](IToolState* t) {
         auto* k = dynamic_cast<ToolRectMark*>(t);
         return std::vector<Step>{[k, rect](double v) {
                                    // As with the cropper, the following step relies on this page.
                                    // The tool is not cleared between values, so any accepted
                                    // marks add up and are drawn together.
                                    k->SetPage(0);
                                    k->AddRect(rect(v));
                                  },
                                  [k, sized](double v) { k->AddRect(sized(v)); }};
       }},
      {8,
       [&](IToolState* t) {
         auto* k = dynamic_cast<ToolTextBox*>(t);
         return std::vector<Step>{[k, rect](double v) {
           k->SetPage(0);
           k->SetBoxRect(rect(v));
         }};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CRuntimePtr<IToolState> tool = Switch(c.mode);
    ASSERT_TRUE(tool);
    const std::vector<Step> steps = c.steps(tool.Get());
    // One tool takes all five values in turn, so each starts from the state that the one before
    // left behind.
    for (const double v : values) {
      SCOPED_TRACE(v);
      // CPU time is measured, so waiting does not count, but a loop that runs over a huge
      // rectangle pixel by pixel does.
      const double seconds = ::TQ::Testing::CpuSeconds([&] {
        for (const Step& step : steps) {
          const HResult r = ResultOf([&] { step(v); });
          EXPECT_TRUE(allowed(r)) << std::hex << r;
        }
        // The tool draws what it was given.
        Engine()->Refresh(false, false);
        // Whether a picture came is not checked. The drawing is inside the measured call so that
        // its cost counts as well.
        ui->PumpUntilPicture();
      });
      EXPECT_LT(seconds, ::TQ::Testing::CpuLimit(2.0));
    }
    // Ends the tool under test before the next case, so its extreme state is not carried along.
    Switch(0);
  }
}

}  // namespace
}  // namespace TQ::UWP::Viewer
