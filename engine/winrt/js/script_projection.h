#pragma once
// How the script classes cross to a script host: each runtime object a script may hold goes out
// as a counted TQJSObject with the members of its class, and every value as a plain TQJSValue.
// Inside the library such values are runtime objects: null, boxes of bool, int32, double and
// text, a box of a ScriptArray, or a runtime object of ours.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/winrt/js/js_host_interface.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"

namespace TQ::UWP::JS::Impl {

// The platform's invalid-cast result: a script value of the wrong type.
constexpr Platform::HResult kInvalidCast = static_cast<Platform::HResult>(0x80004002u);

using ScriptArray = std::vector<Platform::CRuntimePtr<Platform::IRuntimeObject>>;

// One member of a script class: a property's getter (and setter) or a method with its argument
// count; the arguments arrive padded with nulls to that count.
struct CScriptMember {
  const char* name;
  TQJSMemberKind kind;
  uint32_t argumentCount;
  Platform::CRuntimePtr<Platform::IRuntimeObject> (*get)(Platform::IRuntimeObject* self);
  void (*set)(Platform::IRuntimeObject* self, const TQJSValue& value);
  Platform::CRuntimePtr<Platform::IRuntimeObject> (*invoke)(Platform::IRuntimeObject* self,
                                                            const TQJSValue* arguments);
};

// A new script object over `target` (a reference added) with the members of its class, one
// reference for the caller.
TQJSObject* ProjectObject(Platform::IRuntimeObject* target);
// The runtime object behind a script object this library made; null for any other.
Platform::IRuntimeObject* ScriptObjectTarget(const TQJSObject* object) noexcept;

// Script values as runtime values. Null stands for a value the script left out.
Platform::CRuntimePtr<Platform::IRuntimeObject> BoxedOf(const TQJSValue& value);
// A text (null stays null); another kind raises kInvalidCast.
Platform::HString TextOf(const TQJSValue& value);
// An integral number in range (null gives 0); another value raises kInvalidCast.
int32_t Int32Of(const TQJSValue& value);
// A boolean (null gives false); another value raises kInvalidCast.
bool BoolOf(const TQJSValue& value);
// An array of numbers (null gives none); another value raises kInvalidCast.
std::vector<float> FloatsOf(const TQJSValue& value);

// `value` as a result for the host, which releases it.
void FillResult(Platform::IRuntimeObject* value, TQJSResult* result);

// Runs `body`, turning every failure into the status the host receives.
template <class F>
TQJSStatus ScriptCall(F&& body) noexcept;
TQJSStatus CurrentScriptStatus() noexcept;
template <class F>
TQJSStatus ScriptCall(F&& body) noexcept {
  try {
    body();
    return 0;
  } catch (...) {
    return CurrentScriptStatus();
  }
}

// The script members of the classes of TQ.UWP.JS.PDF, for the projection.
std::span<const CScriptMember> DocScriptMembers();
std::span<const CScriptMember> FieldScriptMembers();
std::span<const CScriptMember> OCGScriptMembers();

}  // namespace TQ::UWP::JS::Impl
