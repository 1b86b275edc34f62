// The button control over real form fields: clicks and Space on check boxes, radio buttons and
// push buttons, the appearance each state draws, and the saved file as qpdf shows it.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/graphics/renderers/pdf/annot_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/viewer/controls/control_button.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "platform/wic/wic_bitmap.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/annotations/annot_test_doc.h"
#include "tests/pdf/content/content_support.h"

namespace TQ::Controls {
namespace {

using PDF::Test::CAnnotDoc;
using PDF::Test::Syntax;

// Normal on and off appearances and one down appearance, told apart by the widths of their
// boxes and their colours (objects 20, 21 and 22 of every file: blue, red, green).
std::string StateAppearances(const std::string& on) {
  return "/AP << /N << /" + on + " 20 0 R /Off 21 0 R >> /D << /" + on + " 22 0 R /Off 22 0 R >> >>";
}
void AddForms(std::vector<std::string>& objects) {
  while (objects.size() < 15) objects.push_back("<< >>");
  const char* colours[] = {"0 0 1", "1 0 0", "0 1 0"};
  for (int width : {20, 21, 22})
    objects.push_back(PDF::Content::Test::StreamObject(
        std::string(colours[width - 20]) + " rg 0 0 5 5 re f",
        "/Type /XObject /Subtype /Form /BBox [0 0 " + std::to_string(width) + " 10]"));
}

// Objects 1 catalog, 2 pages, 3 the 200 × 200 page listing `annots`, 4 the AcroForm listing
// `fields`, then `objects` from 5 on.
std::string FormFile(std::vector<std::string> objects, const std::string& fields, const std::string& annots) {
  AddForms(objects);
  std::vector<std::string> all = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + annots + "] >>",
      "<< /Fields [" + fields +
          "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
          "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> >>"};
  all.insert(all.end(), objects.begin(), objects.end());
  return Testing::MakePdf(all);
}

constexpr uint32_t kPress = Viewer::PointerPress, kRelease = Viewer::PointerRelease,
                   kMove = Viewer::PointerMove;

struct Doc {
  explicit Doc(const std::string& bytes) : doc(bytes) {}
  PDF::IWidget* Widget(uint32_t number) {
    return dynamic_cast<PDF::IWidget*>(
        PDF::CreateFieldObject(static_cast<PDF::IDictionary*>(doc.Object(number))));
  }
  ISmartPtr<CControlButton> Control(uint32_t number) {
    PDF::IWidget* widget = Widget(number);
    ISmartPtr<PDF::IFormField> field = widget->GetWidgetField();
    auto* button = dynamic_cast<PDF::IFieldButton*>(field.Get());
    auto control = ISmartPtr<CControlButton>::Adopt(new CControlButton(widget, button->GetButtonKind()));
    // Page (x, y) is view (x, 200 - y).
    control->SetView(tq_matrix(1, 0, 0, -1, 0, 200), tq_rect{0, 0, 200, 200}, 96, nullptr);
    return control;
  }
  std::string Entry(uint32_t number, const char* key) {
    return Syntax(static_cast<PDF::IDictionary*>(doc.Object(number)), key);
  }
  CAnnotDoc doc;
};

// A click at view (x, y): press and release, with the answers.
std::pair<int32_t, int32_t> Click(CControlButton* control, int32_t x, int32_t y) {
  const int32_t press = control->OnPointer(x, y, kPress);
  return {press, control->OnPointer(x, y, kRelease)};
}

std::string CheckBoxFile(const std::string& extraFlags = "", uint32_t annotFlags = 4) {
  return FormFile(
      {"<< /FT /Btn /T (box) /Type /Annot /Subtype /Widget /Rect [20 20 40 40] /F " +
       std::to_string(annotFlags) + " " + extraFlags + " /AS /Off " + StateAppearances("Yes") + " >>"},
      "5 0 R", "5 0 R");
}

TEST(ButtonControl, CheckBoxClicksToggleValueAndState) {
  Doc doc(CheckBoxFile());
  ISmartPtr<CControlButton> box = doc.Control(5);
  EXPECT_EQ(box->GetKind(), ControlButton);
  EXPECT_FALSE(box->KeepsAppearance());
  EXPECT_EQ(box->GetWidgetIndex(), 0u);
  EXPECT_EQ(Click(box.Get(), 30, 170), std::make_pair(4, 4));
  EXPECT_EQ(doc.Entry(5, "V"), "/Yes");
  EXPECT_EQ(doc.Entry(5, "AS"), "/Yes");
  EXPECT_EQ(Click(box.Get(), 30, 170), std::make_pair(4, 4));
  EXPECT_EQ(doc.Entry(5, "AS"), "/Off");
  EXPECT_EQ(doc.Entry(5, "V"), "(none)");

  // Pressed, moved out and released outside: nothing switches.
  EXPECT_EQ(box->OnPointer(30, 170, kPress), 4);
  EXPECT_EQ(box->OnPointer(100, 100, kMove), 3);
  EXPECT_EQ(box->OnPointer(100, 100, kRelease), 1);
  EXPECT_EQ(doc.Entry(5, "AS"), "/Off");
  // A release without a press, or a press beside the control, is not the control's.
  EXPECT_EQ(box->OnPointer(30, 170, kRelease), 0);
  EXPECT_EQ(box->OnPointer(100, 100, kPress), 0);
}

TEST(ButtonControl, SavedCheckBoxAsQpdfReadsIt) {
  Doc doc(CheckBoxFile());
  ISmartPtr<CControlButton> box = doc.Control(5);
  Click(box.Get(), 30, 170);
  Testing::CTempFolder folder("orvane-controls");
  const std::string path = folder.Path() + "/checked.pdf";
  std::ofstream(path, std::ios::binary) << doc.doc.Saved();
  const Testing::ProgramResult shown = Testing::RunProgram({"qpdf", "--show-object=5", path});
  EXPECT_EQ(shown.status, 0) << shown.output;
  EXPECT_NE(shown.output.find("/AS /Yes"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("/V /Yes"), std::string::npos) << shown.output;
}

TEST(ButtonControl, RadioKidsStayExclusiveAndAClickOnTheOnKidKeepsIt) {
  // Kids A, B, A of one radio field: the two A kids go on and off together.
  const std::string kid = " /Type /Annot /Subtype /Widget /Parent 5 0 R /F 4 /AS /Off ";
  Doc doc(FormFile({"<< /FT /Btn /Ff 49152 /T (radio) /Kids [6 0 R 7 0 R 8 0 R] >>",
                    "<<" + kid + "/Rect [10 10 30 30] " + StateAppearances("A") + " >>",
                    "<<" + kid + "/Rect [40 10 60 30] " + StateAppearances("B") + " >>",
                    "<<" + kid + "/Rect [70 10 90 30] " + StateAppearances("A") + " >>"},
                   "5 0 R", "6 0 R 7 0 R 8 0 R"));
  struct Case {
    uint32_t kid;
    int32_t x;
    const char* states;
  };
  const Case cases[] = {{7, 50, "/Off/B/Off"},
                        {6, 20, "/A/Off/A"},
                        {6, 20, "/A/Off/A"},
                        {8, 80, "/A/Off/A"},
                        {7, 50, "/Off/B/Off"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kid);
    ISmartPtr<CControlButton> control = doc.Control(c.kid);
    EXPECT_EQ(control->GetWidgetIndex(), c.kid - 6);
    EXPECT_EQ(Click(control.Get(), c.x, 180), std::make_pair(4, 4));
    EXPECT_EQ(doc.Entry(6, "AS") + doc.Entry(7, "AS") + doc.Entry(8, "AS"), c.states);
  }
}

TEST(ButtonControl, ReadOnlyFieldsAndWidgetsAndForeignWidgetsNeverSwitch) {
  {
    // Ff 1: the field is read-only. The press still passes on (for the widget's actions).
    Doc doc(CheckBoxFile("/Ff 1"));
    ISmartPtr<CControlButton> box = doc.Control(5);
    EXPECT_EQ(Click(box.Get(), 30, 170), std::make_pair(4, 1));
    EXPECT_EQ(doc.Entry(5, "AS"), "/Off");
  }
  {
    // F 0x44: the widget is read-only. Space highlights it without pressing or switching.
    Doc doc(CheckBoxFile("", 0x44));
    ISmartPtr<CControlButton> box = doc.Control(5);
    EXPECT_EQ(box->OnKey(32, Viewer::KeyDown), 3);
    EXPECT_TRUE(box->IsInside());
    EXPECT_FALSE(box->IsPressed());
    EXPECT_EQ(box->OnKey(32, 0), 3);
    EXPECT_EQ(doc.Entry(5, "AS"), "/Off");
  }
  {
    // Space on an ordinary check box switches it on the release; other keys do nothing.
    Doc doc(CheckBoxFile());
    ISmartPtr<CControlButton> box = doc.Control(5);
    EXPECT_EQ(box->OnKey(13, Viewer::KeyDown), 1);
    EXPECT_EQ(box->OnKey(32, Viewer::KeyDown), 3);
    EXPECT_TRUE(box->IsPressed());
    EXPECT_EQ(doc.Entry(5, "AS"), "/Off");
    EXPECT_EQ(box->OnKey(32, 0), 3);
    EXPECT_EQ(doc.Entry(5, "AS"), "/Yes");
  }
  {
    // A kid whose Parent does not list it is no widget of the field.
    Doc doc(FormFile({"<< /FT /Btn /T (box) /Kids [6 0 R] >>",
                      "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [10 10 30 30] /AS /Off " +
                          StateAppearances("Yes") + " >>",
                      "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [40 10 60 30] /AS /Off " +
                          StateAppearances("Yes") + " >>"},
                     "5 0 R", "6 0 R 7 0 R"));
    ISmartPtr<CControlButton> stray = doc.Control(7);
    EXPECT_EQ(stray->GetWidgetIndex(), CControlButton::kNotFound);
    EXPECT_EQ(Click(stray.Get(), 50, 180), std::make_pair(4, 1));
    EXPECT_EQ(doc.Entry(7, "AS"), "/Off");
  }
}

TEST(ButtonControl, AppearanceFollowsHoverAndPress) {
  // Off: normal 21, down 22, no rollover (the normal appearance stands in for it).
  Doc doc(CheckBoxFile());
  ISmartPtr<CControlButton> box = doc.Control(5);
  auto width = [&] {
    ISmartPtr<IRefObject> form = ISmartPtr<IRefObject>::Adopt(box->GetAppearance(false));
    auto* composite = dynamic_cast<PDF::IXOForm*>(form.Get());
    tq_rect bbox{};
    return composite && composite->GetBBox(bbox) ? bbox.width : -1.0;
  };
  EXPECT_EQ(width(), 21);
  EXPECT_EQ(box->OnPointer(30, 170, kMove), 3);
  EXPECT_EQ(width(), 21);
  box->OnPointer(30, 170, kPress);
  EXPECT_EQ(width(), 22);
  box->OnPointer(30, 170, kRelease);
  // On now, hovered and not pressed: the normal on appearance.
  EXPECT_EQ(width(), 20);
  EXPECT_EQ(box->OnPointer(150, 10, kMove), 3);
  EXPECT_EQ(width(), 20);
  box->OnPointer(30, 170, kMove);
  box->OnPointer(30, 170, kPress);
  box->SetActive(false, nullptr);
  EXPECT_FALSE(box->IsPressed());
}

// The check box drawn through its renderer and the annotation renderer, against the appearance of
// its state drawn straight onto the widget rectangle: pixel for pixel, idle, hovered and pressed.
TEST(ButtonControl, DrawsTheAppearanceOfItsStateLikeTheAnnotationRenderer) {
  Doc doc(CheckBoxFile());
  ISmartPtr<CControlButton> box = doc.Control(5);
  const tq_matrix view(1, 0, 0, -1, 0, 200);
  auto draw =
      [&](const std::function<void(Graphics::CD2DBitmapContext*, Graphics::IPDFAnnotRenderer*)>& paint) {
        ISmartPtr<Graphics::CD2DBitmapContext> context =
            OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(200, 200, 96, 96, false);
        ColorRecord white{};
        white.tag = ColorTagRGB8;
        white.data[0] = white.data[1] = white.data[2] = 255;
        EXPECT_TRUE(context->BeginDraw());
        context->Clear(white, true, 1);
        auto annots = ISmartPtr<Graphics::IPDFAnnotRenderer>::Adopt(context->CreatePDFAnnotRenderer());
        const tq_rect clip(0, 0, 200, 200);
        annots->Begin(view, &clip, 0);
        paint(context.Get(), annots.Get());
        context->EndDraw();
        TComPtr<IWICBitmapLock> lock;
        context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf());
        uint32_t size = 0;
        uint8_t* data = nullptr;
        lock->GetDataPointer(&size, &data);
        return std::vector<uint8_t>(data, data + size);
      };
  Viewer::CViewerConfig config;
  auto throughControl = [&] {
    return draw([&](Graphics::CD2DBitmapContext* context, Graphics::IPDFAnnotRenderer* annots) {
      ISmartPtr<Graphics::CD2DControlRenderer> renderer = Graphics::CreateControlRendererOfKind(
          context->GetD2DTarget(), box.Get(), &config, nullptr, annots, 0, nullptr);
      renderer->SetTargetSize(tq_size{200, 200});
      renderer->Draw(view, 0);
    });
  };
  auto direct = [&](uint32_t form) {
    return draw([&](Graphics::CD2DBitmapContext*, Graphics::IPDFAnnotRenderer* annots) {
      auto* xobject = dynamic_cast<PDF::IXOForm*>(
          PDF::GetXObject(static_cast<PDF::IStreamObject*>(doc.doc.Object(form))));
      ASSERT_TRUE(xobject);
      annots->DrawAppearance(xobject, tq_rect{20, 20, 20, 20}, false, 0);
    });
  };
  box->SetVisible(true);
  const std::vector<uint8_t> idle = throughControl();
  EXPECT_EQ(idle, direct(21));
  box->OnPointer(30, 170, kMove);
  EXPECT_EQ(throughControl(), direct(21));
  box->OnPointer(30, 170, kPress);
  const std::vector<uint8_t> pressed = throughControl();
  EXPECT_EQ(pressed, direct(22));
  EXPECT_NE(pressed, idle);
}

}  // namespace
}  // namespace TQ::Controls
