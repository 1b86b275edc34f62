// Opens arbitrary bytes as a PDF file, resolves every object the cross-reference data (or the
// repair scan) lists, decodes every stream and builds the page list. Any engine error is an
// acceptable answer; a crash, hang, sanitizer report or unbounded allocation is not.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory_stream.h"
#include "engine/pdf/document/doc_props.h"
#include "engine/pdf/document/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "samples/document_walk.h"

using namespace TQ;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 20)) return 0;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (size) stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  try {
    std::unique_ptr<PDF::CDom> dom = Sample::OpenDocument(ISmartPtr<IStream>(stream));
    Sample::WalkDocument(*dom);
    dom->GetDocProps()->GetPages()->GetCount();
  } catch (const IException&) {
  }
  return 0;
}
