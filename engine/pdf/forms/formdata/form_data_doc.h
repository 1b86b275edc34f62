#pragma once
// Form data as an FDF file: field values with their flag entries and, on request, copies of the
// document's markup annotations, written from a document and read back into one.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/forms/formdata/export_as.h"

namespace TQ {
class IStream;
namespace PDF {

class CDom;
class CFormFields;
class IArray;
class IDictionary;
class IFieldsListEx;
class IFormField;
class IString;

class CFormDataDoc final : public CExportAs {
 public:
  CFormDataDoc();
  ~CFormDataDoc() override;

  void ExportForm(CFormFields* form, IFieldsListEx* list, uint32_t flags, const char16_t* fileName,
                  const char16_t* author, const char16_t* submitField);
  void Save(IStream* stream);
  // Reads the stream as an FDF file and checks that it carries an FDF dictionary; the
  // document is not touched.
  void Load(IStream* stream);
  void ImportForm(CFormFields* form, uint32_t flags);

  void ExportField(IFormField* field) override;
  void ExportAnnotation(IDictionary* annotation, uint32_t page, uint32_t flags) override;

  // The node of a field dictionary below Fields, made where missing; null for a field whose
  // tree has a node without a partial name.
  IDictionary* GetOrCreateFieldNode(IDictionary* field);
  // The node that matches the field, or null.
  IDictionary* FindFieldNode(IArray* fields, IDictionary* field);

  CDom* GetDocument() const { return m_fdf.get(); }

 private:
  IDictionary* FdfDictionary(bool create);
  IDictionary* FindKidByPartialName(IArray* array, IString* name);

  std::unique_ptr<CDom> m_fdf;
  IArray* m_target = nullptr;
  CAnnotCloner* m_cloner = nullptr;
  tq_map<IArray*, tq_map<WString, IDictionary*>> m_index;
};

}  // namespace PDF
}  // namespace TQ
