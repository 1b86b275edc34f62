// Imports arbitrary bytes as a DXF drawing, text or binary, into a new document and saves it.
// Any engine error is an acceptable answer; a crash, hang, sanitizer report or unbounded
// allocation is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"

using namespace TQ;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (4u << 20)) return 0;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  try {
    ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
    ISmartPtr<IRefObject> form = doc->GetDom().GetDocProps()->ImportDXF(stream.Get(), 0);
    if (form) {
      ISmartPtr<PDF::IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->AddNewPage();
      page->PlaceXObjectCore(form.Get(), tq_matrix(), false, 0);
    }
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    doc->Save(out.Get());
  } catch (const IException&) {
  }
  return 0;
}
