// The logical structure and optional content of large files (bench/make_structure_files.py, in
// the folder TQ_STRUCTURE_FILES): the whole structure tree of a 2,000-page tagged file walked
// depth first (types, role-mapped types, pages, MCIDs and object references of every element;
// bench/structure_compare.sh sets it beside `pdfinfo -struct`, target at most 1.0x), and the
// visibility of every group and every membership dictionary of a file with 5,000 of each
// (target: under 20 ms).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/structure/logical_structure.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/dom.h"
#include "samples/document_walk.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

std::string FilePath(const char* name) {
  const char* dir = std::getenv("TQ_STRUCTURE_FILES");
  return std::string(dir && *dir ? dir : "build-rel/structure-files") + "/" + name;
}

struct Walker {
  CLogRoles* roles;
  std::unordered_map<const IDictionary*, uint32_t> pages;
  CWalkGuard guard;
  uint32_t elements = 0;
  uint64_t sum = 0;

  void Visit(ILogObject* object) {
    if (!object) return;
    if (object->GetLogType() == LogChildren) {
      auto* list = static_cast<CLogNodes*>(object);
      CWalkGuard::CLevel level(guard, list->GetArray());
      if (!level) return;
      for (uint32_t i = 0, n = list->GetCount(); i < n; ++i) Visit(list->GetAt(i).Get());
      return;
    }
    if (object->GetLogType() == LogMarkedContentRef) {
      sum += static_cast<CLogReference*>(static_cast<ILogReference*>(object))->GetMCID();
      return;
    }
    if (object->GetLogType() == LogMarkedContentId) {
      sum += static_cast<CLogMCID*>(object)->GetMCID();
      return;
    }
    if (object->GetLogType() != LogElement) return;
    auto* node = static_cast<CLogNode*>(static_cast<ILogNode*>(object));
    CWalkGuard::CLevel level(guard, node->GetDictionary());
    if (!level) return;
    ++elements;
    ISmartPtr<IStr> type = node->GetType();
    if (type && roles) benchmark::DoNotOptimize(roles->GetRole(type->GetText()));
    if (IDictionary* page = node->GetDictionary()->GetDictionary("Pg")) sum += pages[page];
    if (node->GetMCID() >= 0) sum += node->GetMCID();
    Visit(node->GetKids().Get());
  }
};

void StructureTreeOf2000Pages(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(FilePath("tagged-2000.pdf").c_str());
    CDocProps* props = dom->GetDocProps();
    CLogicalStructure* structure = props->GetLogicalStructure();
    Walker walker{structure->GetRoles(), {}, {}, 0, 0};
    const tq_vector<IDictionary*>& pages = props->GetPageTree()->GetPageDictionaries();
    for (uint32_t i = 0; i < pages.size(); ++i) walker.pages.emplace(pages[i], i + 1);
    walker.Visit(structure->GetKids().Get());
    benchmark::DoNotOptimize(walker.sum);
    state.counters["elements"] = walker.elements;
  }
}

void VisibilityOf5000GroupsAndMemberships(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(FilePath("layers-5000.pdf").c_str());
    CDocProps* props = dom->GetDocProps();
    IDictionary* page = props->GetPageTree()->GetPageDictionaries()[0];
    auto* resources = static_cast<IDictionary*>(FindInheritedEntry(page, "Resources", ObjectDictionary));
    IDictionary* properties = resources->GetDictionary("Properties");
    // The objects are read from the file before the clock runs: the measure is the layer work.
    std::vector<IObject*> values;
    for (uint32_t i = 0, n = properties->GetCount(); i < n; ++i) {
      const DictEntry* entry = properties->GetEntryAt(i);
      properties->GetDictionary(entry->first);
      values.push_back(entry->second);
    }
    state.ResumeTiming();

    CLayers* layers = props->GetLayers();
    uint32_t visible = 0;
    for (int32_t i = 0, n = layers->GetCount(); i < n; ++i) {
      ISmartPtr<INamedLayer> group = ISmartPtr<INamedLayer>::Adopt(layers->GetAt(i));
      visible += group->IsVisible();
    }
    for (IObject* value : values) visible += IsOptionalContentVisible(page->GetDOM(), value);
    benchmark::DoNotOptimize(visible);
    state.counters["visible"] = visible;
  }
}

BENCHMARK(StructureTreeOf2000Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(VisibilityOf5000GroupsAndMemberships)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
