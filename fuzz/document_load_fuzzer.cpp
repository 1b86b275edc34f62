// Opens arbitrary bytes as a document, then reads what a viewer reads first: the catalog, the
// page tree, the pages' content streams, and every earlier revision. Any engine error is an
// acceptable answer; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/dom.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

constexpr uint32_t kMaxVisits = 2000;

void ReadPages(IDictionary* node, uint32_t& visits) {
  if (!node || ++visits > kMaxVisits) return;
  if (IArray* kids = node->GetArray("Kids")) {
    for (uint32_t i = 0; i < kids->GetCount() && visits <= kMaxVisits; ++i) {
      IDictionary* kid = kids->GetDictionaryAt(i);
      // The walk is depth-bounded by the visit count; a kid equal to its parent ends it.
      if (kid != node) ReadPages(kid, visits);
    }
    return;
  }
  if (IStreamObject* contents = node->GetStream("Contents")) {
    ISmartPtr<IStream> data;
    contents->GetDecodedData(data, false);
  }
}

void ReadDocument(CDom& dom) {
  IDictionary* trailer = dom.GetTrailer();
  IDictionary* root = trailer ? trailer->GetDictionary("Root") : nullptr;
  uint32_t visits = 0;
  if (root) ReadPages(root->GetDictionary("Pages"), visits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (16u << 20)) return 0;
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  if (size) memory->Write(data, static_cast<uint32_t>(size));
  memory->Rewind();
  ISmartPtr<IStream> source(memory);
  try {
    CDom dom;
    dom.Load(source);
    ReadDocument(dom);
    for (int32_t revision = dom.GetSaveOptions().m_revisionCount - 1; revision >= 0; --revision) {
      dom.SelectRevision(revision);
      ReadDocument(dom);
    }
  } catch (const IException&) {
  }
  return 0;
}
