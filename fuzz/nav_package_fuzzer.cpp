// Opens arbitrary bytes as a navigator package, reads its whole description (texts, fields,
// locales with their strings, resources), edits it, saves it and opens the saved package again.
// Any engine error is an acceptable answer; a crash, hang, sanitizer report or unbounded memory
// is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/files/navigator/nav_description.h"
#include "engine/pdf/document/files/navigator/nav_package.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::NAV;

namespace {

// Takes a package through a round trip: load, read, edit, save, then load the result into a new
// package and read it again. The saved stream links the two halves, and the second runs only if
// something was written to it. Read serves both, so what the edits added is read back as well.
// This constant caps its lists, nested ones included: at most 200 x 200 = 40000 strings over the
// locales.
constexpr uint32_t kMaxItems = 200;

using Fuzz::Step;

void Read(INavigator* navigator) {
  Step([&] {
    navigator->GetName();
    navigator->GetDescription();
    navigator->GetID();
    navigator->GetVersion();
    navigator->GetAPIVersion();
    navigator->GetLoadType();
    navigator->GetSource();
    navigator->GetIcon();
  });
  Step([&] {
    IFields* fields = navigator->GetFields();
    for (uint32_t i = 0; i < fields->GetCount() && i < kMaxItems; ++i) {
      // A Step per field, so one broken field does not end the list.
      Step([&] {
        ISmartPtr<IStr> name = fields->GetName(i);
        // Fields are looked up by the name just read; without a name there is nothing to look up.
        ISmartPtr<IField> field = name ? fields->GetField(name->GetText()) : nullptr;
        if (!field) return;
        field->GetFieldType();
        field->GetDisplayName();
        field->IsVisible();
        field->IsEditable();
        field->GetOrder();
      });
    }
  });
  Step([&] {
    ILocales* locales = navigator->GetLocales();
    for (uint32_t i = 0; i < locales->GetCount() && i < kMaxItems; ++i) {
      Step([&] {
        ISmartPtr<ILocale> locale = locales->GetAt(i);
        locale->GetName();
        for (uint32_t s = 0; s < locale->GetCount() && s < kMaxItems; ++s) {
          ISmartPtr<IStr> key = locale->GetKey(s);
          if (key) Step([&] { locale->GetString(key->GetText()); });
        }
      });
    }
    Step([&] { locales->GetDefault(); });
  });
  Step([&] {
    IResources* resources = navigator->GetResources();
    for (uint32_t i = 0; i < resources->GetCount() && i < kMaxItems; ++i) {
      Step([&] {
        ISmartPtr<IStr> name = resources->GetName(i);
        if (name) resources->Get(name->GetText());
      });
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  // An empty input writes nothing, and the package is then loaded from an empty stream.
  if (size) input->Write(data, static_cast<uint32_t>(size));
  input->Rewind();
  // Declared outside the Step so that it outlives an error there.
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  Step([&] {
    ISmartPtr<CPackageImpl> package = MakeRef<CPackageImpl>();
    package->Load(input.Get());
    // GetNavigator returns a plain pointer; Adopt takes over its reference, so it is released with
    // the smart pointer.
    auto navigator = ISmartPtr<INavigator>::Adopt(package->GetNavigator());
    Read(navigator.Get());
    // Each edit has its own Step, so a refused one does not keep the save from running.
    Step([&] { navigator->SetName(u"fuzzed"); });
    Step([&] { navigator->GetFields()->AddField(u"added", NavFieldText); });
    Step([&] { navigator->GetLocales()->Add(u"xx_XX"); });
    Step([&] { package->Save(saved.Get()); });
  });
  // Still empty when loading failed, since Save was then never reached.
  if (saved->GetSize()) {
    // Writing leaves the position at the end, and the second load has to read from the start.
    saved->Rewind();
    Step([&] {
      ISmartPtr<CPackageImpl> again = MakeRef<CPackageImpl>();
      again->Load(saved.Get());
      auto navigator = ISmartPtr<INavigator>::Adopt(again->GetNavigator());
      Read(navigator.Get());
    });
  }
  return 0;
}
