/*
 * Gets the text of a JavaScript action and fills the record for a form-function call.
 * AFFieldTriggerScript picks the field's action for a trigger and passes it to AFActionScript,
 * which reads JS through ScriptText. A wrong type, missing entry or oversized stream gives empty
 * text.
 */
#include "engine/pdf/forms/form_script.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// Scripts beyond this are no single call of a form function worth reading.
constexpr uint64_t kMaxScriptBytes = uint64_t{64} << 20;

WString ScriptText(IDictionary* action) {
  IObject* js = action ? action->GetResolved("JS") : nullptr;
  if (!js) return WString();
  if (js->GetType() == ObjectString) return PdfTextToWide(static_cast<IString*>(js)->GetValue());
  if (js->GetType() != ObjectStream) return WString();
  ISmartPtr<IStream> data;
  static_cast<IStreamObject*>(js)->GetDecodedData(data, false);
  if (!data) return WString();
  const uint64_t size = data->GetSize();
  // The cap, 67,108,864 bytes, also keeps the size within 32 bits, so the cast for Read loses
  // nothing.
  if (size == 0 || size > kMaxScriptBytes) return WString();
  tq_vector<uint8_t> bytes(static_cast<size_t>(size));
  data->Rewind();
  const uint32_t read = data->Read(bytes.data(), static_cast<uint32_t>(size));
  // Decodes the count that arrived, so a short read adds none of the vector's zero filling.
  return PdfTextToWide(bytes.data(), read);
}

}  // namespace

bool AFFieldTriggerScript(IFormField* field, int32_t trigger, WString& script) {
  script.clear();
  if (!field) return false;
  ISmartPtr<IPDFActions> actions = field->GetActions(trigger, false);
  if (!actions || actions->GetCount() != 1) return false;
  ISmartPtr<IPDFAction> action = actions->GetAt(0);
  if (!action || action->GetActionType() != ActionJavaScript) return false;
  script = AFActionScript(action.Get());
  return !script.empty();
}

WString AFActionScript(IPDFAction* action) {
  if (!action || action->GetActionType() != ActionJavaScript) return WString();
  return ScriptText(ActionDictionary(action));
}

// Overwrites all four members, so a record can be filled again. The event stays a plain pointer
// and must outlive the record's use.
void AFScriptCallInit(AFScriptCall& call, CDocFieldEvent* event, const char16_t* script, int32_t trigger) {
  call.event = event;
  call.script = script ? WString(script) : WString();
  call.trigger = trigger;
  call.field = event ? event->GetField() : nullptr;
}

}  // namespace PDF
}  // namespace TQ
