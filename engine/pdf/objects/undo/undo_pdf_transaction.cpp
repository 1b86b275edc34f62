/*
 * Changes reported by the document gather in one record, made on demand, and a record that is
 * closed goes into the undo list ahead of whatever step comes next, so the list keeps the order of
 * the edits. An operation scope turns reporting off through a count and, when it is released,
 * turns it back on and contributes its own single step instead of the changes made meanwhile.
 */
#include "engine/pdf/objects/undo/undo_pdf_transaction.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

CUndoPDFTransaction::CUndoPDFTransaction(Viewer::IUndoTransactionEnd* stack, Viewer::CUndoList* list)
    : m_stack(stack), m_generation(stack ? stack->GetGeneration() : 0), m_list(list) {
  if (!list) ThrowEngineError(ErrorInvalidParam);
}

CUndoPDFTransaction::~CUndoPDFTransaction() {
  // Only running out of memory can stop the last record from joining the list; the stack
  // must hear of the end all the same.
  try {
    CloseRecord();
  } catch (const IException&) {
  }
  if (m_stack) m_stack->EndTransaction(m_generation);
}

CUndoPDFDom* CUndoPDFTransaction::Current() {
  // Reports are dropped, not queued, while a scope is open. With two nested scopes the count is 2,
  // and recording resumes only when both have ended.
  if (m_suspension != 0) return nullptr;
  if (!m_current) m_current = MakeRef<CUndoPDFDom>();
  return m_current.Get();
}

void CUndoPDFTransaction::CloseRecord() {
  if (!m_current) return;
  // The member gives up the record before the list is called, so the next report starts a fresh
  // one even if Add throws.
  ISmartPtr<CUndoPDFDom> record = std::move(m_current);
  m_list->Add(record.Get());
}

void CUndoPDFTransaction::RecordStreamData(IStreamObject* stream, const ISmartPtr<IStream>& oldData,
                                           const ISmartPtr<IStream>& newData) {
  if (CUndoPDFDom* record = Current()) record->AddStreamAtom(stream, oldData, newData);
}

void CUndoPDFTransaction::RecordArrayItem(IArray* array, uint32_t index, IObject* oldItem, IObject* newItem) {
  if (CUndoPDFDom* record = Current()) record->AddArrayAtom(array, index, oldItem, newItem);
}

void CUndoPDFTransaction::RecordDictEntry(IDictionary* dictionary, std::string_view key, IObject* oldValue,
                                          IObject* newValue) {
  if (CUndoPDFDom* record = Current()) record->AddDictAtom(dictionary, key, oldValue, newValue);
}

ISmartPtr<IUndoPDFOperation> CUndoPDFTransaction::BeginOperation() {
  // Changes made before the scope must sit in the list ahead of the scope's own record, or undo
  // would run them in the wrong order.
  CloseRecord();
  ++m_suspension;
  return ISmartPtr<IUndoPDFOperation>::Adopt(new CUndoPDFOperation(this));
}

void CUndoPDFTransaction::AddOperation(Viewer::IUndoOperation* operation) {
  if (!operation) ThrowEngineError(ErrorInvalidParam);
  CloseRecord();
  m_list->Add(operation);
}

void CUndoPDFTransaction::DropRecords() {
  m_current = nullptr;
  m_list->Clear();
}

void CUndoPDFTransaction::EndOperation(Viewer::IUndoOperation* record) {
  // The count is unsigned: lowering it below zero would wrap it to a huge value and recording
  // would stay off.
  if (m_suspension > 0) --m_suspension;
  if (record) m_list->Add(record);
}

CUndoPDFOperation::~CUndoPDFOperation() {
  try {
    // A destructor must not throw. EndOperation lowers the count before it touches the list, so
    // recording resumes even when adding the record fails.
    m_transaction->EndOperation(m_record.Get());
  } catch (const IException&) {
  }
}

ISmartPtr<IUndoPDFOperation> GetUndoTransaction(IDictionary* dictionary) {
  // The result is null without a dictionary, a DOM or an open transaction, so callers must test it
  // before use and hold it for as long as their edit lasts.
  IDOMService* dom = dictionary ? dictionary->GetDOM() : nullptr;
  IUndoPDFTransaction* undo = dom ? dom->GetUndoManager(ModifyReasonNone) : nullptr;
  return undo ? undo->BeginOperation() : nullptr;
}

}  // namespace PDF
}  // namespace TQ
