#pragma once
// The undo recorder installed in a document: every change of an array, dictionary or stream
// is reported to it before it happens, with the old value still in place.

#include <cstdint>
#include <string_view>

#include "engine/foundation/ref_object.h"
#include "engine/foundation/stream.h"

namespace TQ {
namespace PDF {

class IObject;
class IArray;
class IDictionary;
class IStreamObject;

class IUndoPDFTransaction : public IRefObject {
 public:
  virtual void RecordStreamData(IStreamObject* stream, const ISmartPtr<IStream>& oldData,
                                const ISmartPtr<IStream>& newData) = 0;
  virtual void RecordArrayItem(IArray* array, uint32_t index, IObject* oldItem, IObject* newItem) = 0;
  virtual void RecordDictEntry(IDictionary* dictionary, std::string_view key, IObject* oldValue,
                               IObject* newValue) = 0;

 protected:
  ~IUndoPDFTransaction() = default;
};

}  // namespace PDF
}  // namespace TQ
