#include "engine/pdf/forms/form_script.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"

namespace TQ {
namespace PDF {

void AFScriptCallInit(AFScriptCall& call, CDocFieldEvent* event, const char16_t* script, int32_t trigger) {
  call.event = event;
  call.script = script ? WString(script) : WString();
  call.trigger = trigger;
  call.field = event ? event->GetField() : nullptr;
}

ISmartPtr<IFieldAction> GetFieldTriggerAction(IFormField* field, int32_t trigger) {
  auto* actions = dynamic_cast<IFieldTriggerActions*>(field);
  return actions ? actions->GetTriggerAction(trigger) : nullptr;
}

// The built-in form functions arrive with the forms.
int32_t AFScriptRun(AFScriptCall&) { ThrowEngineError(ErrorNotImplemented); }

}  // namespace PDF
}  // namespace TQ
