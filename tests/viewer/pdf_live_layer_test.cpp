// The PDF controller's live layer and its input over live.pdf (tests/data/make_viewer_fixtures.py):
// what stays out of the page cache and is drawn over it, the decorations at the widgets, the
// pointer triggers of hit annotations and Tab between widgets.

#include "engine/viewer/pdf_live_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/bitmaps/cache_data.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/security/signatures/signature.h"
#include "engine/viewer/controls/control.h"
#include "engine/viewer/controls/control_popup.h"
#include "engine/viewer/controls/text_editor.h"
#include "engine/viewer/livenotes/controller_dyn_notes.h"
#include "engine/viewer/livenotes/dyn_note_kinds.h"
#include "engine/viewer/page_cache.h"
#include "engine/viewer/pdf_controller.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/viewer_config.h"
#include "tests/common/make_pdf.h"
#include "tests/viewer/vhost/viewer_host.h"

namespace TQ::Viewer {
namespace {

using Testing::CViewerHost;
using Testing::Pixel;

std::string Ascii(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

std::string NameOf(IRefObject* object) {
  // A control stands for the widget it edits.
  ISmartPtr<PDF::IAnnot> edited;
  if (auto* control = dynamic_cast<Controls::IControl*>(object)) {
    edited = control->GetAnnot();
    object = edited.Get();
  }
  auto* widget = dynamic_cast<PDF::IWidget*>(object);
  ISmartPtr<PDF::IFormField> field = widget ? widget->GetWidgetField() : nullptr;
  ISmartPtr<IStr> name = field ? field->GetFullName() : nullptr;
  if (name) return Ascii(name->GetText());
  auto* annot = dynamic_cast<PDF::IAnnot*>(object);
  return annot ? "kind " + std::to_string(annot->GetSubtype()) : "";
}

class LiveLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = PDF::CDoc::CreateNew();
    const std::string path = std::string(TQ_VIEWER_FIXTURE_DIR) + "/" + file;
    doc->OpenFile(std::u16string(path.begin(), path.end()).c_str(), 0);
    viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
    host.viewer->GetConfig()->SetRenderOptionA(0);
    host.viewer->AttachDocument(viewable.Get());
    // One point, one pixel: 96 dpi × 0.75 / 72.
    host.viewer->GetCanvas()->SetZoom(0.75);
    host.sink.onEvent = [this](IViewerEvent* e) {
      if (auto* a = dynamic_cast<IViewerEvent_PDF_Annot*>(e))
        triggers.push_back({a->GetTrigger(), NameOf(a->GetAnnot().Get())});
    };
  }
  void TearDown() override { host.sink.onEvent = nullptr; }
  IViewerConfigPDF* PDFConfig() { return host.viewer->GetConfig()->GetPDFConfig(); }
  // A point of a page in PDF user space (y up), in the view.
  tq_point View(int32_t page, double x, double y) {
    tq_rect r;
    host.viewer->GetCanvas()->GetPageRect(page, r);
    const tq_point o = host.viewer->GetCanvas()->GetViewOrigin();
    return {r.x + o.x + x, r.y + o.y + 792 - y};
  }
  void Click(int32_t page, double x, double y) {
    const tq_point p = View(page, x, y);
    host.Press(int32_t(p.x), int32_t(p.y));
    host.Release(int32_t(p.x), int32_t(p.y));
  }
  std::string Current() { return NameOf(host.viewer->GetCanvas()->GetCurrentObject()); }
  Pixel At(int32_t page, double x, double y) {
    const tq_point p = View(page, x, y);
    return host.At(uint32_t(p.x), uint32_t(p.y));
  }

