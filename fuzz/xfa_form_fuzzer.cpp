// Takes the input as a field name and the XFA packets of a form: the first line is the full name
// of a text field, the rest up to a line "%%" the first packet, and so on (at most 8 packets).
// The form's other fields are a check box and a combo box under the same subform. XFA use is
// switched on (every field binds), every field is read and written through its binding, the
// bound XFA objects are read and written directly, and the document is saved, which writes the
// packets back; then the form's first XFA page is drawn at 18 dpi. Any engine error is an acceptable answer;
// a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/xfa/xfa_field.h"
#include "engine/pdf/forms/xfa/xfa_layout.h"
#include "engine/pdf/objects/dom/dom.h"
#include "fuzz/dom_input.h"
#include "fuzz/fuzz_step.h"
#include "tests/common/make_pdf.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

using Fuzz::Step;

// Makes the text fit between the parentheses of a PDF literal string. Without the backslashes a
// ")" in the name would end the string and the rest would be read as dictionary syntax; a(b
// becomes a\(b. The cut at 200 bytes comes before escaping, so the result can reach 400.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 200)) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c == '\n' || c == '\r' ? ' ' : c;
  }
  return out;
}

// Builds the PDF around the input. Entry i of the list becomes object i + 1: eight fixed objects
// come first, so the packets start at object 9.
std::string File(std::string_view input) {
  const size_t line = input.find('\n');
  const std::string_view name = input.substr(0, line);
  // Without a newline the whole input is the name, and the loop below still adds one empty packet.
  std::string_view rest = line == std::string_view::npos ? std::string_view{} : input.substr(line + 1);
  std::vector<std::string_view> packets;
  // The <= lets a separator at the very end yield a last empty packet: "A\n%%\n" gives "A" and "".
  // Whatever follows the eighth separator is dropped.
  for (size_t start = 0; start <= rest.size() && packets.size() < 8;) {
    const size_t end = rest.find("\n%%\n", start);
    packets.push_back(
        rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    // Skips the four bytes of the separator, including both its newlines. A second "%%" line
    // directly after it therefore stays in the next packet's text, as its leading newline is
    // already used.
    start = end + 4;
  }
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [6 0 R 7 0 R 8 0 R] >>",
      "",
      "<< /T (form1) /Kids [6 0 R 7 0 R 8 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /FT /Tx /T (" + Escaped(name) +
          ") /Rect [0 0 90 20] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /FT /Btn /T (agree) /Rect [0 30 20 50] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /FT /Ch /Ff 131072 /T (pick) /Opt [(a) (b)] "
      "/Rect [0 60 90 80] >>",
  };
  // Pairs of a name and a stream reference, as in (p0) 9 0 R (p1) 10 0 R. The number is taken
  // before the packet is appended, hence size() + 1.
  std::string xfa = "[";
  for (size_t i = 0; i < packets.size(); ++i) {
    xfa += " (p" + std::to_string(i) + ") " + std::to_string(objects.size() + 1) + " 0 R";
    objects.push_back("<< /Length " + std::to_string(packets[i].size()) + " >>\nstream\n" +
                      std::string(packets[i]) + "\nendstream");
  }
  // Object 4 is filled in last because its XFA array needs the packets' object numbers. Its slot
  // was held by an empty string so that the other numbers stay put.
  objects[3] = "<< /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) /XFA " + xfa + " ] >>";
  return Testing::MakePdf(objects);
}

// Drives one bound XFA object through every interface it offers. The casts are separate tests, not
// an else chain, so an object with several interfaces goes through each of them.
void Exercise(PDFXFA::IField* xfa) {
  Step([&] { xfa->GetValue(); });
  Step([&] { xfa->GetCaption(); });
  Step([&] {
    WString picture;
    xfa->GetFormatPicture(picture);
    xfa->GetEditPicture(picture);
  });
  Step([&] { xfa->SetCaption(u"caption"); });
  if (auto* choice = dynamic_cast<PDFXFA::IFieldChoice*>(xfa)) {
    Step([&] {
      const uint32_t count = choice->GetItemCount();
      for (uint32_t i = 0; i < count && i < 16; ++i) choice->GetItemText(i, true);
    });
    // The order matters for an empty list: index 0 names nothing here, then AddItem supplies an
    // item for the selection and removal that follow.
    Step([&] { choice->SetItemText(0, u"s", true); });
    Step([&] { choice->AddItem(u"added"); });
    Step([&] { choice->SetItemSelected(0, true); });
    Step([&] { choice->RemoveItem(0); });
  }
  if (auto* group = dynamic_cast<PDFXFA::IFieldRadioButtonGroup*>(xfa)) {
    Step([&] {
      // Even indexes are switched on and odd ones off, so a group of three is asked to have two
      // buttons checked. The count is read again on each pass, while the limit of 16 bounds the
      // work.
      for (uint32_t i = 0; i < group->GetCount() && i < 16; ++i) group->SetChecked(i, i % 2 == 0);
    });
  }
  if (auto* text = dynamic_cast<PDFXFA::IFieldText*>(xfa)) {
    Step([&] { text->SetComb(true); });
    Step([&] { text->SetCombCells(7); });
    Step([&] { text->GetRichValue(); });
  }
  if (auto* number = dynamic_cast<PDFXFA::IFieldNumeric*>(xfa)) Step([&] { number->SetNumber(-12.25); });
  // 29 February 2024, a day found only in leap years.
  if (auto* date = dynamic_cast<PDFXFA::IFieldDateTime*>(xfa))
    Step([&] { date->SetDate(DateRecord{2024, 2, 4, 29, 0, 0, 0, 0}); });
  if (auto* image = dynamic_cast<PDFXFA::IFieldImage*>(xfa)) {
    Step([&] {
      ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
      image->GetImageData(data.Get());
    });
  }
  if (auto* button = dynamic_cast<PDFXFA::IFieldButton*>(xfa)) {
    Step([&] {
      for (int32_t state = 0; state < 3; ++state) button->GetRichCaption(state);
    });
  }
}

