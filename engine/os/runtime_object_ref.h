#pragma once
// A runtime object (a XAML element, a platform stream …) carried where the engine takes its own
// counted objects: the app hands its XAML objects to engine calls in one of these.

#include "engine/foundation/memory/ref_object.h"
#include "platform/runtime_object.h"

namespace TQ::OS {

class CRuntimeObjectRef final : public CRefCounter<IRefObject> {
 public:
  // Holds a reference to `object` (which may be null).
  static ISmartPtr<CRuntimeObjectRef> Create(Platform::IRuntimeObject* object) {
    return ISmartPtr<CRuntimeObjectRef>::Adopt(new CRuntimeObjectRef(object));
  }
  // The object an engine object stands for, or null when it is no runtime object's carrier.
  static Platform::IRuntimeObject* Of(IRefObject* object) {
    auto* carrier = dynamic_cast<CRuntimeObjectRef*>(object);
    return carrier ? carrier->Get() : nullptr;
  }

  Platform::IRuntimeObject* Get() const { return m_object.Get(); }

 private:
  explicit CRuntimeObjectRef(Platform::IRuntimeObject* object) : m_object(object) {}

  Platform::CRuntimePtr<Platform::IRuntimeObject> m_object;
};

}  // namespace TQ::OS
