// Opens arbitrary bytes as a document, runs the optimizer's cleaning steps on one copy and the
// PDF/A 2b conversion on another, and saves both. Any engine error is an acceptable answer; a
// crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/optimize/optimizer.h"
#include "engine/pdf/objects/dom/dom.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

using Fuzz::Step;

ISmartPtr<IStream> Source(const uint8_t* data, size_t size) {
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  if (size) memory->Write(data, static_cast<uint32_t>(size));
  memory->Rewind();
  return ISmartPtr<IStream>(memory);
}

void Save(CDom& dom) {
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  ISmartPtr<IStream> output(saved.Get());
  dom.Save(output, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  try {
    CDom dom;
    ISmartPtr<IStream> source = Source(data, size);
    dom.Load(source);
    CDocProps* props = dom.GetDocProps();
    Step([&] { props->ConvertToPDFA(0x2B, 0, nullptr); });
    Step([&] { Save(dom); });
  } catch (const IException&) {
  }
  try {
    CDom dom;
    ISmartPtr<IStream> source = Source(data, size);
    dom.Load(source);
    CDocProps* props = dom.GetDocProps();
    COptimizer* optimizer = nullptr;
    Step([&] { optimizer = props->GetOptimizer(); });
    if (optimizer) {
      Step([&] { optimizer->CleanDocument(0x0F); });
      Step([&] { optimizer->OptimizePageTree(0x03); });
      Step([&] { optimizer->CleanNamedDests(0x01); });
      Step([&] { optimizer->CleanOutlines(0x07); });
      Step([&] { optimizer->CleanLinks(0x07); });
      Step([&] { optimizer->CleanFormFields(0x03); });
      Step([&] { optimizer->CleanStructure(0x02); });
      Step([&] { Save(dom); });
    }
  } catch (const IException&) {
  }
  return 0;
}
