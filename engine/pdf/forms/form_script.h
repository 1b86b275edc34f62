#pragma once
// What a form-field event needs of the forms: the script of a field's action for a trigger and
// the native run of the built-in form functions a script calls.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/forms/fields/field_interfaces.h"

namespace TQ {
class CDocFieldEvent;
namespace PDF {

// The script the field runs for the trigger (256 keystroke, 512 format, 1024 validate, 2048
// calculate): only when the field's action list for it holds exactly one action, that action is
// a JavaScript action and its script is not empty. False otherwise; no list is created.
bool AFFieldTriggerScript(IFormField* field, int32_t trigger, WString& script);
// The script text of a JavaScript action (a text string or a stream); empty for other actions.
WString AFActionScript(IPDFAction* action);

// One call of a built-in form function.
struct AFScriptCall {
  CDocFieldEvent* event = nullptr;
  WString script;
  int32_t trigger = 0;
  ISmartPtr<IFormField> field;
};

// Fills the call record and takes the event's field.
void AFScriptCallInit(AFScriptCall& call, CDocFieldEvent* event, const char16_t* script, int32_t trigger);
// Runs a recognised call of a built-in form function natively and returns its result; 2 when the
// script is no such call for the trigger. Other scripts are never evaluated.
int32_t AFScriptRun(AFScriptCall& call);

}  // namespace PDF
}  // namespace TQ
