#pragma once
// The services of a document that its dictionaries and streams call back into.

#include <cstdint>

#include "engine/foundation/ref_object.h"
#include "engine/foundation/stream.h"

namespace TQ {
namespace OS {
class ICriticalSection;
}
namespace PDF {

class IObject;
class IObjectFactory;
class IStreamObject;
class IUndoPDFTransaction;

// Reasons given to SetModified / GetUndoManager: 0 asks without marking the document modified.
enum ModifyReason : int32_t { ModifyReasonNone = 0, ModifyReasonEdit = 1 };

class IDOMService {
 public:
  // The document lock; the document never takes it itself.
  virtual OS::ICriticalSection* GetLock() = 0;
  // The document as a PDF object (type ObjectRelay): the target of unloaded references.
  virtual IObject* GetDomObject() = 0;
  // The object storage that creates and owns every object of the document.
  virtual IObjectFactory* GetObjectStorage() = 0;
  // Marks the document modified (the first time, the event sink hears of it); always true.
  virtual bool SetModified(int32_t reason) = 0;
  // The fully decoded data of `stream`.
  virtual void DecodeStream(IStreamObject* stream, ISmartPtr<IStream>& out, bool copy) = 0;
  // The data of `stream` with the source's encryption removed and its filters kept.
  virtual void GetRawStreamData(IStreamObject* stream, ISmartPtr<IStream>& out) = 0;
  // With a non-zero reason, marks the document modified first. May be null.
  virtual IUndoPDFTransaction* GetUndoManager(int32_t reason) = 0;
  virtual void SetUndoManager(IUndoPDFTransaction* manager) = 0;

 protected:
  ~IDOMService() = default;
};

}  // namespace PDF
}  // namespace TQ
