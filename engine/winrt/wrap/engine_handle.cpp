/*
 * Finds the engine handle behind a runtime object with a cast to the wrapper interface; the family
 * filter and the identity comparison build on that one lookup.
 */
#include "engine/winrt/wrap/engine_handle.h"

#include "tq/uwp/runtime_base.h"

namespace TQ::UWP {

IEngineHandle* EngineHandleOf(Platform::IRuntimeObject* object) noexcept {
  auto* wrapper = Platform::RtCast<IEngineWrapper>(object);
  return wrapper ? wrapper->GetEngineHandle() : nullptr;
}

IEngineHandle* EngineHandleOf(Platform::IRuntimeObject* object, EngineFamily family) noexcept {
  IEngineHandle* handle = EngineHandleOf(object);
  return handle && handle->GetEngineFamily() == family ? handle : nullptr;
}

bool IsSameEngineObject(Platform::IRuntimeObject* a, Platform::IRuntimeObject* b,
                        EngineFamily family) noexcept {
  if (!a && !b) return true;
  IEngineHandle* ha = EngineHandleOf(a, family);
  IEngineHandle* hb = EngineHandleOf(b, family);
  // Both null was answered above, so a missing handle here means a mismatch; two foreign objects
  // give false too.
  if (!ha || !hb) return false;
  return ha->GetEngineIdentity() == hb->GetEngineIdentity();
}

}  // namespace TQ::UWP
