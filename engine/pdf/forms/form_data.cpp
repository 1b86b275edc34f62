#include "engine/pdf/forms/form_data.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

CFormData::~CFormData() = default;

void CFormData::FormDataImport(IStream*, uint32_t) { ThrowEngineError(ErrorNotImplemented); }

ISmartPtr<IFieldsListEx> CFormData::FormDataGetFieldsList(bool create) {
  if (m_fields.empty()) ThrowEngineError(ErrorInvalidUse);
  if (!m_list && create) {
    IDictionary* holder = m_fields.front()->GetObjectFactory()->CreateDictionary(nullptr, false);
    m_list = ISmartPtr<IFieldsListEx>::Adopt(new CFieldsList(holder));
  }
  return m_list;
}

void CFormData::FormDataSetFieldsList(IFieldsListEx* list) {
  if (m_fields.empty()) ThrowEngineError(ErrorInvalidUse);
  m_list.Assign(list);
}

void CFormData::FormDataExport(IStream*, int32_t, uint32_t, IRefObject*, IRefObject*, IRefObject*) {
  ThrowEngineError(ErrorNotImplemented);
}

void CFormData::FormDataSubmit(const char16_t*, int32_t, uint32_t, IRefObject*, IRefObject*) {
  ThrowEngineError(ErrorNotImplemented);
}

}  // namespace PDF
}  // namespace TQ
