#pragma once
// The form's entry to form-data exchange: import of FDF or XFDF, export, submission, and the
// fields list that selects the exported fields.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;
namespace PDF {

class IDictionary;
class IFieldsListEx;

// Form-data formats of export and submission.
enum FormDataFormat : int32_t { FormDataFDF = 1, FormDataPDF = 2, FormDataXFDF = 3, FormDataHTML = 4 };

// Not counted: owned by the form.
class IFormData {
 public:
  virtual void FormDataImport(IStream* stream, uint32_t flags) = 0;
  // With a reference; made when missing and `create` is set.
  virtual ISmartPtr<IFieldsListEx> FormDataGetFieldsList(bool create) = 0;
  virtual void FormDataSetFieldsList(IFieldsListEx* list) = 0;
  // The arguments are texts (IStr) or null: the document's file name, the author whose
  // annotations alone are exported (flag 0x40) and the full name of the submitting field.
  virtual void FormDataExport(IStream* stream, int32_t format, uint32_t flags, IRefObject* arg1,
                              IRefObject* arg2, IRefObject* arg3) = 0;
  // Sends the data to an http or https URL (other schemes: ErrorInvalidParam). FDF and XFDF
  // take the two arguments as the file name and the author of an export; HTML data end with
  // the second as a field's full name and "=". The answer is dropped; a submission the server
  // did not take (no answer, or a status outside 2xx) raises ErrorInternetConnect.
  virtual void FormDataSubmit(const char16_t* url, int32_t format, uint32_t flags, IRefObject* arg1,
                              IRefObject* arg2) = 0;
  // The HTTP status that answered the last submission; 0 before any and when none came.
  virtual long FormDataGetSubmitStatus() const = 0;

 protected:
  ~IFormData() = default;
};

class CFormData final : public IFormData, public CBaseMemObject {
 public:
  // `fields` is the form's field list, shared.
  CFormData(IDictionary* acroForm, const tq_vector<IDictionary*>& fields)
      : m_form(acroForm), m_fields(fields) {}
  ~CFormData() override;

  void FormDataImport(IStream* stream, uint32_t flags) override;
  ISmartPtr<IFieldsListEx> FormDataGetFieldsList(bool create) override;
  void FormDataSetFieldsList(IFieldsListEx* list) override;
  void FormDataExport(IStream* stream, int32_t format, uint32_t flags, IRefObject* arg1, IRefObject* arg2,
                      IRefObject* arg3) override;
  void FormDataSubmit(const char16_t* url, int32_t format, uint32_t flags, IRefObject* arg1,
                      IRefObject* arg2) override;
  long FormDataGetSubmitStatus() const override { return m_submitStatus; }

 private:
  IDictionary* m_form;
  const tq_vector<IDictionary*>& m_fields;
  ISmartPtr<IFieldsListEx> m_list;
  long m_submitStatus = 0;
};

}  // namespace PDF
}  // namespace TQ
