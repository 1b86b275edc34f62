#pragma once
// The undo transaction a document records its object changes into while the viewer's undo
// stack has one open. Changes join the current record, made on the first report; a record is
// closed into the undo list when an operation scope begins, when a whole step is added and
// when the transaction ends.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/undo_list.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"
#include "engine/pdf/objects/undo/undo_pdf_dom.h"

namespace TQ {
namespace PDF {

class CUndoPDFTransaction final : public CRefCounter<IUndoPDFTransaction> {
 public:
  // `stack` (may be null) hears once when the transaction ends, unless it has moved to a newer
  // generation since.
  CUndoPDFTransaction(Viewer::IUndoTransactionEnd* stack, Viewer::CUndoList* list);

  void RecordStreamData(IStreamObject* stream, const ISmartPtr<IStream>& oldData,
                        const ISmartPtr<IStream>& newData) override;
  void RecordArrayItem(IArray* array, uint32_t index, IObject* oldItem, IObject* newItem) override;
  void RecordDictEntry(IDictionary* dictionary, std::string_view key, IObject* oldValue,
                       IObject* newValue) override;
  ISmartPtr<IUndoPDFOperation> BeginOperation() override;
  void AddOperation(Viewer::IUndoOperation* operation) override;
  void DropRecords() override;

  // The end of an operation scope: recording resumes, and its record joins the list.
  void EndOperation(Viewer::IUndoOperation* record);
  bool IsRecording() const { return m_suspension == 0; }

 private:
  ~CUndoPDFTransaction() override;
  // The record that takes a report, or null while recording is suspended.
  CUndoPDFDom* Current();
  void CloseRecord();

  ISmartPtr<Viewer::IUndoTransactionEnd> m_stack;
  uint32_t m_generation;
  ISmartPtr<Viewer::CUndoList> m_list;
  ISmartPtr<CUndoPDFDom> m_current;
  uint32_t m_suspension = 0;
};

class CUndoPDFOperation final : public CRefCounter<IUndoPDFOperation> {
 public:
  // The transaction's suspension count was raised for this scope.
  explicit CUndoPDFOperation(CUndoPDFTransaction* transaction) : m_transaction(transaction) {}

  void SetRecord(Viewer::IUndoOperation* record) override { m_record.Assign(record); }

 private:
  ~CUndoPDFOperation() override;

  ISmartPtr<Viewer::IUndoOperation> m_record;
  ISmartPtr<CUndoPDFTransaction> m_transaction;
};

}  // namespace PDF
}  // namespace TQ
