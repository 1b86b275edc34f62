#pragma once
// The mark of a runtime object that may be called on any thread: a caller that would hand its
// calls to the thread the object was made on calls such an object directly.

#include "platform/runtime_object.h"

namespace TQ::Platform {

class IAgileObject {
 protected:
  ~IAgileObject() = default;
};

// Whether `object` carries the mark.
inline bool IsAgileObject(IRuntimeObject* object) noexcept {
  return object && dynamic_cast<IAgileObject*>(object) != nullptr;
}

}  // namespace TQ::Platform
