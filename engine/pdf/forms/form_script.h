#pragma once
// What a form-field event needs of the forms: the field's action for a trigger, the script an
// action carries, and the native emulation of the built-in form functions a script calls.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/forms/fields/field_interfaces.h"

namespace TQ {
class CDocFieldEvent;
namespace PDF {

// The script object of a script action (kind 0x2000).
class IFieldScript : public IRefObject {
 public:
  static constexpr int32_t kKind = 0x2000;
  // The script's text, zero-terminated; null when it has none.
  virtual const char16_t* GetScriptText() = 0;

 protected:
  ~IFieldScript() = default;
};

class IFieldAction : public IRefObject {
 public:
  static constexpr int32_t kScriptAction = 1;
  virtual int32_t GetActionType() = 0;
  // The action's script object (any counted object; a script reports kind 0x2000), or null.
  virtual ISmartPtr<IRefObject> GetScriptObject() = 0;

 protected:
  ~IFieldAction() = default;
};

// The trigger actions of a field, as its events reach them.
class IFieldTriggerActions {
 public:
  // The field's action for the trigger code (256 keystroke, 512 format, 1024 validate,
  // 2048 calculate), or null.
  virtual ISmartPtr<IFieldAction> GetTriggerAction(int32_t trigger) = 0;

 protected:
  ~IFieldTriggerActions() = default;
};

// The trigger action of a field object that answers IFieldTriggerActions; null otherwise.
ISmartPtr<IFieldAction> GetFieldTriggerAction(IFormField* field, int32_t trigger);

// One call of the form-function emulation.
struct AFScriptCall {
  CDocFieldEvent* event = nullptr;
  WString script;
  int32_t trigger = 0;
  ISmartPtr<IFormField> field;
};

// Fills the call record and takes the event's field.
void AFScriptCallInit(AFScriptCall& call, CDocFieldEvent* event, const char16_t* script, int32_t trigger);
// Runs a recognised call of a built-in form function natively and returns its result; 2 when the
// script is no such call for the trigger.
int32_t AFScriptRun(AFScriptCall& call);

}  // namespace PDF
}  // namespace TQ
