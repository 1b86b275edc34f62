// Reads arbitrary bytes as the core, extended and custom property part of an Office package and
// walks every name, type and value, nested vectors and arrays included. Any engine error is an
// acceptable answer; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/ooxml/property_date.h"
#include "engine/ooxml/property_sets.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::OOXML;

namespace {

using Fuzz::Step;

void Walk(IProperties* set, int depth) {
  uint32_t count = 0;
  Step([&] { count = set->GetCount(); });
  for (uint32_t i = 0; i < count && i < 2000; ++i) {
    Step([&] {
      const char16_t* name = set->GetName(i);
      // Every getter, also those of another type: each answers or raises.
      Step([&] { set->GetString(name); });
      Step([&] { set->GetNumber(name); });
      Step([&] { set->GetDate(name); });
      Step([&] { set->GetBool(name); });
      Step([&] {
        set->GetType(i);
        if (IProperties* nested = set->GetNested(name); nested && depth < 64) Walk(nested, depth + 1);
      });
    });
  }
  Step([&] { set->GetName(count); });
  Step([&] { set->GetNested(nullptr); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OPC::Package package;
  ISmartPtr<OPC::XmlPart> part = package.CreateXmlPart("docProps/fuzz.xml");
  Step([&] {
    part->GetDocument()->LoadFromText(data, static_cast<uint32_t>(size));
    CCoreSettings core(part.Get());
    Walk(&core, 0);
    CAppSettings app(part.Get());
    Walk(&app, 0);
    CCustomSettings custom(part.Get());
    Walk(&custom, 0);
  });
  // The date reader on the raw text as UTF-16 units.
  std::u16string text(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
  ParsePropertyDate(text.c_str(), DateZone::Fixed(static_cast<int32_t>(size % 1441) - 720));
  return 0;
}
