#pragma once
// The object as a dictionary or a stream, or null when it is something else.

#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

inline IDictionary* AsDictionary(IObject* object) {
  return object && object->GetType() == ObjectDictionary ? static_cast<IDictionary*>(object) : nullptr;
}

inline IStreamObject* AsStream(IObject* object) {
  return object && object->GetType() == ObjectStream ? static_cast<IStreamObject*>(object) : nullptr;
}

}  // namespace PDF
}  // namespace TQ
