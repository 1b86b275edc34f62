// Imports arbitrary bytes as a MathML formula into a new document, places the form on a page and
// saves. Any engine error is an acceptable answer; a crash, hang, sanitizer report or unbounded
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
  if (size < 1 || size > (1u << 20)) return 0;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  try {
    ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
    PDF::CDocProps* props = doc->GetDom().GetDocProps();
    ISmartPtr<IRefObject> form = props->ImportMathML(stream.Get(), 0);
    if (form) {
      ISmartPtr<PDF::IPageEx> page = props->GetPageTree()->AddNewPage();
      page->PlaceXObjectCore(form.Get(), tq_matrix(), false, 0);
    }
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    doc->Save(out.Get());
  } catch (const IException&) {
  }
  return 0;
}
