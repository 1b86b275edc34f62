// Loading a form: the repair and the collection of the field list over a document made in
// memory, with every widget a merged text field. "Load/50000" is the form's Load of 50,000
// widgets over 1,000 pages whose objects were read before (the target is under 300 ms);
// "OpenAndLoad/50000" adds opening and parsing the file. The "Siblings" runs put N fields under
// one group and one page, to show the cost grows with the number of siblings as N log N at most.
// The "SameName" runs give N top-level or grouped siblings one name, so that the load merges them
// into one field of N widgets ("OpenSameName" with the file's parsing; 100,000 load within 1 s).
// "Nameless" puts N widgets without name and type on a page and on no field: the repair names
// each and lists it in Fields.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

// How the widgets are named: each its own name, all one name, or no name nor type and on no
// field (the repair names them and lists them in Fields).
enum class Names { Own, Same, None };

// Objects: 1 catalog, 2 pages, 3 AcroForm, 4 the group (when grouped), pages and widgets after.
std::string FormFile(uint32_t widgets, uint32_t pages, bool grouped, Names names = Names::Own) {
  std::vector<std::string> objects(4);
  const uint32_t perPage = widgets / pages;
  const uint32_t firstPage = 5;
  const uint32_t firstWidget = firstPage + pages;
  std::string kids, fields, groupKids;
  for (uint32_t p = 0; p < pages; ++p) {
    std::string annots;
    for (uint32_t w = p * perPage; w < (p + 1) * perPage; ++w)
      annots += std::to_string(firstWidget + w) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
    kids += std::to_string(firstPage + p) + " 0 R ";
  }
  for (uint32_t w = 0; w < widgets; ++w) {
    const uint32_t page = firstPage + w / perPage;
    const std::string parent = grouped ? " /Parent 4 0 R" : "";
    const std::string field = names == Names::None
                                  ? std::string()
                                  : " /T (f" + (names == Names::Same ? std::string() : std::to_string(w)) +
                                        ") /FT /Tx /V (value " + std::to_string(w) + ")";
    objects.push_back("<< /Type /Annot /Subtype /Widget /Rect [10 10 200 22] /P " + std::to_string(page) +
                      " 0 R" + field + parent + " >>");
    if (names != Names::None) (grouped ? groupKids : fields) += std::to_string(firstWidget + w) + " 0 R ";
  }
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>";
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  objects[2] = "<< /Fields [" + (grouped ? std::string("4 0 R") : fields) + "] >>";
  objects[3] = grouped ? "<< /T (group) /Kids [" + groupKids + "] >>" : "<< >>";
  std::string file = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = file.size();
  file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    file += line;
  }
  file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return file;
}

// Every object of the pages' annotations read, so that only the form's own work is timed.
void ReadObjects(CDom& dom) {
  for (IDictionary* page : dom.GetDocProps()->GetPageTree()->GetPageDictionaries()) {
    IArray* annots = page->GetArray("Annots");
    for (uint32_t i = 0; annots && i < annots->GetCount(); ++i)
      benchmark::DoNotOptimize(annots->GetDictionaryAt(i));
  }
  IDictionary* acro = dom.GetDocProps()->GetCatalog()->GetDictionary("AcroForm");
  IArray* fields = acro->GetArray("Fields");
  for (uint32_t i = 0; fields && i < fields->GetCount(); ++i)
    benchmark::DoNotOptimize(fields->GetDictionaryAt(i));
}

void FormLoadOnly(benchmark::State& state, const std::string& bytes, uint32_t expected) {
  for (auto _ : state) {
    state.PauseTiming();
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->Rewind();
    ISmartPtr<IStream> input(stream.Get());
    auto dom = std::make_unique<CDom>();
    dom->Load(input);
    ReadObjects(*dom);
    state.ResumeTiming();
    CFormFields* form = dom->GetDocProps()->GetFormFields();
    if (form->GetFieldCount() != expected) state.SkipWithError("wrong field count");
    state.PauseTiming();
    dom.reset();
    state.ResumeTiming();
  }
}

void LoadOnce(benchmark::State& state, const std::string& bytes, uint32_t expected) {
  for (auto _ : state) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->Rewind();
    ISmartPtr<IStream> input(stream.Get());
    CDom dom;
    dom.Load(input);
    CFormFields* form = dom.GetDocProps()->GetFormFields();
    if (form->GetFieldCount() != expected) state.SkipWithError("wrong field count");
    benchmark::DoNotOptimize(form);
  }
}

void Load(benchmark::State& state) {
  const auto widgets = static_cast<uint32_t>(state.range(0));
  static const std::string bytes = FormFile(widgets, 1000, false);
  FormLoadOnly(state, bytes, widgets);
}

void OpenAndLoad(benchmark::State& state) {
  const auto widgets = static_cast<uint32_t>(state.range(0));
  static const std::string bytes = FormFile(widgets, 1000, false);
  LoadOnce(state, bytes, widgets);
}

void Siblings(benchmark::State& state) {
  const auto widgets = static_cast<uint32_t>(state.range(0));
  const std::string bytes = FormFile(widgets, 1, true);
  FormLoadOnly(state, bytes, widgets);
  state.SetComplexityN(state.range(0));
}

// Argument 0: N; argument 1: 1 when the siblings are kids of one group, 0 when they are in Fields.
void SameName(benchmark::State& state) {
  const auto widgets = static_cast<uint32_t>(state.range(0));
  const std::string bytes = FormFile(widgets, 1, state.range(1) != 0, Names::Same);
  FormLoadOnly(state, bytes, 1);
  state.SetComplexityN(state.range(0));
}

void OpenSameName(benchmark::State& state) {
  const auto widgets = static_cast<uint32_t>(state.range(0));
  const std::string bytes = FormFile(widgets, 1, state.range(1) != 0, Names::Same);
  LoadOnce(state, bytes, 1);
}

void Nameless(benchmark::State& state) {
  const auto widgets = static_cast<uint32_t>(state.range(0));
  const std::string bytes = FormFile(widgets, 1, false, Names::None);
  FormLoadOnly(state, bytes, widgets);
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(Load)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAndLoad)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(Siblings)->RangeMultiplier(2)->Range(5000, 40000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK(SameName)
    ->ArgsProduct({{12500, 25000, 50000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(OpenSameName)->ArgsProduct({{100000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(Nameless)->RangeMultiplier(4)->Range(6250, 100000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
