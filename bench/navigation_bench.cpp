// Navigation over large files (bench/make_navigation_files.py, in the folder TQ_NAV_FILES):
// the label of every page of a 100,000-page file, a walk over a 50,000-item outline, and
// 10,000 lookups in a tree of 100,000 named destinations (target: under 50 ms in total).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/navigation/page_labels.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "samples/document_walk.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

// Three navigation structures are timed, each in its own generated PDF found through one path
// helper, which falls back to a folder relative to the working directory. The label and outline
// cases open the document inside the timed loop, so their figures include loading. The name
// lookups open it and prepare their keys beforehand, so only searching is measured.
std::string FilePath(const char* name) {
  const char* dir = std::getenv("TQ_NAV_FILES");
  return std::string(dir && *dir ? dir : "build-rel/navigation-files") + "/" + name;
}

void LabelsOfAllPages(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(FilePath("labels.pdf").c_str());
    CDocProps* props = dom->GetDocProps();
    const uint32_t count = props->GetPageTree()->GetCount();
    CLabelsTree* labels = props->GetPageLabels();
    size_t length = 0;
    for (uint32_t i = 0; i < count; ++i) length += labels->GetLabel(i).size();
    benchmark::DoNotOptimize(length);
    state.counters["pages"] = count;
  }
}

// Counts all descendants depth first, without the item itself: two children, one of them with
// three of its own, give 5. Titles and destinations are fetched so that their cost is part of the
// walk. The recursion goes as deep as the outline.
uint32_t Walk(IOutlineItemEx* item) {
  uint32_t seen = 0;
  for (ISmartPtr<IOutlineItemEx> child = item->GetFirstChild(); child;
       child = item->GetNextChild(child.Get())) {
    ++seen;
    benchmark::DoNotOptimize(child->GetTitle());
    if (ISmartPtr<CDest> dest = child->GetDest()) benchmark::DoNotOptimize(dest->GetPageNumber());
    seen += Walk(child.Get());
  }
  return seen;
}

void OutlineWalk(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(FilePath("outline.pdf").c_str());
    state.counters["items"] = Walk(dom->GetDocProps()->GetOutlines());
  }
}

// The lookups alone, in a document opened once.
void NameLookups(benchmark::State& state) {
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(FilePath("names.pdf").c_str());
  CNamedDests* dests = dom->GetDocProps()->GetNamedDests();
  std::u16string names[10000];
  for (int i = 0; i < 10000; ++i) {
    // 7919 shares no factor with 100000, so the 10,000 keys are all different and jump about the
    // tree instead of running in order. For i = 13 the product 102947 leaves 2947, padded to
    // "n002947".
    const std::string key = std::to_string((i * 7919) % 100000);
    names[i] = u"n" + std::u16string(6 - key.size(), u'0') + std::u16string(key.begin(), key.end());
  }
  for (auto _ : state) {
    uint32_t found = 0;
    for (const std::u16string& name : names) {
      bool fromDictionary = false;
      found += dests->Find(name.c_str(), fromDictionary) != nullptr;
    }
    // A miss would make the timing one of failed searches, so the run is reported as an error.
    if (found != 10000) state.SkipWithError("a name was not found");
    benchmark::DoNotOptimize(found);
  }
}

}  // namespace

BENCHMARK(LabelsOfAllPages)->Unit(benchmark::kMillisecond);
BENCHMARK(OutlineWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(NameLookups)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