  CViewerHost host{700, 1700};
  std::string file = "live.pdf";
  ISmartPtr<PDF::CDoc> doc;
  ISmartPtr<IViewableDocument> viewable;
  std::vector<std::pair<int32_t, std::string>> triggers;
};

TEST_F(LiveLayer, TabFollowsThePagesAndTheirWidgetOrderWithoutWrapping) {
  PDFConfig()->SetWidgetSwitch(true);
  host.DrawAll();
  Click(0, 100, 495);
  ASSERT_EQ(Current(), "a");
  // b is read-only and d hidden; the signature field is reached; page 2 follows page 1.
  const std::vector<std::string> forwards = {"c", "sig", "e", "f"};
  for (const std::string& name : forwards) {
    triggers.clear();
    EXPECT_TRUE(host.Key(9));
    EXPECT_EQ(Current(), name);
  }
  EXPECT_FALSE(host.Key(9));
  EXPECT_EQ(Current(), "f");
  const std::vector<std::string> backwards = {"e", "sig", "c", "a"};
  for (const std::string& name : backwards) {
    triggers.clear();
    EXPECT_TRUE(host.Key(9, KeyDown | KeyShift));
    EXPECT_EQ(Current(), name);
  }
  EXPECT_EQ(triggers,
            (std::vector<std::pair<int32_t, std::string>>{{TriggerBlur, "c"}, {TriggerFocus, "a"}}));
  EXPECT_FALSE(host.Key(9, KeyDown | KeyShift));
  EXPECT_EQ(Current(), "a");
  // Without the widget switch Tab is not the controller's.
  PDFConfig()->SetWidgetSwitch(false);
  EXPECT_FALSE(host.Key(9));
}

TEST_F(LiveLayer, APressFiresItsTriggersAndAReadOnlyFieldTakesFocus) {
  PDFConfig()->SetWidgetSwitch(true);
  host.DrawAll();
  Click(0, 100, 495);
  triggers.clear();
  Click(0, 100, 445);
  EXPECT_EQ(Current(), "b");
  EXPECT_EQ(triggers,
            (std::vector<std::pair<int32_t, std::string>>{
                {TriggerMouseDown, "b"}, {TriggerBlur, "a"}, {TriggerFocus, "b"}, {TriggerMouseUp, "b"}}));
  // The field's control is current and takes a second press inside it: no new focus.
  EXPECT_EQ(host.viewer->GetCanvas()->GetCurrentObject()->GetType(), Controls::kControlObjectType);
  triggers.clear();
  Click(0, 150, 445);
  EXPECT_EQ(triggers, (std::vector<std::pair<int32_t, std::string>>{}));
  // A press beside every annotation clears the current object.
  Click(0, 400, 300);
  EXPECT_EQ(host.viewer->GetCanvas()->GetCurrentObject(), nullptr);
}

TEST_F(LiveLayer, EntriesFollowTheWidgetSwitchAndSurviveAToolSwitchDuringAPress) {
  auto* controller = dynamic_cast<CViewerPDFController*>(host.viewer->GetController());
  ASSERT_NE(controller, nullptr);
  auto controls = [&] {
    size_t withControl = 0;
    for (const LiveEntry& e : controller->GetLiveLayer().GetEntries()) withControl += e.control != nullptr;
    return std::make_pair(controller->GetLiveLayer().GetEntries().size(), withControl);
  };
  // Switch off: the five live kinds and the seven widgets of both pages, none with a control.
  host.DrawAll();
  EXPECT_EQ(controls(), std::make_pair(size_t{5 + 7 + 1}, size_t{0}));
  // Switch on: every widget but the signature field's gets its control.
  PDFConfig()->SetWidgetSwitch(true);
  host.viewer->GetConfig()->NotifyChanged();
  host.DrawAll();
  EXPECT_EQ(controls(), std::make_pair(size_t{5 + 7 + 1}, size_t{6}));
  // A handler that switches the tool while the press is handled changes nothing.
  host.sink.onEvent = [&](IViewerEvent* e) {
    if (auto* a = dynamic_cast<IViewerEvent_PDF_Annot*>(e); a && a->GetTrigger() == TriggerMouseDown)
      controller->SetToolMode(true, nullptr);
  };
  Click(0, 100, 495);
  EXPECT_EQ(controls(), std::make_pair(size_t{5 + 7 + 1}, size_t{6}));
  EXPECT_EQ(Current(), "a");
}

TEST_F(LiveLayer, MovesFireExitBeforeEnterAndNoneWhilePressed) {
  PDFConfig()->SetInteractiveAnnots(0x10 | 0x20 | 0x2000000);
  auto move = [&](int32_t page, double x, double y) {
    const tq_point p = View(page, x, y);
    host.Move(int32_t(p.x), int32_t(p.y));
  };
  move(0, 120, 700);
  move(0, 250, 700);
  const std::string square = "kind 16", circle = "kind 32";
  EXPECT_EQ(triggers,
            (std::vector<std::pair<int32_t, std::string>>{
                {TriggerPointerEnter, square}, {TriggerPointerExit, square}, {TriggerPointerEnter, circle}}));
  triggers.clear();
  const tq_point p = View(0, 250, 700);
  host.Press(int32_t(p.x), int32_t(p.y));
  move(0, 120, 700);
  EXPECT_EQ(triggers, (std::vector<std::pair<int32_t, std::string>>{{TriggerMouseDown, circle}}));
  host.Release(int32_t(p.x), int32_t(p.y));
  // A Redact annotation without QuadPoints is hit by its rectangle.
  triggers.clear();
  move(1, 350, 625);
  EXPECT_EQ(triggers, (std::vector<std::pair<int32_t, std::string>>{{TriggerPointerExit, circle},
                                                                    {TriggerPointerEnter, "kind 33554432"}}));
}

// Hovering over a selectable redaction draws its rollover appearance (green in live.pdf) in
// place of the normal one: the pixels change inside its rectangle and nowhere else, and leaving
// it brings the normal appearance back.
TEST_F(LiveLayer, HoverOverARedactionDrawsItsRolloverInsideItsRectangleOnly) {
  PDFConfig()->SetSelectableAnnots(0x2000000);
  host.viewer->GetConfig()->NotifyChanged();
  auto move = [&](int32_t page, double x, double y) {
    const tq_point p = View(page, x, y);
    host.Move(int32_t(p.x), int32_t(p.y));
    host.DrawAll();
  };
  move(1, 500, 100);
  const std::vector<uint8_t> normal = host.Pixels();
  move(1, 350, 625);
  const std::vector<uint8_t> hovered = host.Pixels();
  ASSERT_EQ(normal.size(), hovered.size());
  // The redaction's rectangle [300 600 400 650] in the view, one pixel of slack for the edges.
  const tq_point topLeft = View(1, 300, 650), bottomRight = View(1, 400, 600);
  const uint32_t width = 700;
  size_t inside = 0, outside = 0;
  for (size_t i = 0; i + 3 < normal.size(); i += 4) {
    if (std::equal(&normal[i], &normal[i] + 3, &hovered[i])) continue;
    const double x = double((i / 4) % width), y = double((i / 4) / width);
    const bool within =
        x >= topLeft.x - 1 && x <= bottomRight.x + 1 && y >= topLeft.y - 1 && y <= bottomRight.y + 1;
    (within ? inside : outside) += 1;
  }
  EXPECT_GT(inside, 1000u) << "the rollover appearance shows";
  EXPECT_EQ(outside, 0u);
  const Pixel green = At(1, 350, 625);
  EXPECT_GT(green.g, green.r + 60);
  move(1, 500, 100);
  EXPECT_EQ(host.Pixels(), normal);
}

// The page cache holds the page without the live kinds, pixel for pixel, and the view shows
// them over it.
TEST_F(LiveLayer, TheCachedPageNeverHoldsLiveKinds) {
  IViewerConfig* settings = host.viewer->GetConfig();
  settings->SetCacheSize(256);
  settings->NotifyChanged();
  auto cachedPage = [&] {
    host.DrawAll();
    IPageCache* cache = host.viewer->GetCanvas()->GetPageCache();
    double zoom = 0;
    int32_t rotation = 0;
    auto* bitmap = cache ? dynamic_cast<ICacheData*>(cache->Find(0, zoom, rotation)) : nullptr;
    std::vector<uint8_t> copy;
    if (!bitmap) return copy;
    uint32_t w = 0, h = 0;
    const uint8_t* bgra = bitmap->LockPixels(w, h);
    copy.assign(bgra, bgra + uint64_t{w} * h * 4);
    bitmap->UnlockPixels();
    return copy;
  };
  const std::vector<uint8_t> all = cachedPage();
  ASSERT_FALSE(all.empty());
  // The square's blue edge and the free text's box are drawn over the cached page.
  const Pixel edge = At(0, 62, 700);
  EXPECT_LT(edge.r, 60);
  EXPECT_GT(edge.b, 180);
  const Pixel freeText = At(0, 240, 600);
  EXPECT_GT(freeText.r, 200);
  PDFConfig()->SetShownAnnots(PDFConfig()->GetShownAnnots() & ~kLiveAnnotKinds);
  settings->NotifyChanged();
  const std::vector<uint8_t> without = cachedPage();
  ASSERT_EQ(all.size(), without.size());
  size_t differing = 0;
  for (size_t i = 0; i < all.size(); ++i) differing += all[i] != without[i];
  EXPECT_EQ(differing, 0u);
  EXPECT_NE(At(0, 62, 700), edge);
}

TEST_F(LiveLayer, TheCurrentAnnotationIsOutlinedInTheFrameColour) {
  PDFConfig()->SetSelectableAnnots(0x10 | 0x2000000);
  const ColorRecord frame = host.viewer->GetConfig()->GetFrameColor();
  const Pixel framePixel{frame.data[0], frame.data[1], frame.data[2]};
  struct Case {
    int32_t page;
    double x, y;          // a point inside
    double edgeX, edgeY;  // a point just inside the rectangle's edge
  };
  // The square, and the redaction without QuadPoints, outlined along their rectangles.
  const Case cases[] = {{0, 120, 700, 120, 739.6}, {1, 350, 625, 350, 649.6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    auto distance = [&](const Pixel& p) {
      return std::abs(p.r - framePixel.r) + std::abs(p.g - framePixel.g) + std::abs(p.b - framePixel.b);
    };
    host.DrawAll();
    const Pixel before = At(c.page, c.edgeX, c.edgeY);
    Click(c.page, c.x, c.y);
    host.DrawAll();
    // The one-pixel line straddles the edge: the pixel takes at least half the frame colour.
    const Pixel after = At(c.page, c.edgeX, c.edgeY);
    EXPECT_LE(distance(after) * 2, distance(before) + 6);
    EXPECT_GT(distance(before), 60);
    Click(c.page, 580, 30);
    host.DrawAll();
    EXPECT_EQ(At(c.page, c.edgeX, c.edgeY), before);
  }
}

TEST_F(LiveLayer, DecorationsSitAtTheirWidgets) {
  PDFConfig()->SetWidgetSwitch(true);
  IViewerConfig* settings = host.viewer->GetConfig();
  const uint32_t base = settings->GetDrawFlags();
  auto drawWith = [&](uint32_t flags) {
    settings->SetDrawFlags(base | flags);
    host.DrawAll();
    return host.Pixels();
  };
  // Pixels that differ between two views inside a rectangle of page 1 (PDF user space).
  auto differing = [&](const std::vector<uint8_t>& one, const std::vector<uint8_t>& two, double x0, double y0,
                       double x1, double y1) {
    const tq_point a = View(0, x0, y1), b = View(0, x1, y0);
    size_t n = 0;
    for (int32_t y = int32_t(a.y); y < int32_t(b.y); ++y)
      for (int32_t x = int32_t(a.x); x < int32_t(b.x); ++x) {
        const size_t i = (size_t(y) * 700 + size_t(x)) * 4;
        n += one[i] != two[i] || one[i + 1] != two[i + 1] || one[i + 2] != two[i + 2];
      }
    return n;
  };
  const std::vector<uint8_t> plain = drawWith(0);
  // Fillable a turns light blue, read-only b keeps its colours, required c gets a red ring.
  const std::vector<uint8_t> fields = drawWith(LiveDrawFillable | LiveDrawRequired);
  EXPECT_GT(differing(plain, fields, 62, 482, 218, 508), 156u * 26 * 9 / 10);
  const Pixel tinted = At(0, 200, 495);
  EXPECT_GT(int(tinted.b), int(tinted.r) + 20);
  EXPECT_EQ(differing(plain, fields, 60, 430, 220, 460), 0u);
  EXPECT_GT(differing(plain, fields, 70, 410.2, 210, 411.8), 100u);
  const Pixel ring = At(0, 140, 411);
  EXPECT_GT(ring.r, 200);
  EXPECT_LT(ring.g, 60);
  // The unsigned signature field shows its icon in its top-left corner and nowhere else.
  const std::vector<uint8_t> icons = drawWith(LiveDrawUnsignedIcon);
  EXPECT_GT(differing(plain, icons, 300, 410, 330, 440), 0u);
  EXPECT_EQ(differing(plain, icons, 332, 380, 460, 440), 0u);
  EXPECT_EQ(differing(plain, icons, 300, 380, 460, 408), 0u);
  // Field names are written inside the widgets, never beside them.
  const std::vector<uint8_t> names = drawWith(LiveDrawFieldNames);
  EXPECT_GT(differing(plain, names, 60, 480, 220, 510), 0u);
  EXPECT_EQ(differing(plain, names, 230, 320, 290, 520), 0u);
  // The hidden field d has no name drawn.
  EXPECT_EQ(differing(plain, names, 60, 330, 220, 360), 0u);
}

// A drawing of one page alone shows its widgets as the view does: through their controls with
// the switch on, through their appearances without; a page out of view keeps them in the page.
TEST_F(LiveLayer, ASinglePageDrawingShowsTheWidgetsAsTheViewDoes) {
  auto* controller = dynamic_cast<CViewerPDFController*>(host.viewer->GetController());
  ASSERT_NE(controller, nullptr);
  struct Case {
    bool widgetSwitch;
    uint32_t viewHeight;
    int32_t page;
    double x, y;  // inside a widget, beside its text
  };
  const Case cases[] = {{false, 1700, 0, 200, 495},
                        {true, 1700, 0, 200, 495},
                        {true, 1700, 1, 200, 715},
                        {true, 400, 1, 200, 715}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.widgetSwitch << " " << c.viewHeight << " " << c.page);
    PDFConfig()->SetWidgetSwitch(c.widgetSwitch);
    host.viewer->GetConfig()->NotifyChanged();
    host.Resize(700, c.viewHeight);
    host.DrawAll();
    const std::vector<int32_t>& visible = host.viewer->GetCanvas()->GetVisiblePages();
    const bool inView = std::find(visible.begin(), visible.end(), c.page) != visible.end();
    EXPECT_EQ(inView, c.viewHeight > 400 || c.page == 0);
    ISmartPtr<Graphics::CD2DBitmapContext> page =
        OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(612, 792, 96.0, 96.0, false);
    ASSERT_TRUE(page->BeginDraw());
    page->Clear(ColorRecord{ColorTagRGB8, {255, 255, 255}, 0}, true, 1.0);
    controller->DrawPage(page.Get(), uint32_t(c.page), tq_matrix(1, 0, 0, 1, 0, 0), true);
    page->EndDraw();
    uint32_t w = 0, h = 0;
    const uint8_t* bgra = page->LockPixels(w, h);
    ASSERT_TRUE(bgra);
    const uint8_t* q = bgra + (uint64_t(792 - c.y) * w + uint64_t(c.x)) * 4;
    const Pixel drawn{q[2], q[1], q[0]};
    page->UnlockPixels();
    // The widgets' own fill, light yellow.
    EXPECT_NEAR(drawn.r, 255, 2);
    EXPECT_NEAR(drawn.g, 255, 2);
    EXPECT_NEAR(drawn.b, 217, 2);
    if (inView) {
      EXPECT_EQ(drawn, At(c.page, c.x, c.y));
    }
  }
}

// popup.pdf: a red Text note at (100, 600, 24, 24) whose popup the file keeps open, edited in edit
// mode 3 through the PDF controller.
class PopupNotes : public LiveLayer {
 protected:
  void SetUp() override {
    file = "popup.pdf";
    host.viewer->GetConfig()->GetPDFConfig()->SetEditMode(3);
    LiveLayer::SetUp();
    controller = dynamic_cast<CViewerPDFController*>(host.viewer->GetController());
    ASSERT_NE(controller, nullptr);
    host.DrawAll();
  }
  Controls::CControlPopup* Popup() {
    for (const LiveEntry& e : controller->GetLiveLayer().GetEntries())
      if (auto* popup = dynamic_cast<Controls::CControlPopup*>(e.control.Get())) return popup;
    return nullptr;
  }
  ISmartPtr<PDF::IAnnot> Note() {
    for (const LiveEntry& e : controller->GetLiveLayer().GetEntries())
      if (e.annotation->GetSubtype() == 0x1) return e.annotation;
    return nullptr;
  }
  bool OpenInFile() {
    ISmartPtr<PDF::IAnnot> note = Note();
    PDF::IMarkupOperations* markup = note ? PDF::GetMarkupOperations(note.Get()) : nullptr;
    ISmartPtr<PDF::IPopup> popup = markup ? markup->GetPopup() : nullptr;
    return popup && popup->GetOpen();
  }
  std::u16string Contents() {
    ISmartPtr<IStr> text = Note()->GetContents();
    return text && text->GetText() ? std::u16string(text->GetText()) : u"";
  }
  void ClickNote() { Click(0, 105, 605); }
  void ClickPart(int32_t part) {
    tq_rect r{};
    Popup()->GetPartRect(part, r);
    const int32_t x = int32_t(r.x + r.width / 2), y = int32_t(r.y + r.height / 2);
    host.Press(x, y);
    host.Release(x, y);
  }
  CViewerPDFController* controller = nullptr;
};

TEST_F(PopupNotes, AClickOnTheNoteOpensItsPopupAndTheNextClosesIt) {
  Controls::CControlPopup* popup = Popup();
  ASSERT_TRUE(popup);
  EXPECT_TRUE(popup->IsVisible());
  EXPECT_FALSE(popup->IsActive());
  // The press that makes the note current starts the editing; its release leaves the popup open.
  const tq_point note = View(0, 105, 605);
  host.Press(int32_t(note.x), int32_t(note.y));
  EXPECT_EQ(host.viewer->GetCanvas()->GetCurrentObject(), popup);
  EXPECT_TRUE(popup->IsActive());
  host.Release(int32_t(note.x), int32_t(note.y));
  EXPECT_TRUE(popup->IsVisible());
  // The next click closes it, in the file too; the one after opens it for editing again.
  ClickNote();
  EXPECT_FALSE(popup->IsVisible());
  EXPECT_FALSE(popup->IsActive());
  EXPECT_FALSE(OpenInFile());
  ClickNote();
  EXPECT_TRUE(popup->IsVisible());
  EXPECT_TRUE(popup->IsActive());
  // Losing the view's focus stops the editing, writing what was typed, and leaves it open.
  popup->GetTextEditor()->InsertText(u"typed ");
  host.viewer->SetFocused(false);
  EXPECT_FALSE(popup->IsActive());
  EXPECT_TRUE(popup->IsVisible());
  EXPECT_EQ(Contents(), u"typed note");
  host.viewer->SetFocused(true);
  EXPECT_TRUE(popup->IsActive());
}

TEST_F(PopupNotes, LeavingTheNoteStopsItsEditingAndClosesItOnlyInEditModeOne) {
  struct Case {
    int32_t editMode;
    bool stillShown;
  };
  for (const Case& c : {Case{3, true}, Case{1, false}}) {
    SCOPED_TRACE(c.editMode);
    PDFConfig()->SetEditMode(c.editMode);
    controller->SetToolMode(false, nullptr);  // a new list for the mode
    host.DrawAll();
    Controls::CControlPopup* popup = Popup();
    ASSERT_TRUE(popup);
    ClickNote();
    ASSERT_TRUE(popup->IsVisible());
    ASSERT_TRUE(popup->IsActive());
    Click(0, 500, 100);
    EXPECT_EQ(host.viewer->GetCanvas()->GetCurrentObject(), nullptr);
    EXPECT_FALSE(popup->IsActive());
    EXPECT_EQ(popup->IsVisible(), c.stillShown);
  }
}

TEST_F(PopupNotes, OverAToolAnOpenPopupTakesTheInputOverADimmedView) {
  IViewerConfig* settings = host.viewer->GetConfig();
  settings->SetBackgroundColor(ColorRecord{ColorTagRGB8, {0, 0, 0}, 0});
  host.DrawAll();
  const Pixel page = At(0, 500, 100), red = At(0, 112, 612);
  EXPECT_EQ(red, (Pixel{255, 0, 0}));
  host.viewer->SetToolMode(tool_mode_annot);
  host.DrawAll();
  ASSERT_TRUE(Popup());
  EXPECT_FALSE(Popup()->IsVisible());
  EXPECT_FALSE(controller->IsEditing());
  controller->SetCurrentObject(Note().Get(), 0);
  EXPECT_TRUE(host.viewer->OpenPopup(0, Note().Get(), true));
  Controls::CControlPopup* popup = Popup();
  EXPECT_TRUE(popup->IsVisible());
  EXPECT_TRUE(popup->IsActive());
  EXPECT_TRUE(controller->IsEditing());
  host.DrawAll();
  // The view behind is dimmed once, at a quarter of the background colour; the note itself is
  // drawn again over it.
  const Pixel dimmed = At(0, 500, 100);
  EXPECT_NEAR(dimmed.r, page.r * 0.75, 2);
  EXPECT_NEAR(dimmed.g, page.g * 0.75, 2);
  EXPECT_NEAR(dimmed.b, page.b * 0.75, 2);
  EXPECT_EQ(At(0, 112, 612), red);
  // The popup, not the tool, takes the pointer: its close button closes it in the file, and the
  // tool has the input again.
  ClickPart(Controls::CControlPopup::PartClose);
  EXPECT_FALSE(popup->IsVisible());
  EXPECT_FALSE(popup->IsActive());
  EXPECT_FALSE(controller->IsEditing());
  EXPECT_FALSE(OpenInFile());
  host.DrawAll();
  EXPECT_EQ(At(0, 500, 100), page);
}

// The viewer's own notes interleave with the PDF popups: a live note lies under an open popup.
TEST_F(PopupNotes, LiveNotesLieUnderThePDFPopups) {
  auto* notes = static_cast<CCanvas*>(host.viewer->GetCanvas())->GetLiveNotes(true);
  ISmartPtr<IDynNote> note = notes->CreateNote(0, DynNoteRectangle);
  auto* square = dynamic_cast<IDynSquare*>(note.Get());
  ASSERT_TRUE(square);
  tq_rect r{};
  Popup()->GetPartRect(Controls::CControlPopup::PartContents, r);
  // The rectangle note covers the page under the popup's contents area.
  square->SetRect({0, 0, 612, 792});
  ColorRecord blue{ColorTagRGBA8, {0, 0, 255, 255}, 0};
  square->SetFillColor(blue);
  notes->Reset(0);
  host.DrawAll();
  EXPECT_EQ(At(0, 500, 100), (Pixel{0, 0, 255}));
  EXPECT_NE(host.At(uint32_t(r.x + r.width / 2), uint32_t(r.y + r.height / 2)), (Pixel{0, 0, 255}));
}

// Widgets and annotations whose geometry is empty, degenerate, huge or missing cost nothing but
// themselves: drawing, moving, pressing and Tab go on over the rest of the page.
TEST(LiveLayerHostile, BrokenGeometryCostsOnlyItsAnnotation) {
  const std::vector<std::string> rects = {"[0 0 0 0]", "[10 10 10 10]",     "[1e308 1e308 -1e308 -1e308]",
                                          "[1 2 3]",   "[(a) (b) (c) (d)]", "[100 100 200 1e30]"};
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] >> >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", ""};
  std::string annots;
  for (size_t i = 0; i < rects.size(); ++i) {
    const std::string num = std::to_string(4 + 2 * i);
    annots += num + " 0 R " + std::to_string(5 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (w" + std::to_string(i) + ") /Rect " +
                      rects[i] + " /MaxLen 2147483648 /DA (0 g /Helv 0 Tf) >>");
    objects.push_back("<< /Type /Annot /Subtype /Redact /Rect " + rects[i] + " /QuadPoints [1 2 (x) 4] >>");
  }
  objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + annots + "] >>";
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  {
    const std::string bytes = TQ::Testing::MakePdf(objects);
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->Rewind();
    doc->Open(stream.Get());
  }
  ISmartPtr<IViewableDocument> viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
  CViewerHost host(400, 400);
  IViewerConfig* settings = host.viewer->GetConfig();
  settings->GetPDFConfig()->SetWidgetSwitch(true);
  settings->GetPDFConfig()->SetInteractiveAnnots(0x2000000);
  settings->SetDrawFlags(settings->GetDrawFlags() | LiveDrawFillable | LiveDrawRequired | LiveDrawFieldNames);
  host.viewer->AttachDocument(viewable.Get());
  host.DrawAll();
  for (int32_t y = 0; y < 400; y += 37)
    for (int32_t x = 0; x < 400; x += 41) {
      host.Move(x, y);
      host.Press(x, y);
      host.Release(x, y);
      host.Key(9);
      host.Key(9, KeyDown | KeyShift);
    }
  host.DrawAll();
  host.viewer->AttachDocument(nullptr);
}

