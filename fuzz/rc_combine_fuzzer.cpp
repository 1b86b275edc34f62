// Lays arbitrary bytes out as a text or an HTML document (the first byte chooses which, and the
// combine flags), combines every page into a new PDF document and saves it. Any engine error is an
// acceptable answer; a crash, hang or sanitizer report is not.

#include <cstddef>
#include <cstdint>

#include "engine/documents/rich_text_document.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/pdf/document/combine/rc_doc_combiner.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/xhtml/import_props.h"

using namespace TQ;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 15)) return 0;
  const uint8_t options = data[0];
  ++data;
  --size;
  const XHTML::PageLayout page{36, 36, 36, 36, 300, 240};
  try {
    ISmartPtr<XHTML::CRichTextDocument> rich = MakeRef<XHTML::CRichTextDocument>();
    rich->SetPageLayout(page, -1);
    rich->GetSettings().SetMaxPages(50);
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    if (size) stream->Write(data, static_cast<uint32_t>(size));
    stream->Rewind();
    if (options & 1) {
      rich->LoadMarkup(stream.Get(), 0);
    } else {
      rich->LoadText(stream.Get(), 65001, 0);
    }
    rich->ResolveLinks();
    if (rich->GetPageCount() == 0) return 0;
    uint32_t flags = PDF::CombineLinks | PDF::CombineOutlines;
    if (options & 2) flags |= PDF::CombineNamedDests;
    if (options & 4) flags |= PDF::CombineEmbedUnresolvedFonts | PDF::CombineEmbedResolvedFonts;
    ISmartPtr<PDF::CDoc> target = PDF::CDoc::CreateNew();
    target->BeginCombine(rich.Get(), flags);
    target->CombineAllPages(0, 0, nullptr);
    target->EndCombine();
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    target->Save(out.Get());
  } catch (const IException&) {
  }
  return 0;
}
