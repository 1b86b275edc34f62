#pragma once
// The objects that other subsystems attach to a dictionary as its document object (pages,
// annotations, images, fonts ...). They may hold state that is not yet in the dictionary.

#include "engine/foundation/ref_object.h"

namespace TQ {
namespace PDF {

class IObject;

class IDocObject : public IRefObject {
 public:
  // True when the object holds state that is not yet in its dictionary.
  virtual bool IsModified() = 0;
  // Writes that state into the dictionary through its ordinary Set and Remove.
  virtual void Flush() = 0;

 protected:
  ~IDocObject() = default;
};

// The document object attached to `object` when it is a dictionary or stream and that object
// is an IDocObject; null otherwise.
IDocObject* GetAttachedDocObject(IObject* object);

}  // namespace PDF
}  // namespace TQ
