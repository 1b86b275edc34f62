#include "engine/pdf/forms/formdata/form_data_html.h"

#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

AString FormUrlEncode(const char16_t* text, size_t length) {
  const AString utf8 = WideToUtf8(WString(text, length));
  static const char kHex[] = "0123456789ABCDEF";
  AString out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<uint8_t>(utf8[i]);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

namespace {

AString Encode(const char16_t* text) {
  if (!text) return AString();
  return FormUrlEncode(text, std::u16string_view(text).size());
}

AString EncodeText(IString* string) {
  ISmartPtr<IStr> text = string->GetText();
  return Encode(text->GetText());
}

}  // namespace

void CFormDataHtml::Write(const AString& bytes) {
  if (bytes.empty()) return;
  if (m_output->Write(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size())
    ThrowEngineError(ErrorOutOfSpace);
}

void CFormDataHtml::ExportForm(CFormFields* form, IFieldsListEx* list, uint32_t flags,
                               const char16_t* submitField) {
  if (!form || !m_output) ThrowEngineError(ErrorInvalidParam);
  ExportFields(*this, form->GetFieldDictionaries(), list, flags);
  if (!submitField) return;
  const int32_t index = form->FindFieldIndex(submitField);
  if (index < 0) return;
  if ((flags & FormDataExclude) && list) {
    auto* fields = dynamic_cast<CFieldsList*>(list);
    IDictionary* dictionary = form->GetFieldDictionaries()[static_cast<uint32_t>(index)];
    if (fields && fields->ContainsDictionary(dictionary)) return;
  }
  Write(Encode(submitField) + AString("="));
}

void CFormDataHtml::ExportField(IFormField* field) {
  ISmartPtr<IStr> fullName = field->GetFullName();
  const AString name = Encode(fullName ? fullName->GetText() : u"") + AString("=");
  auto* own = dynamic_cast<IFormFieldEx*>(field);
  IDictionary* dictionary = own ? own->GetFieldDictionary() : nullptr;
  IObject* value = dictionary ? dictionary->GetResolved("V") : nullptr;
  if (!value) {
    Write(name + AString("&"));
    return;
  }
  switch (value->GetType()) {
    case ObjectName: {
      const AString& bytes = static_cast<IName*>(value)->GetValue();
      const WString text = PdfTextToWide(bytes);
      Write(name + FormUrlEncode(text.c_str(), text.size()) + AString("&"));
      break;
    }
    case ObjectString:
      Write(name + EncodeText(static_cast<IString*>(value)) + AString("&"));
      break;
    case ObjectArray: {
      auto* array = static_cast<IArray*>(value);
      for (uint32_t i = array->GetCount(); i-- > 0;)
        if (IString* element = array->GetStringAt(i)) Write(name + EncodeText(element) + AString("&"));
      break;
    }
    default:
      break;
  }
}

}  // namespace PDF
}  // namespace TQ
