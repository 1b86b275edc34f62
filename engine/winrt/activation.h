#pragma once
// Activation of the library's runtime classes by name, over the table the build generates from
// engine/winrt/classes.yaml, and the library's two exports.

#include <cstddef>
#include <string_view>

#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"

namespace TQ::UWP {

enum class ActivationKind : int32_t { Default, Custom, Refused, Pending };

struct ActivatableClass {
  const char16_t* name;
  ActivationKind kind;
  // Null for refused and pending classes.
  Platform::CRuntimePtr<Platform::IRuntimeObject> (*activate)();
  // The factory's static member of that name; null when the class has none.
  Platform::CRuntimePtr<Platform::IRuntimeObject> (*getStatic)(std::u16string_view name);
};

// The generated table, sorted by name in UTF-16 code units.
extern const ActivatableClass kActivatableClasses[];
extern const size_t kActivatableClassCount;

// The row of a class name, or null.
const ActivatableClass* FindActivatableClass(std::u16string_view name) noexcept;

// The activation factory of one runtime class.
class CActivationFactory final : public Platform::CRtObject {
 public:
  explicit CActivationFactory(const ActivatableClass* row) : m_row(row) {}
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.ActivationFactory"; }
  const char16_t* GetActivatableClassName() const noexcept { return m_row->name; }

  // A new instance; a class the library only hands out raises kNotImplemented.
  Platform::CRuntimePtr<Platform::IRuntimeObject> ActivateInstance();
  // A static member of the factory; an unknown one raises kInvalidArgument.
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetStatic(std::u16string_view member);

 private:
  const ActivatableClass* m_row;
};

// The factory of a class; an unknown name raises kClassNotRegistered.
Platform::CRuntimePtr<CActivationFactory> GetActivationFactory(std::u16string_view name);
// Shorthand for GetActivationFactory(name)->ActivateInstance().
Platform::CRuntimePtr<Platform::IRuntimeObject> ActivateInstance(std::u16string_view name);

// The library's exports: the factory by class name (kClassNotRegistered for unknown names,
// kInvalidPointer for a null out-pointer), and whether no object of the library is alive.
Platform::HResult DllGetActivationFactory(const Platform::HString& name,
                                          CActivationFactory** factory) noexcept;
bool DllCanUnloadNow() noexcept;

}  // namespace TQ::UWP
