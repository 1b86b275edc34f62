#pragma once
// Form data and markup annotations as an XFDF document: the field values below "fields", the
// annotations below "annots", written from a document and read back into one.

#include <cstdint>

#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/forms/formdata/export_as.h"

namespace TQ {
class IStream;
namespace PDF {

class CFormFields;
class IDictionary;
class IFieldsListEx;
class IFormField;

namespace XFDF {

class CXmlFormDataDoc final : public XML::Document, public CExportAs {
 public:
  CXmlFormDataDoc();
  ~CXmlFormDataDoc() override;

  void ExportForm(CFormFields* form, IFieldsListEx* list, uint32_t flags, const char16_t* fileName,
                  const char16_t* author, const char16_t* submitField);
  void SaveXfdf(IStream* stream);
  // Reads the XML; a text without an "xfdf" root raises ErrorInvalidFormat.
  void LoadXfdf(IStream* stream);
  void ImportForm(CFormFields* form, uint32_t flags);

  void ExportField(IFormField* field) override;
  void ExportAnnotation(IDictionary* annotation, uint32_t page, uint32_t flags) override;

  // The element of a field below `element`, made where missing; null for a field whose tree has
  // a node without a partial name.
  XML::Node* GetOrCreateFieldElement(XML::Node* element, IDictionary* field);
  XML::Node* FindFieldElement(XML::Node* element, IDictionary* field);

 private:
  XML::Node* ChildElement(XML::Node* parent, const char16_t* name, bool create);

  XML::Node* m_target = nullptr;
};

}  // namespace XFDF
}  // namespace PDF
}  // namespace TQ
