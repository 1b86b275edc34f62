#pragma once
// The undo recorder installed in a document: every change of an array, dictionary or stream
// is reported to it before it happens, with the old value still in place. The changes collect
// in records that join the transaction's undo list; whole steps of the document structure (a
// page inserted or moved) join the same list between them.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/document/undo_operation.h"

namespace TQ {
namespace PDF {

class IObject;
class IArray;
class IDictionary;
class IStreamObject;

// A suspension of recording, held while code runs that must not be recorded again (undo and
// redo of earlier records, or document-structure edits recorded as whole steps). Released, it
// resumes recording and hands the record it holds, if any, to the undo list.
class IUndoPDFOperation : public IRefObject {
 public:
  virtual void SetRecord(Viewer::IUndoOperation* record) = 0;

 protected:
  ~IUndoPDFOperation() = default;
};

class IUndoPDFTransaction : public Viewer::IUndoTransaction {
 public:
  virtual void RecordStreamData(IStreamObject* stream, const ISmartPtr<IStream>& oldData,
                                const ISmartPtr<IStream>& newData) = 0;
  virtual void RecordArrayItem(IArray* array, uint32_t index, IObject* oldItem, IObject* newItem) = 0;
  virtual void RecordDictEntry(IDictionary* dictionary, std::string_view key, IObject* oldValue,
                               IObject* newValue) = 0;
  // Closes the record being filled and suspends recording while the result is held.
  virtual ISmartPtr<IUndoPDFOperation> BeginOperation() = 0;
  // Appends a whole step after the changes recorded so far; the list takes a reference.
  virtual void AddOperation(Viewer::IUndoOperation* operation) = 0;
  // The document's objects are going away (its object model is replaced or destroyed): the
  // records, which point at them, are dropped from the undo list.
  virtual void DropRecords() = 0;

 protected:
  ~IUndoPDFTransaction() = default;
};

// A suspension of the undo transaction open on the dictionary's document, or null when the
// dictionary is null or none is open. The document is not marked modified by asking.
ISmartPtr<IUndoPDFOperation> GetUndoTransaction(IDictionary* dictionary);

}  // namespace PDF
}  // namespace TQ
