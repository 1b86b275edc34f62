// The rich-text box control: its text area inside the border and the inner margins, the parts a
// press starts in, the pointer answers, edits going into the box's rich text, and what its
// renderer draws of the fill and the border sides.

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/controls/control_rich_text_box.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "engine/xhtml/richtext/xhtml_text.h"
#include "engine/xhtml/richtext/xhtml_text_box.h"
#include "tests/common/engine_error.h"

namespace TQ::Controls {
namespace {

const tq_matrix kView(1, 0, 0, 1, 0, 0);

ColorRecord RGB8(uint8_t r, uint8_t g, uint8_t b) { return ColorRecord{ColorTagRGB8, {r, g, b}, 0}; }

struct Drawing {
  Drawing() {
    context = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(300, 200, 96, 96, false);
  }
  ISmartPtr<Graphics::CD2DControlRenderer> RendererFor(IControl* control) {
    auto renderer = Graphics::CreateControlRendererOfKind(context->GetD2DTarget(), control, &config, nullptr,
                                                          nullptr, 0, context.Get());
    renderer->SetTargetSize(tq_size{300, 200});
    return renderer;
  }
  // The pixels (blue, green, red, alpha) of the control drawn over white.
  std::vector<uint8_t> Draw(IControl* control) {
    EXPECT_TRUE(context->BeginDraw());
    context->Clear(RGB8(255, 255, 255), true, 1);
    RendererFor(control)->Draw(kView, 1);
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

struct Box {
  ISmartPtr<XHTML::CXHTMLTextBox> source = XHTML::CXHTMLTextBox::Create();
  ISmartPtr<CControlRichTextBox> control;

  Box(double border, double inset, const tq_rect& rect) {
    if (border > 0) {
      source->SetBorderColor(RGB8(255, 0, 0));
      source->SetBorderWidth(border);
      source->SetBorderStyle(1);
    }
    source->SetInsets(inset, inset, inset, inset);
    ISmartPtr<IControl> made = source->CreateControl();
    control = ISmartPtr<CControlRichTextBox>(dynamic_cast<CControlRichTextBox*>(made.Get()));
    control->SetVisible(true);
    control->SetBoxRect(rect);
  }
  void Layout(Drawing& drawing) {
    control->SetView(kView, tq_rect(0, 0, 300, 200), 96, drawing.RendererFor(control.Get()).Get());
  }
  tq_rect Part(int32_t part) {
    tq_rect r{};
    control->GetPartRect(part, r);
    return r;
  }
};

void ExpectRect(const tq_rect& r, double x, double y, double w, double h) {
  EXPECT_NEAR(r.x, x, 1e-9);
  EXPECT_NEAR(r.y, y, 1e-9);
  EXPECT_NEAR(r.width, w, 1e-9);
  EXPECT_NEAR(r.height, h, 1e-9);
}

TEST(RichTextBoxControl, TextAreaLiesInsideTheBorderAndTheMargins) {
  Drawing drawing;
  {
    Box box(2, 3, tq_rect(50, 40, 200, 100));
    box.Layout(drawing);
    ExpectRect(box.Part(0), 55, 45, 190, 90);
    ExpectRect(box.Part(1), 51, 41, 198, 98);
    ExpectRect(box.Part(2), 50, 40, 200, 100);
    ExpectRect(box.Part(3), 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(box.control->GetBorderWidth(), 2);
    EXPECT_EQ(Testing::ErrorOf([&] { box.Part(5); }), ErrorOutOfRange);
    tq_rect bounds{};
    box.control->GetBounds(bounds);
    ExpectRect(bounds, 50, 40, 200, 100);
  }
  {
    // Margins taller than the box leave a text area of no height.
    Box box(0, 30, tq_rect(50, 40, 200, 40));
    box.Layout(drawing);
    EXPECT_EQ(box.Part(0).height, 0);
    EXPECT_EQ(box.control->GetBorderWidth(), 0);
  }
  {
    // At zoom 2 the parts and the border width follow the view.
    Box box(2, 3, tq_rect(10, 10, 100, 50));
    box.control->SetView(tq_matrix(2, 0, 0, 2, 0, 0), tq_rect(0, 0, 300, 200), 96,
                         drawing.RendererFor(box.control.Get()).Get());
    ExpectRect(box.Part(0), 30, 30, 180, 80);
    EXPECT_DOUBLE_EQ(box.control->GetBorderWidth(), 4);
  }
}

TEST(RichTextBoxControl, PressesOnTheBorderStartNoSelectionAndMovesAnswerHandled) {
  Drawing drawing;
  Box box(4, 3, tq_rect(50, 40, 200, 100));
  box.Layout(drawing);
  CControlRichTextBox* control = box.control.Get();
  // Every move answers handled while nothing is dragged, inside or outside.
  for (auto [x, y] : {std::pair{100, 80}, std::pair{5, 5}, std::pair{51, 41}}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(control->OnPointer(x, y, Viewer::PointerMove), ControlResultHandled);
  }
  EXPECT_TRUE(control->IsHovered());
  // A press on the border line (part 1) starts nothing in the editor.
  control->OnPointer(53, 80, Viewer::PointerPress);
  EXPECT_FALSE(control->IsPressing());
  EXPECT_EQ(control->GetPressedPart(), 1);
  control->OnPointer(53, 80, Viewer::PointerRelease);
  // A press in the text area drags the editor, and its release on the border still reaches it.
  control->OnPointer(100, 80, Viewer::PointerPress);
  EXPECT_TRUE(control->IsPressing());
  EXPECT_EQ(control->GetPressedPart(), 0);
  control->OnPointer(53, 80, Viewer::PointerRelease);
  EXPECT_FALSE(control->IsPressing());
  EXPECT_EQ(control->GetPressedPart(), 5);
  EXPECT_EQ(control->OnPointer(100, 80, Viewer::PointerWheel), ControlResultHandled);
  EXPECT_EQ(control->OnPointer(5, 5, Viewer::PointerWheel), ControlResultNone);
  EXPECT_EQ(control->OnPointer(5, 5, Viewer::PointerPress), ControlResultNone);
}

TEST(RichTextBoxControl, EditsGoIntoTheBoxsRichText) {
  Drawing drawing;
  Box box(1, 2, tq_rect(50, 40, 200, 100));
  box.source->GetRichText()->InsertText(0, u"Grüße", nullptr);
  ISmartPtr<IControl> made = box.source->CreateControl();
  auto* control = dynamic_cast<CControlRichTextBox*>(made.Get());
  ASSERT_TRUE(control);
  EXPECT_EQ(control->Editor().Text(), u"Grüße");
  EXPECT_EQ(control->GetSource(), box.source.Get());
  control->SetVisible(true);
  control->SetBoxRect(tq_rect(50, 40, 200, 100));
  control->SetView(kView, tq_rect(0, 0, 300, 200), 96, drawing.RendererFor(control).Get());
  control->SetActive(true, nullptr);
  control->Editor().SetCaretPos(5);
  control->Editor().InsertText(u" aus Köln");
  EXPECT_EQ(GetRefStringText(box.source->GetRichText()->GetText().Get()), u"Grüße aus Köln");
  EXPECT_EQ(control->OnKey(8, Viewer::KeyDown), TextEditorChanged);
  EXPECT_EQ(GetRefStringText(box.source->GetRichText()->GetText().Get()), u"Grüße aus Köl");
  control->SetReadOnly(true);
  control->Editor().InsertText(u"n");
  EXPECT_EQ(GetRefStringText(box.source->GetRichText()->GetText().Get()), u"Grüße aus Köl");
  // Inactive, keys are not taken.
  control->SetActive(false, nullptr);
  EXPECT_EQ(control->OnKey(8, Viewer::KeyDown), ControlResultNone);
}

// The border is drawn on the sides its mask names, and not at all when it is too thin or has no
// line style.
TEST(RichTextBoxRenderer, DrawsTheBorderSidesOfItsMask) {
  Drawing drawing;
  auto red = [](const std::vector<uint8_t>& pixels, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * 300 + x) * 4;
    return pixels[at + 2] > 200 && pixels[at + 1] < 60 && pixels[at] < 60;
  };
  struct Case {
    const char* name;
    double width;
    int32_t style;
    int32_t sides;
    bool left, top, right, bottom;
  } cases[] = {
      {"all", 4, 1, 15, true, true, true, true},
      {"left and right", 4, 1, 5, true, false, true, false},
      {"top and bottom", 4, 1, 10, false, true, false, true},
      {"too thin", 0.005, 1, 15, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Box box(c.width, 3, tq_rect(50, 40, 200, 100));
    box.source->SetEdgeValue(c.sides);
    if (c.width < 0.01) box.source->SetBorderStyle(c.style);
    const std::vector<uint8_t> pixels = drawing.Draw(box.control.Get());
    tq_rect border = box.Part(1);
    const int left = int(border.x), top = int(border.y), right = int(border.x + border.width),
              bottom = int(border.y + border.height), midX = int(border.x + border.width / 2),
              midY = int(border.y + border.height / 2);
    EXPECT_EQ(red(pixels, left, midY), c.left);
    EXPECT_EQ(red(pixels, midX, top), c.top);
    EXPECT_EQ(red(pixels, right, midY), c.right);
    EXPECT_EQ(red(pixels, midX, bottom), c.bottom);
    // Without a fill the inside stays white.
    const size_t at = (static_cast<size_t>(midY) * 300 + midX) * 4;
    EXPECT_EQ(pixels[at], 255);
  }
  // A fill covers the outer box.
  Box filled(0, 0, tq_rect(50, 40, 200, 100));
  filled.source->SetFillColor(RGB8(0, 0, 255));
  const std::vector<uint8_t> pixels = drawing.Draw(filled.control.Get());
  const size_t at = (static_cast<size_t>(60) * 300 + 60) * 4;
  EXPECT_EQ(pixels[at], 255);
  EXPECT_EQ(pixels[at + 2], 0);
}

}  // namespace
}  // namespace TQ::Controls
