// The control base over real form widgets (what the widget's appearance characteristics give the
// control, visibility, bounds) and the text-field control: loading, editing, committing, the
// scroll indicator, the comb and hostile fields, and the text-box renderer that draws it.

#include "engine/viewer/controls/control_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/xfa/xfa_field.h"
#include "engine/viewer/controls/field_controls.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "tests/common/make_pdf.h"
#include "tests/pdf/annotations/annot_test_doc.h"
#include "tests/viewer/controls/xfa_text_form.h"

namespace TQ::Controls {
namespace {

using PDF::Test::CAnnotDoc;
using XFAForms::kBare;
using XFAForms::kCode;
using XFAForms::kNum;
using XFAForms::kRef;
using XFAForms::kSecret;
using XFAForms::XFADoc;

// One page 300 by 300 whose only annotation is object 5, a merged text field with `entries`;
// `extra` objects follow from 6 on.
std::string FieldFile(const std::string& entries, const std::vector<std::string>& extra = {},
                      const std::string& catalog = "") {
  // A reference such as 5 0 R relies on an object's place in this list: catalog 1, page tree 2,
  // page 3, form 4, widget 5. Inserting or reordering entries breaks those references and the
  // lookups of object 5. The catalog argument lands just before the closing brackets, so it can
  // add whole entries such as /OCProperties.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R " + catalog + ">>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R] >>",
      "<< /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
      "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> >>",
      "<< /Type /Annot /Subtype /Widget /P 3 0 R /T (f) /FT /Tx " + entries + " >>"};
  // Extra objects go last so that the five above keep their numbers; a test can then name its
  // first extra as 6 0 R, as the layer test does with /OC.
  objects.insert(objects.end(), extra.begin(), extra.end());
  return Testing::MakePdf(objects);
}

// Gives null when no field object can be made from object 5. The cast from doc.Object(5) is
// unchecked, so the file must hold a dictionary there.
PDF::IWidget* WidgetIn(CAnnotDoc& doc) {
  PDF::IFormField* field = PDF::CreateFieldObject(static_cast<PDF::IDictionary*>(doc.Object(5)));
  return field ? PDF::WidgetOf(field) : nullptr;
}

// Page 300 high shown upright at zoom 1: page y up becomes view y down.
tq_matrix PageView() { return tq_matrix(1, 0, 0, -1, 0, 300); }

// Passed to SetActive as the receiver of control events. As a fixture member it outlives the
// controls, which are locals of the test bodies.
class CSink final : public Viewer::IViewerEvents {
 public:
  bool OnEvent(Viewer::IViewerEvent* event) override {
    codes.push_back(event->GetType());
    return true;
  }
  std::vector<uint32_t> codes;
};

// Ignores what it is told; a test registers it only so that the control has a caret callback at
// all.
class CCaretSink final : public Viewer::ITextEditCallback {
 public:
  void OnCaretChanged(Viewer::ITextEditorView*, bool) override {}
};

class ControlTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bitmap is as large as the page, 300 by 300, and PageView maps one page unit to one view
    // unit. Positions in the tests can therefore be worked out by hand: page (x, y) is pixel (x,
    // 300 - y).
    m_context = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(300, 300, 96, 96, false);
    m_renderer = ISmartPtr<Graphics::CD2DControlRenderer>::Adopt(
        new Graphics::CD2DControlRenderer(m_context->GetD2DTarget(), nullptr, &m_config, nullptr, nullptr));
  }
  // Builds the control over object 5 and gives it a view. With activate false the value is not
  // loaded for editing, which is enough for tests of look, bounds and visibility. Adopt takes over
  // the reference that new returns, so the count stays at 1. The control works on the document's
  // objects, so the document is declared before it and destroyed after it.
  ISmartPtr<CControlText> Open(CAnnotDoc& doc, bool activate = true) {
    auto control = ISmartPtr<CControlText>::Adopt(new CControlText(WidgetIn(doc)));
    if (activate) control->SetActive(true, &m_sink);
    control->SetView(PageView(), tq_rect{0, 0, 300, 300}, 96, m_renderer.Get());
    return control;
  }
  // Reads the field and not the editor, so it shows what a commit has stored; text typed but not
  // committed does not appear here.
  static WString Value(CControlText* control) {
    return GetRefStringText(control->GetField()->GetValue().Get());
  }

  // The order of these members matters. The renderer is given the address of m_config and the
  // target of m_context, and members are destroyed in reverse order, so the renderer goes before
  // both.
  Viewer::CViewerConfig m_config;
  ISmartPtr<Graphics::CD2DBitmapContext> m_context;
  ISmartPtr<Graphics::CD2DControlRenderer> m_renderer;
  CSink m_sink;
};

