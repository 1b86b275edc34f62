// The script document object's getField over a 2,000-field form beside the engine's own lookup
// by name (target: at most 1.2x), and a script that calls getField a million times in the
// duktape host (target: under 2 s). The forms come from TQ_SCRIPT_BENCH_FILES (default: the
// script test files of build-rel); the host module from TQ_JS_HOST_DIR (default: build-rel's).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/winrt/app/application_impl.h"
#include "engine/winrt/js/js_tools_impl.h"
#include "engine/winrt/js/script_doc_impl.h"
#include "engine/winrt/pdf/document_impl.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace {

using namespace TQ;
using namespace TQ::UWP;
using Platform::CRuntimePtr;
using Platform::HString;

std::string Setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

CRuntimePtr<::TQ::UWP::PDF::Document> Open(const char* name) {
  CRuntimePtr<::TQ::UWP::PDF::Document> doc =
      PDFOrvaneSDK::GetApplication()->GetFactory()->CreatePDFDocument();
  doc->OpenFile(
      HString::FromUtf8(Setting("TQ_SCRIPT_BENCH_FILES", "build-rel/tests/data/script") + "/" + name));
  return doc;
}
CRuntimePtr<::TQ::UWP::PDF::Document> OpenForm() { return Open("script_many_2000.pdf"); }

std::vector<HString> Names() {
  std::vector<HString> names;
  char name[16];
  for (int i = 0; i < 2000; ++i) {
    std::snprintf(name, sizeof name, "f%05d", i);
    names.push_back(HString::FromUtf8(name));
  }
  return names;
}

void EngineGetField(benchmark::State& state) {
  CRuntimePtr<::TQ::UWP::PDF::Document> doc = OpenForm();
  ::TQ::PDF::CFormFields* form = doc->GetImplementation()->GetEngine()->GetFormFields();
  const std::vector<HString> names = Names();
  for (auto _ : state) {
    for (const HString& name : names) {
      const int32_t index = form->FindFieldIndex(name.Data());
      ISmartPtr<::TQ::PDF::IFormField> field = form->GetField(static_cast<uint32_t>(index));
      benchmark::DoNotOptimize(field.Get());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(EngineGetField)->Unit(benchmark::kMillisecond);

void ScriptGetField(benchmark::State& state) {
  CRuntimePtr<::TQ::UWP::PDF::Document> doc = OpenForm();
  CRuntimePtr<JS::PDF::Doc> script = JS::Impl::MakeScriptDoc(doc.Get(), nullptr);
  const std::vector<HString> names = Names();
  for (auto _ : state) {
    for (const HString& name : names) benchmark::DoNotOptimize(script->getField(name).Get());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(ScriptGetField)->Unit(benchmark::kMillisecond);

// A million calls for one field of the script test form (`big` false: g.b of 5 fields) or of the
// 2,000-field form (true: f01234, where every call walks the engine's name lookup).
void MillionGetFieldCallsInTheHost(benchmark::State& state) {
  const bool big = state.range(0) != 0;
  const std::u16string before = CApp::Instance()->GetSettings()->GetResourceFolder();
  const std::string folder = Setting("TQ_JS_HOST_DIR", "build-rel/tests/js_host/duktape");
  char resolved[4096];
  CApp::Instance()->GetSettings()->SetResourceFolder(std::u16string(folder.begin(), folder.end()).c_str());
  if (realpath(folder.c_str(), resolved)) {
    const std::string absolute = resolved;
    CApp::Instance()->GetSettings()->SetResourceFolder(
        std::u16string(absolute.begin(), absolute.end()).c_str());
  }
  CRuntimePtr<Application> app = Impl::CApplication::MakeForSweep();
  CRuntimePtr<JS::JSTools> tools = JS::Impl::MakeJSTools(app->GetImplementation());
  CApp::Instance()->GetSettings()->SetResourceFolder(before.c_str());
  if (!tools) {
    state.SkipWithError("no script host module");
    return;
  }
  CRuntimePtr<::TQ::UWP::PDF::Document> doc = big ? OpenForm() : Open("script_form.pdf");
  CRuntimePtr<JS::JSDoc> context = tools->CreateApp()->CreateDoc(doc.Get());
  context->InitDocument();
  const HString script(
      big ? u"var n = 0; for (var i = 0; i < 1000000; ++i) if (getField('f01234') !== null) ++n; n"
          : u"var n = 0; for (var i = 0; i < 1000000; ++i) if (getField('g.b') !== null) ++n; n");
  for (auto _ : state) benchmark::DoNotOptimize(context->Execute(script).Get());
}
BENCHMARK(MillionGetFieldCallsInTheHost)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
