#pragma once
// A form's field values as HTML form submission data: name=value pairs, form-urlencoded from
// UTF-8, each followed by "&".

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/forms/formdata/export_as.h"

namespace TQ {
class IStream;
namespace PDF {

class CFormFields;
class IFieldsListEx;
class IFormField;

class CFormDataHtml final : public CExportAs {
 public:
  explicit CFormDataHtml(IStream* output) : m_output(output) {}

  void ExportForm(CFormFields* form, IFieldsListEx* list, uint32_t flags, const char16_t* submitField);
  void ExportField(IFormField* field) override;

 private:
  void Write(const AString& bytes);

  IStream* m_output;
};

// The text in UTF-8 with every byte other than letters, digits and "-._~" percent-encoded and
// blanks written as "+".
AString FormUrlEncode(const char16_t* text, size_t length);

}  // namespace PDF
}  // namespace TQ
