#include "engine/pdf/forms/calculation_order.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/form_field_access.h"
#include "engine/pdf/forms/form_tree.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

void CalcOrderRemoveDictionary(IDictionary* acroForm, IDictionary* field) {
  IArray* co = acroForm ? acroForm->GetArray("CO") : nullptr;
  if (!co) return;
  const int32_t at = FormTree::IndexIn(co, field);
  if (at < 0) return;
  if (co->GetCount() == 1) {
    acroForm->Remove("CO");
  } else {
    co->RemoveAt(static_cast<uint32_t>(at));
  }
}

void CalcOrderInsertDictionary(IDictionary* acroForm, IDictionary* field, IDictionary* before) {
  IArray* co = acroForm->GetArray("CO");
  if (before) {
    const int32_t at = FormTree::IndexIn(co, before);
    if (at < 0) ThrowEngineError(ErrorOutOfRange);
    co->Insert(field->GetObjectFactory()->CreateReference(field), static_cast<uint32_t>(at));
    return;
  }
  if (!co) {
    co = acroForm->GetObjectFactory()->CreateArray(false);
    acroForm->Set("CO", co);
  }
  FormTree::Append(co, field);
}

tq_vector<IDictionary*> CalcOrderSnapshot(IDictionary* acroForm) {
  tq_vector<IDictionary*> order;
  IArray* co = acroForm ? acroForm->GetArray("CO") : nullptr;
  if (!co) return order;
  tq_set<IDictionary*> seen;
  for (uint32_t i = 0; i < co->GetCount(); ++i) {
    IDictionary* field = co->GetDictionaryAt(i);
    if (field && seen.insert(field).second) order.push_back(field);
  }
  return order;
}

IDictionary* CCalculationOrder::RequireOwnField(IFormField* field, int32_t error) {
  IDictionary* dictionary = field ? FieldDictionaryOf(field) : nullptr;
  if (!dictionary) ThrowEngineError(ErrorInvalidParam);
  if (dictionary->GetDOM() != m_form->GetDOM()) ThrowEngineError(error);
  return dictionary;
}

ISmartPtr<IFormField> CCalculationOrder::CalcOrderGetFirst() {
  IArray* co = m_form->GetArray("CO");
  IDictionary* first = co && co->GetCount() ? co->GetDictionaryAt(0) : nullptr;
  return first ? FieldObject(first) : nullptr;
}

ISmartPtr<IFormField> CCalculationOrder::CalcOrderGetNext(IFormField* field) {
  IDictionary* dictionary = RequireOwnField(field, ErrorInvalidUse);
  IArray* co = m_form->GetArray("CO");
  const int32_t at = FormTree::IndexIn(co, dictionary);
  if (at < 0 || static_cast<uint32_t>(at) + 1 >= co->GetCount()) return nullptr;
  IDictionary* next = co->GetDictionaryAt(static_cast<uint32_t>(at) + 1);
  return next ? FieldObject(next) : nullptr;
}

void CCalculationOrder::CalcOrderInsert(IFormField* field, IFormField* before) {
  CalcOrderRemove(field);
  IDictionary* dictionary = RequireOwnField(field, ErrorInvalidParam);
  IDictionary* beforeDictionary = before ? RequireOwnField(before, ErrorInvalidParam) : nullptr;
  if (beforeDictionary == dictionary) ThrowEngineError(ErrorInvalidParam);
  CalcOrderInsertDictionary(m_form, dictionary, beforeDictionary);
}

void CCalculationOrder::CalcOrderRemove(IFormField* field) {
  CalcOrderRemoveDictionary(m_form, RequireOwnField(field, ErrorInvalidParam));
}

}  // namespace PDF
}  // namespace TQ
