/*
 * Fires a single form field event from the command line and prints what became of it as JSON.
 * RunAfRun reads the options, finds the field by name, and builds an event carrying either the
 * given value or the field's own text. The event then runs its own script or the one given, and
 * the outcome is read back from that same event, whichever way was taken. The exit status tells
 * only whether the event could be run; a rejected value still ends with 0.
 */
#include "samples/afrun_command.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/form_script.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;
constexpr int kFailed = 1;

std::u16string Utf16(const char* text) {
  const WString wide = PDF::Utf8ToWide(AString(text));
  return std::u16string(wide.begin(), wide.end());
}

// A null text becomes an empty one, so the printed line has a string for every text member.
std::u16string Text(const ISmartPtr<IStr>& text) { return text ? std::u16string(text->GetText()) : u""; }

// Returns 0 for an unknown name, the same value RunAfRun starts with, so one test there covers
// both a missing and a misspelt trigger.
int32_t TriggerOf(const char* name) {
  if (std::strcmp(name, "keystroke") == 0) return PDF::FieldTriggerKeystroke;
  if (std::strcmp(name, "format") == 0) return PDF::FieldTriggerFormat;
  if (std::strcmp(name, "validate") == 0) return PDF::FieldTriggerValidate;
  if (std::strcmp(name, "calculate") == 0) return PDF::FieldTriggerCalculate;
  return 0;
}

}  // namespace

int RunAfRun(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  int32_t trigger = 0;
  std::optional<std::u16string> value;
  std::optional<std::u16string> script;
  for (int i = 4; i < argc; ++i) {
    // Every option takes a value, so an option in last place is wrong usage.
    if (i + 1 >= argc) return kUsageError;
    if (std::strcmp(argv[i], "--trigger") == 0) {
      trigger = TriggerOf(argv[++i]);
    } else if (std::strcmp(argv[i], "--value") == 0) {
      value = Utf16(argv[++i]);
    } else if (std::strcmp(argv[i], "--script") == 0) {
      script = Utf16(argv[++i]);
    } else {
      return kUsageError;
    }
  }
  if (trigger == 0) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CFormFields* form = doc->GetDom().GetDocProps()->GetFormFields();
  // Fields are loaded before the lookup by name. A document without a form skips both and ends in
  // the same "no such field" answer.
  if (form) form->Load(false);
  const std::u16string name = Utf16(argv[3]);
  const int32_t index = form ? form->FindFieldIndex(name.c_str()) : -1;
  if (index < 0) {
    std::fprintf(stderr, "orvane: no such field: %s\n", argv[3]);
    return kFailed;
  }
  ISmartPtr<PDF::IFormField> field = form->GetField(static_cast<uint32_t>(index));
  // Tests presence, not content: an explicit empty --value is kept and does not fall back to the
  // field's text. Fields that are not text fields start from an empty value.
  if (!value) {
    auto* text = dynamic_cast<PDF::IFieldText*>(field.Get());
    value = text ? Text(text->GetValue()) : u"";
  }
  // Keystroke and validate share the commit event type; the trigger code set after construction is
  // what marks validate.
  const int32_t type = trigger == PDF::FieldTriggerFormat      ? CDocFieldEvent::EventFormat
                       : trigger == PDF::FieldTriggerCalculate ? CDocFieldEvent::EventCalculate
                                                               : CDocFieldEvent::EventValueCommit;
  CDocFieldEvent event(field.Get(), type, value->c_str(), -1, -1);
  if (trigger == PDF::FieldTriggerValidate) event.GetTrigger()->SetCode(trigger);
  int32_t result = 1;
  if (script) {
    PDF::AFScriptCall call;
    // The call works on the event's address and on the script's characters, so both must stay
    // alive until AFScriptRun returns.
    PDF::AFScriptCallInit(call, &event, script->c_str(), trigger);
    result = PDF::AFScriptRun(call);
  } else {
    result = event.RunScript();
  }
  std::printf("{\"result\": %d, \"value\": %s, \"rejected\": %s, \"message1\": %s, \"message2\": %s}\n",
              result, JsonText(Text(event.GetText())).c_str(), event.GetFlagByte() ? "true" : "false",
              JsonText(Text(event.GetString(1))).c_str(), JsonText(Text(event.GetString(0))).c_str());
  return 0;
}

}  // namespace Sample
}  // namespace TQ
