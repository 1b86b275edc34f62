#pragma once
// The one internal view of the engine object behind a runtime object: its family, the engine
// pointer and the identity that tells whether two runtime objects stand for one engine object.
// Every unwrap and every identity static of the public classes goes through it, so a foreign
// runtime object, or one of another family, never passes for an engine object.

#include <cstdint>

#include "platform/rt/rt_object.h"

namespace TQ::UWP {

// The families of engine objects that runtime classes stand for. A family fixes the C++ type
// behind GetEnginePointer (named beside each).
enum class EngineFamily : int32_t {
  Document = 1,        // TQ::IBaseDocument
  SearchProvider = 2,  // TQ::CSearchProvider
  Bitmap = 3,          // TQ::Graphics::IBitmap
  Region = 4,          // the engine region
  Stream = 5,          // TQ::IStream
  Colour = 6,          // TQ::ColorRecord
  Annot = 20,          // TQ::PDF::IAnnot (the object attached to the annotation dictionary)
  Action = 40,         // TQ::PDF::IPDFAction (the object attached to the action dictionary)
  FormNode = 41,       // TQ::PDF::IFormNode (a field object, a group node or the form)
  Signature = 42,      // TQ::PDF::CSignature
  Layer = 50,          // TQ::PDF::ILayer (a group or membership object)
  LogObject = 51,      // TQ::PDF::ILogObject (a structure element, kids array, reference or MCID)
  RichContent = 60,    // TQ::Content::IRichContentEx
  RichObject = 61,     // TQ::Content::IRichObject
  RichCollection = 62, // TQ::Content::IRichCollectionEx
  Brush = 63,          // TQ::Content::IBrush
};

class IEngineHandle {
 public:
  virtual EngineFamily GetEngineFamily() const noexcept = 0;
  // The engine object, as the family's type.
  virtual void* GetEnginePointer() const noexcept = 0;
  // The address that is the same for every wrapper of one engine object (for polymorphic engine
  // objects, their most derived address).
  virtual const void* GetEngineIdentity() const noexcept { return GetEnginePointer(); }

 protected:
  ~IEngineHandle() = default;
};

// The handle of a runtime object; null for null, foreign objects and classes that stand for no
// engine object.
IEngineHandle* EngineHandleOf(Platform::IRuntimeObject* object) noexcept;
// The handle when the object is of `family`, else null.
IEngineHandle* EngineHandleOf(Platform::IRuntimeObject* object, EngineFamily family) noexcept;

// The engine object of `family` behind the object, or null.
template <class T>
T* UnwrapEngine(Platform::IRuntimeObject* object, EngineFamily family) noexcept {
  IEngineHandle* handle = EngineHandleOf(object, family);
  return handle ? static_cast<T*>(handle->GetEnginePointer()) : nullptr;
}

// Whether the two objects stand for one engine object of `family`: true for two nulls, false
// when only one is null or either is not of the family.
bool IsSameEngineObject(Platform::IRuntimeObject* a, Platform::IRuntimeObject* b,
                        EngineFamily family) noexcept;

}  // namespace TQ::UWP