// The first pageArea at 18 dpi; a page of more than 1024 pixels a side is drawn clipped to that.
void RenderFirstPage(PDFXFA::CDocument* document) {
  // The vector keeps the pages alive; the raw page pointer below is valid only as long as it is.
  std::vector<ISmartPtr<PDFXFA::XFALayoutPage>> pages = PDFXFA::BuildXFALayoutPages(document);
  if (pages.empty()) return;
  PDFXFA::XFALayoutPage* page = pages[0].Get();
  const double scale = 18.0 / 72.0;
  // Turns a page length into pixels: 300 gives 75. Lengths under one pixel, too large or NaN fail
  // the test and give 1024, so the cast never sees a value it cannot hold.
  auto side = [&](double length) {
    const double pixels = length * scale;
    return pixels >= 1 && pixels <= 1024 ? static_cast<uint32_t>(pixels) : 1024u;
  };
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(
          side(page->width), side(page->height), 96.0, 96.0, false);
  if (!context) return;
  const tq_matrix matrix(scale, 0, 0, scale, 0, 0);
  // The clip is in page units, so the pixel sides are divided by the scale again: 1024 pixels
  // cover 4096 units.
  const tq_rect clip(0, 0, side(page->width) / scale, side(page->height) / scale);
  bool more = context->StartRendering(context->CreateXFARenderer(page), &matrix, &clip, 0);
  while (more) more = context->RenderStep(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string bytes = File(std::string_view(reinterpret_cast<const char*>(data), size));
  CDom dom;
  ISmartPtr<IStream> input;
  if (!Fuzz::LoadDom(dom, input, bytes)) return 0;
  CFormFields* form = nullptr;
  // The pointer is set before Load, so if Load is refused the run goes on with whatever fields
  // there are; it stays null only if the form itself could not be had.
  Step([&] {
    form = dom.GetDocProps()->GetFormFields();
    form->Load(false);
  });
  if (!form) return 0;
  // Must come before the loop, which asks the fields for their XFA objects.
  Step([&] { form->SetXFAMode(1); });
  // The count is read on each pass, so the loop follows a list that the edits have changed.
  for (uint32_t i = 0; i < form->GetFieldCount(); ++i) {
    ISmartPtr<IFormField> field;
    Step([&] { field = form->GetField(i); });
    if (!field) continue;
    auto* base = dynamic_cast<CFieldBase*>(field.Get());
    if (auto* text = dynamic_cast<IFieldText*>(field.Get())) {
      Step([&] { text->GetValue(); });
      Step([&] { text->SetValue(u"12.5"); });
      // The value "12.5" just set has exactly four characters, so it sits at this limit. The limit
      // precedes the comb because a PDF comb field divides its width into that many cells.
      Step([&] { text->SetMaxLen(4); });
      Step([&] { text->SetComb(true); });
      Step([&] { text->SetNumber(3.5); });
    }
    if (auto* button = dynamic_cast<IFieldButtonEx*>(field.Get())) {
      Step([&] { button->GetButtonKind(); });
      Step([&] { button->SetChecked(0, true); });
    }
    if (auto* choice = dynamic_cast<IFieldChoiceEx*>(field.Get())) {
      Step([&] { choice->GetSelectedIndex(); });
      Step([&] { choice->SetOptionSelected(1, true); });
    }
    PDFXFA::IField* xfa = nullptr;
    // Stays null for a field of another class, without a binding or with a refused lookup;
    // Exercise is then skipped.
    Step([&] { xfa = base ? base->GetXFAField() : nullptr; });
    if (xfa) Exercise(xfa);
  }
  // Saving after the loop makes the packets carry the edits. The output is discarded.
  Step([&] {
    ISmartPtr<IStream> output(CMemoryStream::Create().Get());
    dom.Save(output, false);
  });
  // Drawn before the mode is set back to 0 below, while the XFA document is still in use.
  Step([&] { RenderFirstPage(form->GetXFADocument()); });
  Step([&] { form->SetXFAMode(0); });
  return 0;
}
