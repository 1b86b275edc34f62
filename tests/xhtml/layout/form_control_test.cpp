/*
 * Checks how form elements become CHTMLFormCtrl objects: which control type and caption they get,
 * how wide their style says they are, and whether they own a place context. The HTML tests put a
 * snippet through Page, which parses it and walks the provider's entities, keeping those of kind
 * KindFormControl. The test then builds a control from an entity and a width and queries it. One
 * test does the walk by hand over an XML document, so that both providers feed the same control
 * class.
 */
#include "engine/xhtml/layout/form_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/entity.h"
#include "engine/xhtml/html_provider.h"
#include "engine/xhtml/layout/place_context.h"
#include "engine/xhtml/xhtml_style.h"

namespace TQ::XHTML {
namespace {

// Views the UTF-16 units in place by pointer and length, so no terminator is needed, and returns
// an owned UTF-8 string that can be compared with plain literals.
std::string Narrow(const WString& text) {
  return Utf16ToUtf8<std::string>(std::u16string_view(text.data(), text.size()));
}

// A page parsed by the HTML front end, its form controls taken from the walk.
struct Page {
  CHtmlDocument document;
  ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(StyleRootSettings{}, 0);
  // Built only after parsing, since it needs the document's root. It is given raw pointers to that
  // root and to the root style, so it is declared after both and destroyed before them.
  std::unique_ptr<CGumboProvider> provider;
  tq_vector<ISmartPtr<CEntity>> controls;