// A link under the pointer wins over any other annotation there, whatever their order on the
// page, while links are interactive; otherwise the first annotation hit is.
TEST(LiveLayerHitTest, ALinkWinsOverASquareItOverlaps) {
  struct Case {
    bool linkFirst;
    uint32_t kinds;
    uint32_t hit;
  };
  const Case cases[] = {
      {false, 0x12, 0x2}, {true, 0x12, 0x2}, {false, 0x10, 0x10}, {true, 0x10, 0x10}, {false, 0x0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.linkFirst << " " << c.kinds);
    const std::string link = "<< /Type /Annot /Subtype /Link /Rect [50 50 150 150] /Border [0 0 0] >>";
    const std::string square = "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] >>";
    const std::string bytes = TQ::Testing::MakePdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R] >>",
         c.linkFirst ? link : square, c.linkFirst ? square : link});
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->Rewind();
    ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
    doc->Open(stream.Get());
    ISmartPtr<IViewableDocument> viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
    CViewerHost host(400, 400);
    host.viewer->AttachDocument(viewable.Get());
    host.viewer->GetCanvas()->SetZoom(0.75);
    auto* controller = dynamic_cast<CViewerPDFController*>(host.viewer->GetController());
    ASSERT_NE(controller, nullptr);
    tq_rect r;
    host.viewer->GetCanvas()->GetPageRect(0, r);
    const tq_point o = host.viewer->GetCanvas()->GetViewOrigin();
    // PDF (125, 125), where both lie.
    int32_t page = -1;
    ISmartPtr<PDF::IAnnot> hit =
        controller->HitTest(int32_t(r.x + o.x + 125), int32_t(r.y + o.y + 175), c.kinds, page);
    EXPECT_EQ(hit ? hit->GetSubtype() : 0u, c.hit);
    if (hit) {
      EXPECT_EQ(page, 0);
    }
    host.viewer->AttachDocument(nullptr);
  }
}

