#pragma once
// The objects that other subsystems attach to a dictionary as its document object (pages,
// annotations, images, fonts ...). They may hold state that is not yet in the dictionary.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class IObject;
class IDictionary;

class IDocObject : public IRefObject {
 public:
  // The attached dictionary (also a stream's dictionary); no reference is added.
  virtual IDictionary* GetDictionary() const = 0;
  // True when the object holds state that is not yet in its dictionary.
  virtual bool IsModified() = 0;
  virtual void SetModified(bool modified) = 0;
  // Writes that state into the dictionary through its ordinary Set and Remove.
  virtual void Flush() = 0;
  // Drops cached data that can be made again, after writing back what is pending; the flags
  // select what is dropped and are passed on unchanged to owned objects.
  virtual void Compact(uint32_t flags) = 0;
  // The document is closing and lets go of its objects: references that would keep other
  // objects of the document alive (objects that hold each other) are dropped, nothing is
  // written back.
  virtual void ReleaseForClose() {}
  // The storage let go of the dictionary while the object is still held (a runtime wrapper
  // outlived its document's content): the object must not reach the dictionary again, not even
  // when it goes.
  virtual void OnDetached() {}

 protected:
  ~IDocObject() = default;
};

// The document object attached to `object` when it is a dictionary or stream and that object
// is an IDocObject; null otherwise.
IDocObject* GetAttachedDocObject(IObject* object);

}  // namespace PDF
}  // namespace TQ
