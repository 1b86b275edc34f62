/*
 * Carries field events between a document and its handler and runs the scripts that form fields
 * hold for them. The event type picks the trigger code an event is built with, and RunScript later
 * passes that code on to look up the field's script. RedeliverUnfinishedCommit sends the same
 * event object out a second time with its trigger changed to validate, so a RunScript call made
 * then asks for the validate script. Both functions write the event's handled mark.
 */
#include "engine/foundation/records/doc_event.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/pdf/forms/form_script.h"

namespace TQ {

namespace {

// The trigger a field event of each type starts with.
int32_t TriggerOf(int32_t eventType) {
  switch (eventType) {
    case CDocFieldEvent::EventValueCommit:
      return PDF::CPDFEvent::TriggerKeystroke;
    case CDocFieldEvent::EventFormat:
      return PDF::CPDFEvent::TriggerFormat;
    case CDocFieldEvent::EventCalculate:
      return PDF::CPDFEvent::TriggerCalculate;
    default:
      return 0;
  }
}

}  // namespace

CDocCJKFontEvent::CDocCJKFontEvent(uint8_t option1, uint8_t option2, const char16_t* fontName,
                                   IRefObject* extra)
    : CDocEvent(kKind, nullptr),
      m_option1(option1),
      m_option2(option2),
      m_fontName(fontName ? fontName : u""),
      m_extra(extra) {}

// The trigger has no source object: the event that holds it is not counted.
CDocFieldEvent::CDocFieldEvent(PDF::IFormField* field, int32_t eventType, const char16_t* text,
                               int32_t value1, int32_t value2)
    : CDocEvent(kKind, nullptr),
      m_field(field),
      m_text(text ? text : u""),
      m_eventType(eventType),
      m_value1(value1),
      m_value2(value2),
      m_trigger(nullptr, TriggerOf(eventType)) {}

// The flag records the call, not a difference: setting the text the event already has also makes
// IsTextChanged true.
void CDocFieldEvent::SetText(const char16_t* text) {
  if (!text) ThrowEngineError(ErrorInvalidParam);
  m_text = text;
  m_textChanged = 1;
}

ISmartPtr<IStr> CDocFieldEvent::GetString(int32_t selector) {
  const WString& text = selector != 0 ? m_string1 : m_string2;
  if (text.empty()) return nullptr;
  return CRefString::CreateFromWide(text);
}

// An empty string, unlike null, is stored and so clears the old one; GetString then answers null
// for it.
void CDocFieldEvent::SetStrings(const char16_t* first, const char16_t* second) {
  if (first) m_string1 = first;
  if (second) m_string2 = second;
}

int32_t CDocFieldEvent::RunScript() {
  const int32_t trigger = m_trigger.GetCode();
  if (!m_field) return 1;
  if (trigger != PDF::FieldTriggerKeystroke && trigger != PDF::FieldTriggerFormat &&
      trigger != PDF::FieldTriggerValidate && trigger != PDF::FieldTriggerCalculate)
    return 1;
  Log::ILog* log = Log::CLog::Instance();
  // A script that fails while it runs costs only this event: the event stays unhandled and the
  // raiser goes on as when no script ran. What the function changed before the failure stays.
  try {
    WString script;
    if (!PDF::AFFieldTriggerScript(m_field.Get(), trigger, script)) return 1;
    PDF::AFScriptCall call;
    PDF::AFScriptCallInit(call, this, script.c_str(), trigger);
    const int32_t result = PDF::AFScriptRun(call);
    if (log && log->IsLevel(5)) {
      LogLine(log) << "TQ: "
                   << "JS Emulator(" << trigger << "):" << static_cast<uint32_t>(result) << "\n";
    }
    // Result 2 leaves the mark alone, so a script that is no built-in call still gets the
    // document's default handling. A mark already set during the call is not overwritten.
    if (!IsHandled() && result != 2) SetHandled(1);
    return result;
  } catch (const IException&) {
    if (log && log->IsLevel(4))
      LogLine(log) << "TQ: "
                   << "JS Emulator failed"
                   << "\n";
    return 1;
  }
}

void RedeliverUnfinishedCommit(IDocEvents& observer, IDocEvent& event) {
  if (event.GetKind() != CDocFieldEvent::kKind) return;
  auto* field = dynamic_cast<IDocFieldEventEx*>(&event);
  if (!field || field->GetEventType() != CDocFieldEvent::EventValueCommit || field->IsFinal()) return;
  const bool handledBefore = event.IsHandled();
  field->GetTrigger()->SetCode(PDF::CPDFEvent::TriggerValidate);
  // Cleared so that the observer meets the validate delivery as an open event. Without
  // handledBefore, an observer that answers false this time would undo the handling of the first
  // delivery.
  event.SetHandled(0);
  if (observer.OnDocEvent(&event) || handledBefore) event.SetHandled(1);
}

}  // namespace TQ