TEST(SignatureIcons, StatusesChooseTheirIcons) {
  struct Case {
    uint32_t flags;
    SignatureIconState state;
    int32_t icon;
  };
  using namespace PDF;
  const Case cases[] = {
      {LiveDrawUnsignedIcon, {false, 0, 0, 0}, 21},
      {LiveDrawUnsignedIcon, {true, SignatureValid, 0, 0}, 0},
      {LiveDrawUnsignedIcon, {true, SignatureUnsigned, 0, 0}, 21},
      {LiveDrawSignatureIcons, {false, 0, 0, 0}, 0},
      {LiveDrawSignatureIcons, {true, SignatureInvalid, 0, 0}, 27},
      {LiveDrawSignatureIcons, {true, SignatureValidChanged, 0, 0}, 25},
      {LiveDrawSignatureIcons, {true, SignatureValid, SubFilterRfc3161, 0}, 22},
      {LiveDrawSignatureIcons, {true, SignatureValid, SubFilterPkcs7Detached, TimestampVerified}, 24},
      {LiveDrawSignatureIcons, {true, SignatureValid, SubFilterPkcs7Detached, TimestampUnverified}, 27},
      {LiveDrawSignatureIcons, {true, SignatureValid, SubFilterPkcs7Detached, TimestampNone}, 26},
      {LiveDrawSignatureIcons, {true, SignatureCertified, 0, 0}, 23},
      {LiveDrawSignatureIcons, {true, SignatureCertifiedChanged, 0, 0}, 28},
      {LiveDrawSignatureIcons | LiveDrawUnsignedIcon, {true, SignatureUnsigned, 0, 0}, 21},
      {LiveDrawSignatureIcons, {true, SignatureUnknown, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.state.present << " " << c.state.status);
    EXPECT_EQ(SignatureIconId(c.flags, c.state), c.icon);
  }
}

}  // namespace
}  // namespace TQ::Viewer
