#include "engine/pdf/forms/fields_list.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/form_field_access.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/form_tree.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

CFieldsList::CFieldsList(IDictionary* holder) : m_holder(holder) {
  if (!holder) ThrowEngineError(ErrorInvalidParam);
}

uint32_t CFieldsList::FieldsListGetCount() {
  IArray* fields = m_holder->GetArray("Fields");
  return fields ? fields->GetCount() : 0;
}

ISmartPtr<IFormNode> CFieldsList::FieldsListGetAt(uint32_t index) {
  IArray* fields = m_holder->GetArray("Fields");
  if (!fields || index >= fields->GetCount()) ThrowEngineError(ErrorOutOfRange);
  IObject* entry = fields->GetResolvedAt(index);
  if (!entry) return nullptr;
  if (entry->GetType() == ObjectDictionary)
    return FormTree::GetFormNode(static_cast<IDictionary*>(entry), nullptr);
  if (entry->GetType() == ObjectString) {
    CFormFields* form = FormTree::FormOf(m_holder);
    if (!form) return nullptr;
    const WString name = PdfTextToWide(static_cast<IString*>(entry)->GetValue());
    return form->FindNode(name.c_str());
  }
  return nullptr;
}

void CFieldsList::FieldsListAdd(IFormNode* node) {
  if (!node) ThrowEngineError(ErrorInvalidParam);
  IDictionary* dictionary = GetFormNodeDictionary(node);
  if (!dictionary || dictionary->GetDOM() != m_holder->GetDOM() || dictionary->GetArray("Fields"))
    ThrowEngineError(ErrorInvalidUse);
  IArray* fields = m_holder->GetArray("Fields");
  if (!fields) {
    fields = m_holder->GetObjectFactory()->CreateArray(false);
    m_holder->Set("Fields", fields);
  }
  FormTree::Append(fields, dictionary);
}

void CFieldsList::FieldsListRemoveAt(uint32_t index) {
  IArray* fields = m_holder->GetArray("Fields");
  if (!fields || index >= fields->GetCount()) ThrowEngineError(ErrorOutOfRange);
  fields->RemoveAt(index);
}

bool CFieldsList::FieldsListIsAllFields() { return !m_holder->GetArray("Fields"); }

void CFieldsList::FieldsListReset(bool all) {
  m_holder->Remove("Fields");
  if (!all) m_holder->Set("Fields", m_holder->GetObjectFactory()->CreateArray(false));
}

bool CFieldsList::FieldsListContains(IFormField* field) {
  return field && ContainsDictionary(FieldDictionaryOf(field));
}

bool CFieldsList::ContainsDictionary(IDictionary* field) {
  IArray* fields = m_holder->GetArray("Fields");
  if (!field || !fields || fields->GetCount() == 0) return false;
  WString fullName;
  const bool named = FormTree::GetFullName(field, fullName);
  for (uint32_t i = 0; i < fields->GetCount(); ++i) {
    IObject* entry = fields->GetResolvedAt(i);
    if (!entry) continue;
    if (entry->GetType() == ObjectDictionary) {
      if (FormTree::IsSelfOrBelow(field, static_cast<IDictionary*>(entry))) return true;
    } else if (entry->GetType() == ObjectString && named) {
      // The entry names this field or a node above it; a name that only shares the first
      // characters (ab of abc) names another field.
      const WString name = PdfTextToWide(static_cast<IString*>(entry)->GetValue());
      if (name.empty()) continue;
      if (fullName.size() == name.size() && fullName == name) return true;
      if (fullName.size() > name.size() && fullName.compare(0, name.size(), name) == 0 &&
          fullName[name.size()] == u'.')
        return true;
    }
  }
  return false;
}

}  // namespace PDF
}  // namespace TQ
