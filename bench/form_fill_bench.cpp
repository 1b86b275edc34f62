// Filling every text field of a large form, rebuilding the widgets' appearances and saving
// (target: at most 1.0x `qpdf --generate-appearances` on the same file with NeedAppearances
// true; bench/form_fill_compare.sh sets the two side by side). The file is TQ_FORM_FILL_FILE
// (written by the compare script: 5,000 text fields over 100 pages).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "samples/document_walk.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

std::string FilePath() {
  const char* path = std::getenv("TQ_FORM_FILL_FILE");
  return path && *path ? path : "build-rel/form-fill/many_5000.pdf";
}

void FillRebuildAndSave(benchmark::State& state) {
  const std::string path = FilePath();
  for (auto _ : state) {
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(path.c_str());
    if (!dom) {
      state.SkipWithError("the form file does not open");
      return;
    }
    IDictionary* root = static_cast<IDictionary*>(dom->GetTrailer()->GetResolved("Root"));
    CFormFields* form = CFormFields::FromCatalog(root);
    if (!form) {
      state.SkipWithError("the file has no form");
      return;
    }
    form->Load(false);
    uint32_t filled = 0;
    const tq_vector<IDictionary*> fields = form->GetFieldDictionaries();
    for (IDictionary* dictionary : fields) {
      IFormField* field = CreateFieldObject(dictionary);
      auto* text = dynamic_cast<IFieldText*>(field);
      if (!text) continue;
      const std::string value = "filled " + std::to_string(filled);
      text->SetValue(std::u16string(value.begin(), value.end()).c_str());
      WidgetOf(field)->UpdateAppearance(false);
      ++filled;
    }
    form->SetNeedAppearances(false);
    ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
    ISmartPtr<IStream> output(saved.Get());
    dom->Save(output, false);
    benchmark::DoNotOptimize(saved->GetSize());
    state.counters["fields"] = filled;
  }
}

BENCHMARK(FillRebuildAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
