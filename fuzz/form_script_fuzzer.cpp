// Takes the input as a script and a value, split at the first line "%%": the script runs as a
// built-in form function through every trigger, once given directly and once as the field's own
// JavaScript action, against a fixed form whose fields the calculations can name. Any answer is
// acceptable; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/form_script.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/make_pdf.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

// Each input gets a fresh document whose object 7, the field "target", carries the script under
// four action keys. The triggers then run in the order of this table, each with two separate event
// objects: one handed to AFScriptRun with the script text, one whose RunScript is left to find the
// script through the field. The document and the field are shared by all the runs, so what one run
// changes there is what the next one meets.
const int32_t kTriggers[] = {FieldTriggerKeystroke, FieldTriggerFormat, FieldTriggerValidate,
                             FieldTriggerCalculate};
const char* const kKeys[] = {"K", "F", "V", "C"};

// The objects are numbered from 1 by their place in the list, and both the references and the
// lookup of object 7 rely on that. The calculations can read a as 1.5 and b as -2, while target
// starts without a value.
std::unique_ptr<CDom> OpenForm() {
  const std::string file = Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R 6 0 R 7 0 R] >>",
      "<< /Fields [5 0 R 6 0 R 7 0 R] /DA (/Helv 0 Tf 0 g) >>",
      "<< /Type /Annot /Subtype /Widget /P 3 0 R /Rect [0 0 100 20] /T (a) /FT /Tx /V (1.5) >>",
      "<< /Type /Annot /Subtype /Widget /P 3 0 R /Rect [0 20 100 40] /T (b) /FT /Tx /V (-2) >>",
      "<< /Type /Annot /Subtype /Widget /P 3 0 R /Rect [0 40 100 60] /T (target) /FT /Tx "
      "/DA (/Helv 12 Tf 0 g) >>",
  });
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(file.data(), static_cast<uint32_t>(file.size()));
  // Writing leaves the position at the end, so loading needs the rewind to start at the first
  // byte.
  stream->Rewind();
  ISmartPtr<IStream> input(stream.Get());
  auto dom = std::make_unique<CDom>();
  dom->Load(input);
  return dom;
}

// Keystroke and validate both become a value commit, so the type alone can't tell them apart; the
// caller sets the trigger code for validate.
int32_t EventType(int32_t trigger) {
  return trigger == FieldTriggerFormat      ? CDocFieldEvent::EventFormat
         : trigger == FieldTriggerCalculate ? CDocFieldEvent::EventCalculate
                                            : CDocFieldEvent::EventValueCommit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find("\n%%\n");
  // Without a separator, split is npos: the whole input is the script and the value is empty. For
  // "ab\n%%\n12", split is 2 and the value starts at 6.
  const std::string_view scriptBytes = input.substr(0, split);
  const std::string_view valueBytes =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 4);
  const WString script = Utf8ToWide(AString(scriptBytes.data(), scriptBytes.size()));
  const WString value = Utf8ToWide(AString(valueBytes.data(), valueBytes.size()));
  try {
    std::unique_ptr<CDom> dom = OpenForm();
    IDictionary* widget =
        static_cast<IDictionary*>(dom->GetObjectStorage()->CreateReferenceByNumber(7, 0)->Resolve());
    ISmartPtr<IFormField> field(CreateFieldObject(widget));
    // The script as the field's own action for every trigger.
    IObjectFactory* factory = widget->GetObjectFactory();
    IDictionary* aa = factory->CreateDictionary(nullptr, false);
    for (const char* key : kKeys) {
      IDictionary* action = factory->CreateDictionary(nullptr, false);
      action->Set("S", factory->CreateName("JavaScript", true, false));
      const AString text = WideToPdfText(script, false);
      // The length is passed along because PDF text may be UTF-16, whose zero bytes would end a
      // plain C string early.
      action->Set("JS", factory->CreateString(std::string_view(text.data(), text.size()), true, false));
      aa->Set(key, action);
    }
    widget->Set("AA", aa);
    for (int32_t trigger : kTriggers) {
      CDocFieldEvent direct(field.Get(), EventType(trigger), value.c_str(), -1, -1);
      if (trigger == FieldTriggerValidate) direct.GetTrigger()->SetCode(trigger);
      // An engine error in the direct run ends here, so that the field's own action still runs for
      // the same trigger.
      try {
        AFScriptCall call;
        AFScriptCallInit(call, &direct, script.c_str(), trigger);
        AFScriptRun(call);
      } catch (const IException&) {
      }
      CDocFieldEvent own(field.Get(), EventType(trigger), value.c_str(), -1, -1);
      if (trigger == FieldTriggerValidate) own.GetTrigger()->SetCode(trigger);
      own.RunScript();
    }
  } catch (const IException&) {
  }
  return 0;
}
