// Imports arbitrary bytes as a metafile, with and without EMF+ playback (the first byte picks),
// into a new document and saves it. Any engine error is an acceptable answer; a crash, hang,
// sanitizer report or unbounded allocation is not.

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
  if (size < 2 || size > (4u << 20)) return 0;
  const uint32_t flags = (data[0] & 1) ? 0x100000 : 0;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(data + 1, static_cast<uint32_t>(size - 1));
  stream->Rewind();
  try {
    ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
    IRefObject* form = doc->ImportEMF(stream.Get(), (data[0] & 2) ? 0 : 96, flags);
    if (form) {
      ISmartPtr<PDF::IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->AddNewPage();
      page->PlaceXObjectCore(form, tq_matrix(), false, 0);
    }
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    doc->Save(out.Get());
  } catch (const IException&) {
  }
  return 0;
}
