// The popup-note control: its window geometry at every zoom, drags and their limits, the close
// button, wheel scrolling, the texts and colour taken from the parent annotation, the commit to
// the annotation or the live popup, and what its renderer draws.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/graphics/renderers/controls/popup_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/viewer/controls/control_popup.h"
#include "engine/viewer/controls/text_editor.h"
#include "engine/viewer/livenotes/controller_dyn_notes.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ::Controls {
namespace {

using PDF::Test::AnnotFile;
using PDF::Test::CAnnotDoc;
using PDF::Test::Syntax;

constexpr uint32_t kPress = Viewer::PointerPress;
constexpr uint32_t kMove = Viewer::PointerMove;
constexpr uint32_t kRelease = Viewer::PointerRelease;

// Page (x, y) is view (x, 400 - y); the view is 400 pixels square.
const tq_matrix kView(1, 0, 0, -1, 0, 400);
const tq_rect kBounds(0, 0, 400, 400);

// A Text annotation (4) with its popup (5); `parent` and `popup` add entries.
std::string NoteFile(const std::string& parent, const std::string& popup = "") {
  return AnnotFile({"<< /Type /Annot /Subtype /Text /Rect [20 20 40 40] /Popup 5 0 R " + parent + " >>",
                    "<< /Type /Annot /Subtype /Popup /Rect [100 100 250 160] /Parent 4 0 R " + popup + " >>"},
                   {4, 5});
}

ISmartPtr<CControlPopup> PopupOf(CAnnotDoc& doc) {
  PDF::IAnnot* annot = PDF::CreateAnnotObject(doc.Annot(1), 0);
  ISmartPtr<IRefObject> made = PDF::GetAnnotEx(annot)->CreateControl();
  ISmartPtr<CControlPopup> control(dynamic_cast<CControlPopup*>(made.Get()));
  EXPECT_TRUE(control);
  return control;
}

class CSink final : public Viewer::IViewerEvents {
 public:
  bool OnEvent(Viewer::IViewerEvent* event) override {
    if (auto* popup = dynamic_cast<Viewer::IViewerEvent_PopupActivity*>(event))
      activities.push_back(popup->GetActivity());
    return false;
  }
  std::vector<uint32_t> activities;
};

void ExpectRect(const tq_rect& r, double x, double y, double w, double h) {
  EXPECT_NEAR(r.x, x, 1e-9);
  EXPECT_NEAR(r.y, y, 1e-9);
  EXPECT_NEAR(r.width, w, 1e-9);
  EXPECT_NEAR(r.height, h, 1e-9);
}

tq_point Centre(const tq_rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

tq_rect Part(CControlPopup* control, int32_t part) {
  tq_rect r{};
  control->GetPartRect(part, r);
  return r;
}

// A live popup of a rectangle note at (10, 20, 30, 40).
struct LivePopup {
  LivePopup() {
    note = notes.CreateNote(0, Viewer::DynNoteRectangle);
    dynamic_cast<Viewer::IDynSquare*>(note.Get())->SetRect({10, 20, 30, 40});
    note->ResetPopup(false);
    popup = note->GetPopup();
    control = ISmartPtr<CControlPopup>::Adopt(new CControlPopup(popup));
  }
  Viewer::CControllerDynNotes notes{nullptr, nullptr};
  ISmartPtr<Viewer::IDynNote> note;
  Viewer::IDynPopupEx* popup = nullptr;
  ISmartPtr<CControlPopup> control;
};

TEST(PopupControl, KeepsItsScreenSizeAtEveryZoomAndFitsTheView) {
  struct Case {
    double zoom, dpi;
    double w, h;
  };
  // The live popup is 400 by 300 page units: that many pixels at every zoom, scaled with the
  // resolution and held inside the view.
  const Case cases[] = {{1, 96, 400, 300}, {2, 96, 400, 300}, {0.5, 96, 400, 300}, {1, 192, 800, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    LivePopup live;
    const tq_matrix view(c.zoom, 0, 0, c.zoom, 1000, 900);
    live.control->SetView(view, tq_rect(0, 0, 3000, 3000), static_cast<uint32_t>(c.dpi), nullptr);
    const tq_rect popup = live.popup->GetRect();
    const tq_point centre{(popup.x + popup.width / 2) * c.zoom + 1000,
                          (popup.y + popup.height / 2) * c.zoom + 900};
    const tq_rect r = live.control->GetRect();
    EXPECT_NEAR(r.width, c.w, 1e-9);
    EXPECT_NEAR(r.height, c.h, 1e-9);
    EXPECT_NEAR(r.x + r.width / 2, centre.x, 0.5);
    EXPECT_NEAR(r.y + r.height / 2, centre.y, 0.5);
  }
  // A PDF popup of 150 by 60 points is 200 by 80 pixels around its centre, raised to the minimum
  // height 100 downwards.
  CAnnotDoc doc(NoteFile(""));
  ISmartPtr<CControlPopup> pdf = PopupOf(doc);
  pdf->SetView(kView, kBounds, 96, nullptr);
  ExpectRect(pdf->GetRect(), 75, 230, 200, 100);
  // In a view smaller than the popup it keeps the minimum size, its right and bottom edges
  // pulled inside the view.
  pdf->SetView(kView, tq_rect(0, 0, 150, 90), 96, nullptr);
  ExpectRect(pdf->GetRect(), -30, -10, 180, 100);
  // The parts tile the whole popup; the part numbers end at 16.
  pdf->SetView(kView, kBounds, 96, nullptr);
  double area = 0;
  for (int32_t part = 0; part <= 6; ++part)
    area += Part(pdf.Get(), part).width * Part(pdf.Get(), part).height;
  EXPECT_NEAR(area, 200 * 100, 1e-6);
  EXPECT_EQ(Testing::ErrorOf([&] { Part(pdf.Get(), 17); }), ErrorInvalidUse);
}

TEST(PopupControl, HugeAndDegenerateRectanglesStayInsideTheView) {
  struct Case {
    const char* rect;
  };
  const Case cases[] = {{"[-1e38 -1e38 1e38 1e38]"}, {"[5 5 5 5]"}, {"[0 0 1]"}, {"[1e308 0 -1e308 1]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rect);
    CAnnotDoc doc(
        AnnotFile({"<< /Type /Annot /Subtype /Text /Rect [20 20 40 40] /Popup 5 0 R >>",
                   std::string("<< /Type /Annot /Subtype /Popup /Rect ") + c.rect + " /Parent 4 0 R >>"},
                  {4, 5}));
    ISmartPtr<CControlPopup> control = PopupOf(doc);
    control->SetView(kView, kBounds, 96, nullptr);
    const tq_rect r = control->GetRect();
    EXPECT_GE(r.width, 180);
    EXPECT_GE(r.height, 100);
    EXPECT_LE(r.width, 400);
    EXPECT_LE(r.height, 400);
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.x + r.width, 400);
    EXPECT_LE(r.y + r.height, 400);
  }
}

TEST(PopupControl, DragsMoveAndResizeWithinTheirLimits) {
  // The sink and the settings outlive the control, which reports to the sink until it goes.
  CSink sink;
  Viewer::CViewerConfig config;
  CAnnotDoc doc(NoteFile(""));
  ISmartPtr<CControlPopup> control = PopupOf(doc);
  config.GetPDFConfig()->SetEditMode(3);
  control->Attach(&config, true);
  control->SetVisible(true);
  control->SetActive(true, &sink);
  control->SetView(kView, kBounds, 96, nullptr);
  const tq_rect start = control->GetRect();

  // The bottom-left grip dragged far to the right stops at the minimum width 180.
  tq_point grip = Centre(Part(control.Get(), CControlPopup::PartGripLeft));
  EXPECT_EQ(control->OnPointer(int32_t(grip.x), int32_t(grip.y), kPress), ControlResultHandled);
  EXPECT_EQ(control->OnPointer(int32_t(grip.x) + 150, int32_t(grip.y) + 20, kMove), ControlResultRedraw);
  tq_rect r = control->GetRect();
  EXPECT_EQ(r.width, 180);
  EXPECT_EQ(r.x + r.width, start.x + start.width);
  EXPECT_EQ(r.height, start.height + 20);
  // A layout while dragging keeps the dragged rectangle.
  control->SetView(kView, kBounds, 96, nullptr);
  ExpectRect(control->GetRect(), r.x, r.y, r.width, r.height);
  EXPECT_EQ(control->OnPointer(int32_t(grip.x) + 150, int32_t(grip.y) + 20, kRelease), ControlResultHandled);
  EXPECT_EQ(sink.activities.back(), CControlPopup::ActivityMoved);
  // The page rectangle keeps the new size in points (pixels / (4/3)) around the new centre,
  // written to the annotation in edit mode 3.
  const tq_rect& page = control->GetPopupRect();
  EXPECT_NEAR(page.width, 180 * 0.75, 1e-9);
  EXPECT_NEAR(page.height, 120 * 0.75, 1e-9);
  EXPECT_NEAR(page.x + page.width / 2, r.x + r.width / 2, 1e-9);
  EXPECT_NEAR(page.y + page.height / 2, 400 - (r.y + r.height / 2), 1e-9);
  tq_rect stored{};
  PDF::CreateAnnotObject(doc.Annot(1), 0)->GetRect(stored);
  EXPECT_NEAR(stored.width, page.width, 1e-6);
  EXPECT_NEAR(stored.y, page.y, 1e-6);

  // The title bar moves the popup, held inside the view.
  const tq_point title = Centre(Part(control.Get(), CControlPopup::PartTitleBar));
  control->OnPointer(int32_t(title.x), int32_t(title.y), kPress);
  EXPECT_EQ(control->OnPointer(int32_t(title.x) - 1000, int32_t(title.y) + 7, kMove), ControlResultRedraw);
  EXPECT_EQ(control->GetRect().x, 0);
  EXPECT_EQ(control->GetRect().y, r.y + 7);
  control->OnPointer(int32_t(title.x) - 1000, int32_t(title.y) + 7, kRelease);
}

TEST(PopupControl, CloseButtonAsksToCloseOnlyWhenReleasedOnIt) {
  CAnnotDoc doc(NoteFile(""));
  ISmartPtr<CControlPopup> control = PopupOf(doc);
  control->SetVisible(true);
  control->SetView(kView, kBounds, 96, nullptr);
  const tq_point close = Centre(Part(control.Get(), CControlPopup::PartClose));
  const tq_point contents = Centre(Part(control.Get(), CControlPopup::PartContents));
  struct Case {
    tq_point release;
    int32_t result;
  };
  const Case cases[] = {
      {close, ControlResultDone}, {contents, ControlResultHandled}, {{390, 10}, ControlResultNone}};
  for (const Case& c : cases) {
    control->OnPointer(int32_t(close.x), int32_t(close.y), kPress);
    EXPECT_EQ(control->OnPointer(int32_t(c.release.x), int32_t(c.release.y), kRelease), c.result);
  }
  // Hovering follows parts 0 to 6: entering asks for a redraw once.
  EXPECT_EQ(control->OnPointer(int32_t(contents.x), int32_t(contents.y), kMove), ControlResultRedraw);
  EXPECT_EQ(control->OnPointer(int32_t(contents.x) + 1, int32_t(contents.y), kMove), ControlResultNone);
  EXPECT_TRUE(control->IsHovered());
}

// A bitmap context whose control renderer lays popups out with real text layouts.
struct Drawing {
  Drawing() {
    context = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(400, 400, 96, 96, false);
  }
  ISmartPtr<Graphics::CD2DControlRenderer> RendererFor(IControl* control) {
    auto renderer = Graphics::CreateControlRendererOfKind(context->GetD2DTarget(), control, &config, nullptr,
                                                          nullptr, 0, nullptr);
    renderer->SetTargetSize(tq_size{400, 400});
    return renderer;
  }
  // The pixels (blue, green, red, alpha) of the control drawn over white with `flag`.
  std::vector<uint8_t> Draw(IControl* control, uint8_t flag) {
    ColorRecord white{ColorTagRGB8, {255, 255, 255}, 0};
    EXPECT_TRUE(context->BeginDraw());
    context->Clear(white, true, 1);
    RendererFor(control)->Draw(kView, flag);
    context->EndDraw();
    TComPtr<IWICBitmapLock> lock;
    context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf());
    uint32_t size = 0;
    uint8_t* data = nullptr;
    lock->GetDataPointer(&size, &data);
    return std::vector<uint8_t>(data, data + size);
  }
  ISmartPtr<Graphics::CD2DBitmapContext> context;
  Viewer::CViewerConfig config;
};

TEST(PopupControl, WheelScrollsLongContentsByTheRatio) {
  LivePopup live;
  WString text;
  for (int i = 0; i < 80; ++i) text += u"line\r";
  live.popup->SetContents(text.c_str());
  live.control->Reload();
  Drawing drawing;
  live.control->Attach(&drawing.config, false);
  live.control->SetVisible(true);
  auto renderer = drawing.RendererFor(live.control.Get());
  live.control->SetView(tq_matrix(1, 0, 0, 1, -300, 0), kBounds, 96, renderer.Get());
  const tq_rect text_area = Part(live.control.Get(), CControlPopup::PartText);
  const tq_rect thumb = Part(live.control.Get(), CControlPopup::PartScrollThumb);
  ASSERT_GT(thumb.height, 0);
  EXPECT_LT(thumb.height, text_area.height);
  const double ratio = thumb.height / text_area.height;
  const tq_point at = Centre(Part(live.control.Get(), CControlPopup::PartContents));
  auto wheel = [&](int16_t delta) {
    return live.control->OnPointer(int32_t(at.x), int32_t(at.y), Viewer::PointerWheel | uint16_t(delta));
  };
  // Up at the top changes nothing; two notches down scroll 30 pixels of contents.
  EXPECT_EQ(wheel(1), ControlResultHandled);
  EXPECT_EQ(wheel(-2), ControlResultRedraw);
  EXPECT_NEAR(live.control->GetScrollPosition(), 30, 1e-6);
  EXPECT_NEAR(Part(live.control.Get(), CControlPopup::PartScrollThumb).y, text_area.y + 30 * ratio, 1e-6);
  EXPECT_EQ(wheel(1), ControlResultRedraw);
  EXPECT_NEAR(live.control->GetScrollPosition(), 15, 1e-6);
  // Over the title the wheel is only swallowed; outside the popup it is not for the popup.
  const tq_point title = Centre(Part(live.control.Get(), CControlPopup::PartTitleBar));
  EXPECT_EQ(live.control->OnPointer(int32_t(title.x), int32_t(title.y), Viewer::PointerWheel | 0xFFFF),
            ControlResultHandled);
  EXPECT_EQ(live.control->OnPointer(-50, -50, Viewer::PointerWheel | 0xFFFF), ControlResultNone);
}

TEST(PopupControl, TextsAndColourComeFromTheParent) {
  struct Case {
    const char* parent;
    float r, g, b;
    const char16_t* title;
  };
  const Case cases[] = {
      {"/C [0 0 0] /T (Ann) /Subj (Review)", 0.894f, 0.894f, 0.894f, u"Ann"},
      {"/C [1 0 0] /T (Ann) /M (D:20240102030405Z) /Subj (Review)", 1, 0.894f, 0.894f, nullptr},
      {"/T (Ann)", 0, 0, 0, u"Ann"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parent);
    CAnnotDoc doc(NoteFile(c.parent));
    ISmartPtr<CControlPopup> control = PopupOf(doc);
    const ColorRecord bg = control->GetBackgroundColor();
    EXPECT_EQ(bg.tag, ColorTagRGBFloat);
    EXPECT_NEAR(bg.GetFloat(0), c.r, 1e-6);
    EXPECT_NEAR(bg.GetFloat(1), c.g, 1e-6);
    EXPECT_NEAR(bg.GetFloat(2), c.b, 1e-6);
    const WString title = control->GetTitle();
    if (c.title) {
      EXPECT_EQ(title, c.title);
    } else {
      // The author, then the date in brackets.
      EXPECT_EQ(title.rfind(u"Ann [", 0), 0u);
      EXPECT_NE(title.find(u"2024"), WString::npos);
      EXPECT_EQ(title.back(), u']');
    }
    EXPECT_EQ(control->GetSubject(),
              std::string(c.parent).find("Subj") != std::string::npos ? u"Review" : u"");
    // Only a popup with a parent that is no redaction keeps the parent's appearance.
    EXPECT_TRUE(control->KeepsAppearance());
    EXPECT_TRUE(control->GetAnnot());
  }
  // A popup without a parent shows nothing and keeps black.
  CAnnotDoc orphan(AnnotFile({"<< /Type /Annot /Subtype /Popup /Rect [0 0 10 10] >>"}, {4}));
  PDF::IAnnot* annot = PDF::CreateAnnotObject(orphan.Annot(0), 0);
  ISmartPtr<IRefObject> made = PDF::GetAnnotEx(annot)->CreateControl();
  auto* control = dynamic_cast<CControlPopup*>(made.Get());
  ASSERT_TRUE(control);
  EXPECT_TRUE(control->GetTitle().empty());
  EXPECT_EQ(control->GetBackgroundColor().GetFloat(0), 0);
  EXPECT_FALSE(control->GetAnnot());
}

TEST(PopupControl, CommitWritesContentsAndOpenStateToTheAnnotation) {
  CSink sink;
  Viewer::CViewerConfig config;
  CAnnotDoc doc(NoteFile("/Contents (Hello\\nthere)", "/Open false"));
  ISmartPtr<CControlPopup> control = PopupOf(doc);
  config.GetPDFConfig()->SetEditMode(3);
  control->Attach(&config, true);
  control->SetVisible(true);
  control->SetActive(true, &sink);
  EXPECT_EQ(control->GetContents(), u"Hello\rthere");
  // Nothing typed: a commit stores the open state only.
  control->Commit(true);
  EXPECT_EQ(Syntax(doc.Annot(1), "Open"), "true");
  EXPECT_EQ(PDF::CreateAnnotObject(doc.Annot(0), 0)->GetContents()->GetView(), u"Hello\nthere");
  EXPECT_TRUE(std::find(sink.activities.begin(), sink.activities.end(), CControlPopup::ActivityCommitted) ==
              sink.activities.end());

  CTextEditor* editor = control->GetTextEditor();
  ASSERT_TRUE(editor);
  editor->SetCaretPos(5);
  editor->InsertText(u", world");
  control->SetVisible(false);
  control->Commit(true);
  ISmartPtr<IStr> contents = PDF::CreateAnnotObject(doc.Annot(0), 0)->GetContents();
  EXPECT_EQ(contents->GetView(), u"Hello, world\rthere");
  EXPECT_EQ(Syntax(doc.Annot(1), "Open"), "false");
  EXPECT_EQ(sink.activities.back(), CControlPopup::ActivityCommitted);
  EXPECT_FALSE(editor->IsModified());
}

TEST(PopupControl, LivePopupCommitWritesContentsOpenStateAndRectangle) {
  LivePopup live;
  live.popup->SetContents(u"before");
  live.control->Reload();
  Viewer::CViewerConfig config;
  live.control->Attach(&config, true);
  live.control->SetVisible(true);
  live.control->SetView(tq_matrix(), tq_rect(0, 0, 2000, 2000), 96, nullptr);
  // The anchor is the note's bounds in the view, shrunk by 4.
  tq_rect anchor{};
  ASSERT_TRUE(live.control->GetAnchorRect(anchor));
  ExpectRect(anchor, 9.5 + 4, 19.5 + 4, 31 - 8, 41 - 8);
  const tq_point title = Centre(Part(live.control.Get(), CControlPopup::PartTitleBar));
  live.control->OnPointer(int32_t(title.x), int32_t(title.y), kPress);
  live.control->OnPointer(int32_t(title.x) + 10, int32_t(title.y) + 5, kMove);
  live.control->OnPointer(int32_t(title.x) + 10, int32_t(title.y) + 5, kRelease);
  live.control->GetTextEditor()->InsertText(u"new ");
  live.control->Commit(true);
  EXPECT_TRUE(live.popup->IsOpen());
  EXPECT_EQ(live.popup->GetContents()->GetView(), u"new before");
  const tq_rect moved = live.popup->GetRect();
  // The popup starts at (40.5, 19.5), shown at whole pixels from (41, 20): the drag moves that.
  EXPECT_NEAR(moved.x, 41 + 10, 1e-9);
  EXPECT_NEAR(moved.y, 20 + 5, 1e-9);
  EXPECT_NEAR(moved.width, 400, 1e-9);
}

TEST(PopupRenderer, DrawsTheWindowAndTheTailOnlyWhileActiveOrHovered) {
  CAnnotDoc doc(NoteFile("/C [1 0 0] /T (Ann) /Contents (Text)"));
  ISmartPtr<CControlPopup> control = PopupOf(doc);
  Drawing drawing;
  control->Attach(&drawing.config, true);
  control->SetVisible(true);
  const std::vector<uint8_t> idle = drawing.Draw(control.Get(), 0);
  const std::vector<uint8_t> active = drawing.Draw(control.Get(), 1);
  const tq_rect r = control->GetRect();
  auto at = [&](const std::vector<uint8_t>& px, int x, int y) { return &px[(size_t(y) * 400 + x) * 4]; };
  // Between the outline and the inner outline: the lightened red background, opaque when active.
  const uint8_t* bg = at(active, int(r.x) + 2, int(r.y + r.height / 2));
  EXPECT_NEAR(bg[2], 255, 2);
  EXPECT_NEAR(bg[1], 228, 2);
  EXPECT_NEAR(bg[0], 228, 2);
  // Inactive popups are drawn at the configured opacity (0.5) over white.
  const uint8_t* faded = at(idle, int(r.x) + 2, int(r.y + r.height / 2));
  EXPECT_NEAR(faded[1], (228 + 255) / 2, 3);
  // The tail runs from the parent (page 20..40, view 360..380) to the popup: pixels between the
  // two change only when active.
  size_t idleTail = 0, activeTail = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x) {
      const bool inPopup = x >= r.x - 2 && x <= r.x + r.width + 2 && y >= r.y - 2 && y <= r.y + r.height + 2;
      if (inPopup) continue;
      idleTail += at(idle, x, y)[1] < 250;
      activeTail += at(active, x, y)[1] < 250;
    }
  EXPECT_EQ(idleTail, 0u);
  EXPECT_GT(activeTail, 100u);
}

TEST(PopupRenderer, SegmentExitIsWhereTheSegmentLeavesTheRectangle) {
  struct Case {
    tq_point to;
    bool leaves;
    double t;
  };
  const tq_rect rect(0, 0, 10, 10);
  const Case cases[] = {
      {{25, 5}, true, 0.25}, {{5, -15}, true, 0.25}, {{8, 8}, false, 0}, {{45, 45}, true, 0.125}};
  for (const Case& c : cases) {
    double t = -1;
    EXPECT_EQ(Graphics::SegmentExit(rect, {5, 5}, c.to, t), c.leaves);
    if (c.leaves) EXPECT_NEAR(t, c.t, 1e-12);
  }
}

}  // namespace
}  // namespace TQ::Controls
