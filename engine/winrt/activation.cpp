/*
 * Looks runtime classes up in the generated table and hands out a factory that reads its table row
 * for every call. ActivateInstance by name and the DLL export both go through
 * GetActivationFactory, so an unknown name fails the same way in each; the export returns that
 * failure as a result code instead of throwing.
 */
#include "engine/winrt/activation.h"

#include <algorithm>

#include "platform/rt/boundary_guard.h"

namespace TQ::UWP {

using namespace Platform;

const ActivatableClass* FindActivatableClass(std::u16string_view name) noexcept {
  const ActivatableClass* begin = kActivatableClasses;
  const ActivatableClass* end = kActivatableClasses + kActivatableClassCount;
  const ActivatableClass* found = std::lower_bound(
      begin, end, name,
      [](const ActivatableClass& row, std::u16string_view n) { return std::u16string_view(row.name) < n; });
  // lower_bound gives the first row not below the name, so with rows A and C a search for B lands
  // on C; the equality test turns that into null.
  return found != end && std::u16string_view(found->name) == name ? found : nullptr;
}

CRuntimePtr<IRuntimeObject> CActivationFactory::ActivateInstance() {
  return Guarded(this, [&] {
    if (!m_row->activate) ThrowRuntimeError(kNotImplemented);
    CRuntimePtr<IRuntimeObject> object = m_row->activate();
    if (!object) ThrowRuntimeError(kOutOfMemory);
    return object;
  });
}

CRuntimePtr<IRuntimeObject> CActivationFactory::GetStatic(std::u16string_view member) {
  return Guarded(this, [&] {
    // Tested before getStatic, so a pending class reports kNotImplemented and not
    // kInvalidArgument.
    if (m_row->kind == ActivationKind::Pending) ThrowRuntimeError(kNotImplemented);
    if (!m_row->getStatic) ThrowRuntimeError(kInvalidArgument);
    return m_row->getStatic(member);
  });
}

CRuntimePtr<CActivationFactory> GetActivationFactory(std::u16string_view name) {
  const ActivatableClass* row = FindActivatableClass(name);
  if (!row) ThrowRuntimeError(kClassNotRegistered);
  return NewRtObject<CActivationFactory>(row);
}

CRuntimePtr<IRuntimeObject> ActivateInstance(std::u16string_view name) {
  return GetActivationFactory(name)->ActivateInstance();
}

HResult DllGetActivationFactory(const HString& name, CActivationFactory** factory) noexcept {
  if (!factory) return kInvalidPointer;
  *factory = nullptr;
  // A throw leaves the null written above; on success Detach passes the reference to the caller,
  // who releases it.
  return GuardedResult(nullptr, [&] { *factory = GetActivationFactory(name.View()).Detach(); });
}

bool DllCanUnloadNow() noexcept { return GetLiveObjectCount() == 0; }

}  // namespace TQ::UWP