TEST_F(ControlTextTest, TheWidgetLookComesFromItsAppearanceCharacteristics) {
  struct Case {
    const char* name;
    std::string entries;
    double fontSize, border, plainBorder;
    int32_t rotation;
    float text;
  };
  // Columns after the entries are font size, effective border width, plain border width, rotation
  // and the red part of the text colour. The two widths differ only for beveled and inset styles:
  // /W 2 with /S /B gives 4 against a plain 2. A widget without /BS counts as width 1.
  const Case cases[] = {
      {"automatic size becomes 12", "/Rect [10 10 110 30] /DA (/Helv 0 Tf 0 g)", 12, 1, 1, 0, 0},
      {"a beveled border doubles", "/Rect [10 10 110 30] /DA (/Helv 9 Tf 0 g) /BS << /W 2 /S /B >>", 9, 4, 2,
       0, 0},
      {"an inset border doubles", "/Rect [10 10 110 30] /DA (/Helv 9 Tf 0 g) /BS << /W 1 /S /I >>", 9, 2, 1,
       0, 0},
      {"white text on white turns grey", "/Rect [10 10 110 30] /DA (/Helv 10 Tf 1 g) /MK << /BG [1] >>", 10,
       1, 1, 0, 0},
      {"a turned widget", "/Rect [10 10 30 110] /DA (/Helv 10 Tf 0 g) /MK << /R 90 >>", 10, 1, 1, 90, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnnotDoc doc(FieldFile(c.entries));
    ISmartPtr<CControlText> control = Open(doc, false);
    const WidgetLook& look = control->GetLook();
    EXPECT_EQ(look.fontSize, c.fontSize);
    EXPECT_EQ(look.borderWidth, c.border);
    EXPECT_EQ(look.plainBorderWidth, c.plainBorder);
    EXPECT_EQ(look.rotation, c.rotation);
    EXPECT_GT(look.lineHeight, 0.5);
    const ColorRecord text = control->GetTextColor();
    if (std::string(c.name).find("grey") != std::string::npos) {
      EXPECT_NEAR(text.GetFloat(0), 0.0f, 1e-6);  // (1 - 1) * 0.8
    } else {
      EXPECT_NEAR(text.GetFloat(0), c.text, 1e-6);
    }
    EXPECT_EQ(control->GetType(), kControlObjectType);
    EXPECT_EQ(control->GetKind(), ControlText);
  }
}

TEST_F(ControlTextTest, BoundsRoundHalfUpAndHiddenWidgetsTakeNoHits) {
  struct Case {
    const char* name;
    std::string entries;
    double x;
    bool visible;
  };
  // /F holds the annotation flags: 2 is Hidden and 32 is NoView. The two hidden rows use the same
  // kind of rectangle as the visible ones, so only the flag can turn the hit away.
  const Case cases[] = {
      {"10.4 rounds down", "/Rect [10.4 10 110 30]", 10, true},
      {"10.5 rounds up", "/Rect [10.5 10 110 30]", 11, true},
      {"hidden", "/Rect [10 10 110 30] /F 2", 10, false},
      {"no view", "/Rect [10 10 110 30] /F 32", 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnnotDoc doc(FieldFile(c.entries));
    ISmartPtr<CControlText> control = Open(doc, false);
    tq_rect bounds{};
    // The qualified name calls the base template's GetBounds directly and bypasses virtual
    // dispatch, so the rounding of the widget base is tested whatever the text control does with
    // its own bounds.
    control->CControlWidget<IControlTextBox>::GetBounds(bounds);
    EXPECT_EQ(bounds.x, c.x);
    EXPECT_EQ(control->IsVisible(), c.visible);
    // View (50, 280) is page (50, 20), inside every rectangle above. View (200, 200) lies right of
    // x = 110 and misses in each row, visible or not.
    EXPECT_EQ(control->HitTest(50, 280), c.visible);
    EXPECT_FALSE(control->HitTest(200, 200));
  }
}

TEST_F(ControlTextTest, AWidgetInAHiddenLayerIsNotVisible) {
  CAnnotDoc doc(FieldFile("/Rect [10 10 110 30] /OC 6 0 R", {"<< /Type /OCG /Name (off) >>"},
                          "/OCProperties << /OCGs [6 0 R] /D << /OFF [6 0 R] >> >> "));
  // The rectangle and flags would make this widget visible. Only its optional content group,
  // listed under /OFF in the default configuration, hides it, and the hit test has to follow.
  ISmartPtr<CControlText> control = Open(doc, false);
  EXPECT_FALSE(control->IsVisible());
  EXPECT_FALSE(control->HitTest(50, 280));
}

TEST_F(ControlTextTest, ActivationLoadsTheValueAndPutsTheCaretAtItsEnd) {
  // /Ff 4096 is the multiline flag. The doubled backslashes reach the PDF as the escapes \r\n, so
  // the stored value has a two-character break. The control keeps a single carriage return for it,
  // which makes the length 3 + 1 + 3 = 7, and that is the caret position expected below.
  CAnnotDoc doc(FieldFile("/Rect [10 10 210 80] /Ff 4096 /V (one\\r\\ntwo) /DA (/Helv 10 Tf 0 g)"));
  ISmartPtr<CControlText> control = Open(doc);
  EXPECT_TRUE(control->IsLoaded());
  EXPECT_EQ(control->Text(), u"one\rtwo");
  EXPECT_EQ(control->GetCaretPos(), 7);
  EXPECT_EQ(control->GetEditor(), static_cast<Viewer::IRichTextEditorEx*>(control.Get()));
  // The editor's box is the widget in view space.
  tq_rect box{};
  // The widget's top edge, page y 80, becomes view y 300 - 80 = 220, and its width 210 - 10 = 200
  // is unchanged at zoom 1.
  control->GetBox(box);
  EXPECT_NEAR(box.x, 10, 1e-9);
  EXPECT_NEAR(box.y, 220, 1e-9);
  EXPECT_NEAR(box.width, 200, 1e-9);
  // The editor face counts with the control.
  Viewer::IRichTextEditorEx* editor = control->GetEditor();
  // The control starts with one reference, held by the smart pointer. Going to 2 and back to 1
  // through the editor interface proves there is a single shared count; the two calls must stay
  // paired or the control would leak or die early.
  EXPECT_EQ(editor->AddRef(), 2);
  EXPECT_EQ(editor->Release(), 1);
}

TEST_F(ControlTextTest, CommitWritesChangedTextOnlyAndRebuildsTheAppearance) {
  CAnnotDoc doc(FieldFile("/Rect [10 10 210 30] /V (abc) /DA (/Helv 10 Tf 0 g)"));
  ISmartPtr<CControlText> control = Open(doc);
  PDF::IDictionary* widget = static_cast<PDF::IDictionary*>(doc.Object(5));
  // The file has no /AP, so a null entry after this commit proves that unchanged text leaves the
  // widget's appearance alone.
  control->Commit(false);
  EXPECT_EQ(widget->GetDictionary("AP"), nullptr);
  // No caret call is needed: activation left the caret at the end, so abc becomes abcd.
  control->InsertText(u"d");
  control->Commit(false);
  EXPECT_EQ(Value(control.Get()), u"abcd");
  EXPECT_NE(widget->GetDictionary("AP"), nullptr);
  // Reactivation reloads the field: uncommitted typing is dropped.
  control->InsertText(u"e");
  control->SetActive(false, &m_sink);
  control->SetActive(true, &m_sink);
  control->SetView(PageView(), tq_rect{0, 0, 300, 300}, 96, m_renderer.Get());
  EXPECT_EQ(control->Text(), u"abcd");
}

TEST_F(ControlTextTest, EditingRowsRespectMaximumLengthsLinesAndCombs) {
  struct Case {
    const char* name;
    std::string entries;
    WString expected;
  };
  // Each row receives the same input, héllo, a line break and x, followed by one backspace. With a
  // limit of 5 the field is full at héllo and the backspace leaves héll. Without a limit x is
  // accepted and is what the backspace removes, leaving héllo, plus the break if the field is
  // multiline. A read-only field ignores both the text and the key.
  const Case cases[] = {
      {"comb of five", "/Ff 16777216 /MaxLen 5", u"h\u00E9ll"},
      {"single line drops the break", "", u"h\u00E9llo"},
      {"multiline with MaxLen 5", "/Ff 4096 /MaxLen 5", u"h\u00E9ll"},
      {"multiline keeps the break", "/Ff 4096", u"h\u00E9llo\r"},
      {"MaxLen 2^31 is no limit", "/MaxLen 2147483648", u"h\u00E9llo"},
      {"MaxLen -1 is no limit", "/MaxLen -1", u"h\u00E9llo"},
      {"read-only takes nothing", "/Ff 1 /V (kept)", u"kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnnotDoc doc(FieldFile("/Rect [10 10 210 60] /DA (/Helv 10 Tf 0 g) " + c.entries));
    ISmartPtr<CControlText> control = Open(doc);
    control->InsertText(u"h\u00E9llo\r\nx");
    control->OnKey(8, Viewer::KeyDown);
    // Deactivating does not discard typed text, so the commit that follows can still store it.
    // Only a new activation reloads the field.
    control->SetActive(false, &m_sink);
    control->Commit(false);
    const WString value = Value(control.Get());
    EXPECT_EQ(value, c.expected);
    if (!control->IsMultiline()) EXPECT_EQ(value.find(u'\r'), WString::npos);
  }
}

TEST_F(ControlTextTest, TheScrollThumbShowsWhichPartOfTheTextIsInView) {
  CAnnotDoc doc(FieldFile("/Rect [10 10 210 60] /Ff 4096 /DA (/Helv 10 Tf 0 g)"));
  ISmartPtr<CControlText> control = Open(doc);
  tq_rect thumb{}, track{};
  control->GetPartRect(CControlText::PartScrollTrack, track);
  // With no text there is nothing to scroll, and the track is an empty rectangle.
  EXPECT_TRUE(track.IsEmpty());
  // The caret scrolls into view only for a host that places a caret.
  CCaretSink caret;
  control->SetCaretCallback(&caret);
  // Twelve lines cannot fit a widget 50 units high, so the scroll indicator has to appear.
  control->InsertText(u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12");
  control->SetView(PageView(), tq_rect{0, 0, 300, 300}, 96, m_renderer.Get());
  control->GetPartRect(CControlText::PartScrollTrack, track);
  control->GetPartRect(CControlText::PartScrollThumb, thumb);
  tq_rect editorBox{}, widget{};
  control->GetPartRect(CControlText::PartEditorBox, editorBox);
  control->GetPartRect(CControlText::PartWidget, widget);
  const double textHeight = control->GetTextLayout()->GetSize().height;
  // Asserted, not just expected, because the thumb ratio below means nothing unless the text is
  // taller than the box.
  ASSERT_GT(textHeight, editorBox.height);
  // The track stands outside the widget, against its right edge, so it takes no width from the
  // text. The thumb's share of the track equals the visible share of the text: a box half as high
  // as the text would give a thumb half as high as the track.
  EXPECT_NEAR(track.x, widget.x + widget.width, 1e-9);
  EXPECT_NEAR(track.width, 10, 1e-9);
  EXPECT_NEAR(thumb.height / track.height, editorBox.height / textHeight, 1e-9);
  // The caret is at the end: the thumb sits at the bottom of the track.
  EXPECT_NEAR(thumb.y + thumb.height, track.y + track.height, 1.0);
}

TEST_F(ControlTextTest, AComboEditBoxIsSingleLineAndTakesItsGeometry) {
  CAnnotDoc doc(FieldFile("/Rect [10 10 210 60] /Ff 4096 /V (a)"));
  // With these constructor arguments the control stays single-line even though the field has the
  // multiline flag 4096.
  auto control = ISmartPtr<CControlText>::Adopt(new CControlText(WidgetIn(doc), true, false));
  EXPECT_FALSE(control->IsMultiline());
  control->SetActive(true, &m_sink);
  // Takes the place of SetView: the box comes from the caller, 150 by 20, and not from the
  // widget's /Rect of 200 by 50.
  control->SetGeometry(tq_rect{10, 10, 150, 20}, tq_matrix(), m_renderer.Get(), 1, 0, true);
  tq_rect rect{};
  control->GetPartRect(CControlText::PartWidget, rect);
  EXPECT_EQ(rect, (tq_rect{10, 10, 150, 20}));
  // Neither the break nor the field's value a is left in the text afterwards, so the result is bc
  // and not abc.
  control->InsertText(u"b\rc");
  EXPECT_EQ(control->Text(), u"bc");
}

TEST_F(ControlTextTest, TheFieldMakesTheControlAndTheRendererDrawsItOnlyWhileActive) {
  CAnnotDoc doc(FieldFile("/Rect [10 200 210 240] /V (Zz) /DA (/Helv 20 Tf 1 0 0 rg) /MK << /BG [1 1 0] >>"));
  PDF::IWidget* widget = WidgetIn(doc);
  // The control is made through the annotation, as a program would get it, and not with new. The
  // smart pointer holds the reference; the plain pointer taken from it next is valid only as long
  // as that lives.
  ISmartPtr<IRefObject> made = dynamic_cast<PDF::IAnnotEx*>(widget)->CreateControl();
  auto* control = static_cast<IControl*>(made.Get());
  ASSERT_EQ(control->GetKind(), ControlText);
  control->SetActive(true, &m_sink);
  ID2D1RenderTarget* target = m_context->GetD2DTarget();
  // Clears the bitmap to white, draws the control with the given flag and leaves the pixels for
  // the pixel lambda to read. ASSERT_TRUE returns from the enclosing function without a value, so
  // this lambda must return void, and a failure here ends the lambda and not the test.
  auto countYellow = [&](uint8_t flag) {
    ASSERT_TRUE(m_context->BeginDraw());
    target->Clear(D2D1_COLOR_F{1, 1, 1, 1});
    ISmartPtr<Graphics::CD2DControlRenderer> renderer =
        Graphics::CreateControlRendererOfKind(target, control, &m_config, nullptr, nullptr, 0, nullptr);
    renderer->SetTargetSize(tq_size{300, 300});
    renderer->Draw(PageView(), flag);
    m_context->EndDraw();
  };
  // The control was activated above and stays so for both draws. What changes between them is the
  // flag passed to Draw: 0 must leave the white untouched, 1 must show the field.
  countYellow(0);
  // Nothing of the yellow background while inactive; the field's yellow inside the widget while
  // active, red text among it.
  auto pixel = [&](int x, int y) {
    // The lock ends with the lambda, when its smart pointer goes out of scope, so none is held
    // when the next draw begins.
    TComPtr<IWICBitmapLock> lock;
    m_context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf());
    uint32_t stride = 0, size = 0;
    uint8_t* data = nullptr;
    lock->GetStride(&stride);
    lock->GetDataPointer(&size, &data);
    // Rows are stride bytes apart and pixels four bytes wide with blue first, so the bytes are
    // swapped to return red, green, blue.
    const uint8_t* p = data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
    return std::vector<uint8_t>{p[2], p[1], p[0]};
  };
  // The widget covers view x 10 to 210 and y 60 to 100. This point is inside it but far right of
  // the two letters, so it shows plain background.
  EXPECT_EQ(pixel(200, 70), (std::vector<uint8_t>{255, 255, 255}));
  countYellow(1);
  EXPECT_EQ(pixel(200, 70), (std::vector<uint8_t>{255, 255, 0}));
  int red = 0;
  // The scan covers the left half of the widget, two pixels in from the edges, where the 20 point
  // text stands.
  for (int x = 12; x < 100; ++x)
    for (int y = 62; y < 98; ++y) {
      const std::vector<uint8_t> p = pixel(x, y);
      // The green limit separates red text from the yellow background, whose green is 255. The
      // loose thresholds also accept pixels a little softened by antialiasing.
      red += p[0] > 200 && p[1] < 80 && p[2] < 80;
    }
  EXPECT_GT(red, 10);
}

TEST_F(ControlTextTest, ARichValueIsEditedThroughItsRichTextAndStoredBack) {
  // /Ff 33554432 is the rich text flag; with it the control edits /RV alongside /V, and a commit
  // has to bring both up to date.
  CAnnotDoc doc(
      FieldFile("/Rect [10 10 210 60] /Ff 33554432 /V (bold) /RV (<body "
                "xmlns=\"http://www.w3.org/1999/xhtml\"><p><b>bold"
                "</b></p></body>)"));
  ISmartPtr<CControlText> control = Open(doc);
  ASSERT_NE(control->GetRichText(), nullptr);
  EXPECT_EQ(control->Text(), u"bold");
  control->InsertText(u"er");
  control->SetActive(false, &m_sink);
  control->Commit(false);
  EXPECT_EQ(Value(control.Get()), u"bolder");
  const std::string rv = PDF::Test::Syntax(static_cast<PDF::IDictionary*>(doc.Object(5)), "RV");
  EXPECT_NE(rv.find("bolder"), std::string::npos) << rv;
  // A rich value that reads differently from the plain one is replaced by the plain text.
  CAnnotDoc other(FieldFile("/Rect [10 10 210 60] /Ff 33554432 /V (plain) /RV (<body><p>rich</p></body>)"));
  ISmartPtr<CControlText> second = Open(other);
  EXPECT_EQ(second->Text(), u"plain");
  EXPECT_EQ(GetRefStringText(second->GetRichText()->GetText().Get()), u"plain");
}

TEST_F(ControlTextTest, HostileFieldsAreEditedWithinBounds) {
  struct Case {
    const char* name;
    std::string entries;
  };
  // These rows have no expected text; each must only get through loading, typing, keys, a click, a
  // layout and a commit with the caret still valid. The last row's 4294967297 is 2^32 + 1, which
  // would turn into 1 if cut to 32 bits.
  const Case cases[] = {
      {"font size 0", "/Rect [10 10 210 40] /DA (/Helv 0 Tf 0 g)"},
      {"font size 1e30", "/Rect [10 10 210 40] /DA (/Helv 1000000000000000000000000000000 Tf 0 g)"},
      {"font size 1", "/Rect [10 10 210 40] /DA (/Helv 1 Tf 0 g)"},
      {"a widget of zero size", "/Rect [10 10 10 10]"},
      {"a widget without a rectangle", ""},
      {"a rectangle beyond every number", "/Rect [0 0 1e400 -1e400]"},
      {"a value of lone surrogates", "/Rect [10 10 210 40] /V <FEFFD800DC00DC00D800>"},
      {"MaxLen beyond 2^31", "/Rect [10 10 210 40] /MaxLen 4294967297"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnnotDoc doc(FieldFile(c.entries));
    ISmartPtr<CControlText> control = Open(doc);
    control->InsertText(u"typed");
    // Windows virtual keys: left, right, backspace, delete, home, end. They move through and
    // delete from the text just typed, and the caret finishes at the end.
    for (uint32_t key : {0x25u, 0x27u, 8u, 0x2Eu, 0x24u, 0x23u}) control->OnKey(key, Viewer::KeyDown);
    control->OnPointer(50, 270, Viewer::PointerPress);
    control->SetView(PageView(), tq_rect{0, 0, 300, 300}, 96, m_renderer.Get());
    // The caret may stand after the last character but not beyond it. Its x must be finite,
    // because a zero-sized or overflowing rectangle could otherwise carry an infinity or NaN into
    // the layout.
    EXPECT_LE(control->GetCaretPos(), control->GetLength());
    EXPECT_TRUE(std::isfinite(control->GetCaretRect()->x));
    control->SetActive(false, &m_sink);
    control->Commit(false);
  }
}

class ControlTextXFATest : public ControlTextTest {
 protected:
  // The control of widget `object` with the form's XFA description in use.
  ISmartPtr<CControlText> OpenXFA(CAnnotDoc& doc, uint32_t object) {
    // The form is loaded and its XFA mode set before the field object and the control are made, so
    // activation already loads the value through the field's pictures.
    auto* dictionary = static_cast<PDF::IDictionary*>(doc.Object(object));
    PDF::CFormFields* form = doc.Dom().GetDocProps()->GetFormFields();
    form->Load(false);
    form->SetXFAMode(1);
    PDF::IFormField* field = PDF::CreateFieldObject(dictionary);
    auto control = ISmartPtr<CControlText>::Adopt(new CControlText(PDF::WidgetOf(field)));
    control->SetActive(true, &m_sink);
    control->SetView(PageView(), tq_rect{0, 0, 300, 300}, 96, m_renderer.Get());
    return control;
  }
  // Reads the value kept by the XFA field, which can differ from the PDF field's value: 12345 here
  // against 123-45 there. Each UTF-16 unit is narrowed to one char, so this suits ASCII values
  // only.
  static std::string Raw(CControlText* control) {
    PDFXFA::IField* xfa = dynamic_cast<PDF::IFormFieldEx*>(control->GetField())->GetXFAField();
    const WString raw = GetRefStringText(xfa->GetValue().Get());
    return std::string(raw.begin(), raw.end());
  }
};

TEST_F(ControlTextXFATest, TypedTextGoesThroughTheFieldsPictures) {
  struct Case {
    const char* name;
    uint32_t object;
    std::string data;
    WString loaded;  // the editor text once laid out: the edit form
    int backspaces;  // from the end, before typing
    const char16_t* typed;
    WString edited;
    WString value;    // the field's value after the commit
    std::string raw;  // the value the description keeps
  };
  // Typing is checked character by character. In the second row 1.50 loses its 0, takes the 2 and
  // refuses the 5 as a third fraction digit, giving 1.52. Four backspaces empty 1.50 before a lone
  // sign or point is typed; the editor accepts it, but the commit stores nothing. In 12a345 the
  // insertion ends at the refused letter, so the digits after it are lost too and 12 is left, too
  // short for the mask.
  const Case cases[] = {
      // The edit picture holds three integer and two fraction digits; the display picture
      // groups thousands.
      {"number typed into an empty field", kNum, "", u"", 0, u"123.456", u"123.45", u"123.45", "123.45"},
      {"number typed after its loaded edit form", kNum, "<num>1.5</num>", u"1.50", 1, u"25", u"1.52", u"1.52",
       "1.52"},
      {"a sign alone is no number", kNum, "<num>1.5</num>", u"1.50", 4, u"-", u"-", u"", ""},
      {"a radix alone is no number", kNum, "<num>1.5</num>", u"1.50", 4, u".", u".", u"", ""},
      // Without pictures the locale's number pattern bounds and shows the number; the field gets
      // the number in the form it stores.
      {"a number without pictures", kBare, "", u"", 0, u"98765", u"9876", u"9876.000", "9876.000"},
      // The text mask stops at its last symbol; the commit shows the display picture.
      {"text completed", kCode, "<code>12399</code>", u"12399", 2, u"456", u"12345", u"123-45", "12345"},
      {"text left incomplete", kCode, "<code>12399</code>", u"12399", 2, u"4", u"1234", u"", ""},
      {"text refusing a letter", kCode, "", u"", 0, u"12a345", u"12", u"", ""},
      {"text without a display picture", kRef, "", u"", 0, u"24680", u"24680", u"24680", "24680"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnnotDoc doc(XFADoc(c.data));
    ISmartPtr<CControlText> control = OpenXFA(doc, c.object);
    // Checked before any key, because the backspace counts are measured from this text: 1.5 in the
    // data is already 1.50 in the editor.
    EXPECT_EQ(control->Text(), c.loaded);
    for (int i = 0; i < c.backspaces; ++i) control->OnKey(8, Viewer::KeyDown);
    control->InsertText(c.typed);
    EXPECT_EQ(control->Text(), c.edited);
    control->SetActive(false, &m_sink);
    control->Commit(false);
    EXPECT_EQ(Value(control.Get()), c.value);
    EXPECT_EQ(Raw(control.Get()), c.raw);
  }
}

TEST_F(ControlTextXFATest, TheEditorShowsTheMaskAndThePasswordCharacter) {
  CAnnotDoc doc(XFADoc("<secret>hidden</secret>"));
  ISmartPtr<CControlText> code = OpenXFA(doc, kCode);
  // The text mask shows its placeholders and literals, and positions map across them.
  code->InsertText(u"12");
  ASSERT_NE(code->GetTextLayout(), nullptr);
  // The layout shows the mask while Text() holds only what was typed: three places, a space, two
  // places. After 12 the space already stands at index 3, and the next digits fill in around it.
  EXPECT_EQ(*code->GetTextLayout()->GetText(), u"12_ __");
  code->InsertText(u"34");
  EXPECT_EQ(*code->GetTextLayout()->GetText(), u"123 4_");
  code->SetSelection(0, 4);
  int32_t from = -1, to = -1;
  // The selection was set in text positions, and true asks for it in displayed ones. Four
  // characters, 1234, are shown as 123 4, so the end moves from 4 to 5 across the space.
  code->GetSelection(from, to, true);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 5);
  // Typing over a selection replaces it within the mask.
  code->InsertText(u"9");
  EXPECT_EQ(code->Text(), u"9");
  // The password shows the field's own mask character, once per character.
  ISmartPtr<CControlText> secret = OpenXFA(doc, kSecret);
  // Text() returns the real six characters; only the layout hides them. Code that reads the
  // layout's text gets the mask, so a commit must take its value from the control's text.
  EXPECT_EQ(secret->Text(), u"hidden");
  EXPECT_EQ(*secret->GetTextLayout()->GetText(), u"######");
}

TEST_F(ControlTextXFATest, AMaskedFieldLeftUntouchedKeepsItsValue) {
  // "12" does not fill the mask: a commit of what was loaded would clear it.
  CAnnotDoc doc(XFADoc("<ref>12</ref>"));
  ISmartPtr<CControlText> control = OpenXFA(doc, kRef);
  EXPECT_EQ(control->Text(), u"12");
  control->SetActive(false, &m_sink);
  control->Commit(false);
  // Both stores are read back, since committing an incomplete entry, such as 1234 in the picture
  // cases, empties the XFA value and the field's value alike.
  EXPECT_EQ(Raw(control.Get()), "12");
  EXPECT_EQ(Value(control.Get()), u"12");
}

}  // namespace
}  // namespace TQ::Controls