  explicit Page(const std::string& body) {
    // The rule gives inputs and selects a width of 300px, which is 225pt. The width test relies on
    // it for the field without a size.
    const std::string html =
        "<html><head><style>input, select { width: 300px }</style></head><body>" + body + "</body></html>";
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(html.data(), static_cast<uint32_t>(html.size()));
    // Writing leaves the position at the end; without the rewind the parser would start there and
    // find nothing to read.
    stream->Rewind();
    document.Parse(stream.Get());
    provider = std::make_unique<CGumboProvider>(document.GetRoot(), root.Get());
    ISmartPtr<CEntity> first, bodyEntity;
    WString title;
    provider->CollectStylesheets(first, nullptr, bodyEntity, title);
    // CollectStylesheets has set the starting entity; NextEntity then advances the pointer in
    // place until it becomes null.
    for (ISmartPtr<CEntity> entity = first; entity; provider->NextEntity(entity)) {
      // Closed containers are skipped so that an element with content, such as a select, is listed
      // once. The tests index controls by element order and check the count first.
      if (entity->GetKind() == KindFormControl && !entity->IsClosedContainer()) controls.push_back(entity);
    }
  }
};

// A default caption stands in only for a missing value: a submit without one reads "Submit", while
// value="" stays empty. Password and checkbox values never become captions, nor does the text
// inside a button element. Type names match in any case, and hidden and image inputs share
// ControlFile with file inputs. A select is a list box at size 3 but a drop-down at size 1 or with
// no size.
TEST(FormControls, TheElementAndItsTypeChooseTheControlAndItsCaption) {
  struct Case {
    const char* html;
    int32_t type;
    const char* caption;
  } cases[] = {
      {"<input type=\"text\" value=\"Gr\xC3\xBC\xC3\x9F"
       "e\">",
       ControlText, "Gr\u00FC\u00DFe"},
      {"<input type=\"TEXT\">", ControlText, ""},
      {"<input type=\"password\" value=\"secret\">", ControlPassword, ""},
      {"<input type=\"submit\">", ControlSubmit, "Submit"},
      {"<input type=\"submit\" value=\"Send\">", ControlSubmit, "Send"},
      {"<input type=\"submit\" value=\"\">", ControlSubmit, ""},
      {"<input type=\"reset\">", ControlReset, "Reset"},
      {"<input type=\"radio\">", ControlRadio, ""},
      {"<input type=\"checkbox\" value=\"on\">", ControlCheckBox, ""},
      {"<input type=\"button\">", ControlButton, ""},
      {"<input type=\"button\" value=\"Go\">", ControlButton, "Go"},
      {"<input type=\"file\">", ControlFile, "Select file"},
      {"<input type=\"hidden\" value=\"x\">", ControlFile, "x"},
      {"<input type=\"image\">", ControlFile, "Select file"},
      {"<input>", ControlUnknown, ""},
      {"<input type=\"\">", ControlUnknown, ""},
      {"<input type=\"week\">", ControlUnknown, ""},
      {"<textarea>words</textarea>", ControlTextArea, ""},
      {"<select size=\"3\"><option>a</option></select>", ControlListBox, ""},
      {"<select size=\"1\"><option>a</option></select>", ControlDropDown, ""},
      {"<select><option>a</option></select>", ControlDropDown, ""},
      {"<button type=\"reset\">Clear</button>", ControlReset, ""},
      {"<button type=\"submit\">Send</button>", ControlSubmit, ""},
      {"<button>Press</button>", ControlButton, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    Page page(c.html);
    // Stops before controls[0] is read from an empty list; being fatal, it also ends the remaining
    // cases.
    ASSERT_EQ(page.controls.size(), 1u);
    ISmartPtr<CHTMLFormCtrl> control = MakeRef<CHTMLFormCtrl>(page.controls[0].Get(), 200.0);
    EXPECT_EQ(control->GetControlType(), c.type);
    EXPECT_EQ(Narrow(control->GetCaption()), c.caption);
    // Compares identity: the control exposes its entity's own style object.
    EXPECT_EQ(control->GetStyle(), page.controls[0]->GetStyle());
  }
}

TEST(FormControls, ControlsOfAnXhtmlSourceReadTheirOwnAttributes) {
  const std::string text =
      "<html xmlns='http://www.w3.org/1999/xhtml'><body><p><input type='reset' value='Von vorn'/>"
      "<select size='2'><option>a</option></select></p></body></html>";
  XML::Document xml;
  xml.LoadFromText(text.data(), static_cast<uint32_t>(text.size()));
  ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(StyleRootSettings{}, 0);
  CXHTMLProvider provider(xml.GetRoot(), root.Get(), nullptr);
  tq_vector<ISmartPtr<CHTMLFormCtrl>> controls;
  // This walk starts from a null entity, which the first NextEntity call turns into the first one,
  // so the end test has to follow the call.
  for (ISmartPtr<CEntity> entity;;) {
    provider.NextEntity(entity);
    if (!entity) break;
    if (entity->GetKind() == KindFormControl && !entity->IsClosedContainer())
      controls.push_back(MakeRef<CHTMLFormCtrl>(entity.Get(), 100.0));
  }
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0]->GetControlType(), ControlReset);
  EXPECT_EQ(Narrow(controls[0]->GetCaption()), "Von vorn");
  EXPECT_EQ(controls[1]->GetControlType(), ControlListBox);
}

// With a 12pt em, size 10 gives 10 * 12 = 120 and size 4 gives 48, both overriding the
// stylesheet's width; the spaces around the 10 are ignored. The third field has no size and keeps
// 225.
TEST(FormControls, ASizedTextFieldIsThatManyEmWide) {
  Page page("<input type=\"text\" size=\" 10 \"><input type=\"password\" size=\"4\"><input type=\"text\">");
  ASSERT_EQ(page.controls.size(), 3u);
  // None of the expected widths is relative to this reference length, so the value must not show
  // in the results.
  const double reference = 500;
  for (const auto& [index, width] : {std::pair<size_t, double>{0, 120}, {1, 48}, {2, 225}}) {
    SCOPED_TRACE(index);
    ISmartPtr<CHTMLFormCtrl> control = MakeRef<CHTMLFormCtrl>(page.controls[index].Get(), 200.0);
    EXPECT_DOUBLE_EQ(control->GetStyle()->GetWidth(&reference, false, false), width);
  }
}

TEST(FormControls, OnlyFieldsAndButtonsGetAPlaceContextOfTheirOwn) {
  Page page(
      "<input type=\"text\"><input type=\"submit\"><input "
      "type=\"radio\"><textarea></textarea><select></select>");
  ASSERT_EQ(page.controls.size(), 5u);
  for (size_t i = 0; i < page.controls.size(); ++i) {
    SCOPED_TRACE(i);
    ISmartPtr<CHTMLFormCtrl> control = MakeRef<CHTMLFormCtrl>(page.controls[i].Get(), 150.0);
    CXHTMLPlaceContext* context = control->GetControlContext();
    // Indexes 0 and 1 are the text field and the submit button; the radio button, textarea and
    // select return null.
    EXPECT_EQ(context != nullptr, i < 2);
    if (!context) continue;
    // Asking again must return the same context, not build a second one.
    EXPECT_EQ(control->GetControlContext(), context);
    // The width comes from the constructor argument, not from the 300px of the stylesheet.
    EXPECT_EQ(context->GetWidth(), 150.0);
    EXPECT_EQ(context->GetStyle(), control->GetStyle());
  }
}

}  // namespace
}  // namespace TQ::XHTML
