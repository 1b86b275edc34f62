/*
 * Replays one edit of a form's field list by position. Record puts a step on the document's
 * transaction, and undo or redo then inserts, erases or overwrites the entry at the stored index.
 * The index describes the list as it stood at that edit, so it fits only when later edits have
 * been undone first.
 */
#include "engine/pdf/forms/undo_form_fields_array.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

CUndoFormFieldsArray::CUndoFormFieldsArray(CFormFields* form, int32_t kind, uint32_t index,
                                           IDictionary* oldField, IDictionary* newField)
    : m_form(form), m_kind(kind), m_index(index), m_old(oldField), m_new(newField) {
  // Throwing before AddRef keeps the count balanced, as the destructor does not run for an object
  // whose constructor threw.
  if (!form) ThrowEngineError(ErrorInvalidParam);
  // Only the form is counted here; the two field dictionaries are kept as plain pointers.
  m_form->AsRefObject()->AddRef();
}

CUndoFormFieldsArray::~CUndoFormFieldsArray() { m_form->AsRefObject()->Release(); }

void CUndoFormFieldsArray::Record(CFormFields* form, int32_t kind, uint32_t index, IDictionary* oldField,
                                  IDictionary* newField) {
  IDOMService* dom = form ? form->GetDictionary()->GetDOM() : nullptr;
  IUndoPDFTransaction* undo = dom ? dom->GetUndoManager(ModifyReasonNone) : nullptr;
  if (!undo) return;
  ISmartPtr<CUndoFormFieldsArray> step = MakeRef<CUndoFormFieldsArray>(form, kind, index, oldField, newField);
  undo->AddOperation(step.Get());
}

void CUndoFormFieldsArray::Insert(IDictionary* field) {
  tq_vector<IDictionary*>& list = m_form->GetFieldDictionaries();
  // An index equal to the size is accepted and appends: with three fields, 3 adds at the end and 4
  // does nothing. Erase and Replace need an existing entry, so they refuse 3 as well.
  if (!field || m_index > list.size()) return;
  list.insert(list.begin() + m_index, field);
}

void CUndoFormFieldsArray::Erase() {
  tq_vector<IDictionary*>& list = m_form->GetFieldDictionaries();
  if (m_index >= list.size()) return;
  list.erase(list.begin() + m_index);
}

void CUndoFormFieldsArray::Replace(IDictionary* field) {
  tq_vector<IDictionary*>& list = m_form->GetFieldDictionaries();
  if (!field || m_index >= list.size()) return;
  list[m_index] = field;
}

void CUndoFormFieldsArray::UndoFieldsArray() {
  switch (m_kind) {
    case UndoFieldsRemoval:
      Insert(m_old);
      break;
    case UndoFieldsInsertion:
      Erase();
      break;
    case UndoFieldsReplacement:
      Replace(m_old);
      break;
    default:
      break;
  }
}

void CUndoFormFieldsArray::RedoFieldsArray() {
  switch (m_kind) {
    case UndoFieldsRemoval:
      Erase();
      break;
    case UndoFieldsInsertion:
      Insert(m_new);
      break;
    case UndoFieldsReplacement:
      Replace(m_new);
      break;
    default:
      break;
  }
}

}  // namespace PDF
}  // namespace TQ
