/*
 * Prints a PDF form's XFA data as JSON lines: its packets with "--packets", otherwise one line per
 * form field. Both modes open the document the same way and collect their lines in one string,
 * which goes to stdout only at the end, so an exception that leaves RunXFA part way prints
 * nothing. For fields, FieldLine pairs the AcroForm field with the XFA field bound to it and
 * reports the value from both sides.
 */
#include "samples/xfa_command.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/xfa/xfa_field.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

std::string Text(const ISmartPtr<IStr>& text) { return text ? JsonText(text->GetView()) : "null"; }
std::string Text(const WString& text, bool given) { return given ? JsonText(text) : "null"; }

// The raw value as the data holds it: choice lists keep the saved text of their selection.
ISmartPtr<IStr> RawValue(PDFXFA::IField* xfa) {
  // A choice field's own value wins. Without one the selected index picks the item text, and a
  // negative index gives null.
  if (auto* choice = dynamic_cast<PDFXFA::IFieldChoice*>(xfa)) {
    if (ISmartPtr<IStr> typed = choice->GetValue()) return typed;
    const int32_t selected = choice->GetSelectedIndex();
    return selected >= 0 ? choice->GetItemText(static_cast<uint32_t>(selected), true) : nullptr;
  }
  return xfa->GetValue();
}

// The text the AcroForm field shows for its binding.
ISmartPtr<IStr> DisplayValue(PDF::IFormField* field, PDFXFA::IField* xfa) {
  if (auto* text = dynamic_cast<PDF::IFieldText*>(field)) return text->GetValue();
  return RawValue(xfa);
}

// Builds the line in steps: name, kind, values, pictures. A field with no XFA binding stops early
// with kind 0 and none of the later keys.
std::string FieldLine(PDF::IFormField* field) {
  std::string line = "{\"name\": " + Text(ISmartPtr<IStr>(field->GetFullName()));
  auto* base = dynamic_cast<PDF::CFieldBase*>(field);
  PDFXFA::IField* xfa = base ? base->GetXFAField() : nullptr;
  if (!xfa) return line + ", \"kind\": 0}\n";
  line += ", \"kind\": " + std::to_string(xfa->GetFieldKind());
  // A field that reads no value (a rich text field's plain value) is listed without one.
  std::string raw = "null", display = "null";
  // The order matters when a read throws: if only DisplayValue fails, raw keeps its text and
  // display stays null; if RawValue fails, both stay null.
  try {
    raw = Text(RawValue(xfa));
    display = Text(DisplayValue(field, xfa));
  } catch (const IException&) {
  }
  WString format, edit;
  bool hasFormat = false, hasEdit = false;
  // The marker is set before the call and compared after it. This tells a getter that wrote an
  // empty picture, printed as an empty string, from one that left the argument alone, printed as
  // null.
  format = u"\x1";
  xfa->GetFormatPicture(format);
  hasFormat = format != u"\x1";
  edit = u"\x1";
  xfa->GetEditPicture(edit);
  hasEdit = edit != u"\x1";
  return line + ", \"raw\": " + raw + ", \"display\": " + display +
         ", \"format\": " + Text(format, hasFormat) + ", \"edit\": " + Text(edit, hasEdit) +
         ", \"locale\": " + Text(xfa->GetLocaleName()) + "}\n";
}

}  // namespace

int RunXFA(int argc, char** argv) {
  if (argc < 3 || argc > 4) return kUsageError;
  const bool packets = argc == 4;
  if (packets && std::strcmp(argv[3], "--packets") != 0) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  if (!props->GetCatalog()->GetDictionary("AcroForm")) return 0;
  PDF::CFormFields* form = props->GetFormFields();
  form->Load(false);
  std::string out;
  if (packets) {
    if (!form->GetDictionary()->Get("XFA")) return 0;
    PDF::IArray* array = form->GetDictionary()->GetArray("XFA");
    // The return value tells whether more packets follow, so the current packet is printed before
    // the loop tests it.
    for (uint32_t index = 0;; ++index) {
      ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
      const bool more = form->GetXFAPacket(index, data.Get());
      // Names sit at the even places of the array: packet 0 reads entry 0, packet 1 reads entry 2.
      // An XFA entry that is not such an array gives a null name.
      PDF::IString* name = array && array->GetCount() > 1 ? array->GetStringAt(index * 2) : nullptr;
      std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
      data->Rewind();
      if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
      out += "{\"index\": " + std::to_string(index) +
             ", \"name\": " + (name ? JsonText(name->GetText()->GetView()) : std::string("null")) +
             ", \"bytes\": " + JsonBytes(bytes) + "}\n";
      if (!more) break;
    }
  } else {
    form->SetXFAMode(1);
    for (uint32_t i = 0; i < form->GetFieldCount(); ++i) {
      ISmartPtr<PDF::IFormField> field = form->GetField(i);
      out += FieldLine(field.Get());
    }
  }
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
