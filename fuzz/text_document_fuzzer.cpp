// Loads arbitrary bytes as a text file: through the plain-text document, and through a rich-text
// document with the first byte choosing wrapping, justification, right to left, two columns and
// the code page. Any engine error is an acceptable answer; a crash, hang or sanitizer report is not.

#include <cstddef>
#include <cstdint>

#include "engine/documents/rich_text_document.h"
#include "engine/documents/text_document.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/xhtml/import_props.h"

using namespace TQ;

namespace {

ISmartPtr<IStream> StreamOf(const uint8_t* data, size_t size) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (size) stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const uint8_t options = data[0];
  ++data;
  --size;
  constexpr uint32_t kCodePages[4] = {0, 65001, 1252, 0xFFFFFFFF};
  const uint32_t codePage = kCodePages[(options >> 5) & 3];
  const XHTML::PageLayout page{36, 36, 36, 36, 300, 240};
  try {
    ISmartPtr<CTextDocument> text = MakeRef<CTextDocument>();
    text->SetFont(u"DejaVu Sans", 400 + (options & 1) * 300, (options >> 1) & 3, 9, 5);
    text->Load(StreamOf(data, size).Get(), page, false, codePage);
  } catch (const IException&) {
  }
  try {
    ISmartPtr<XHTML::CRichTextDocument> rich = MakeRef<XHTML::CRichTextDocument>();
    rich->SetPageLayout(page, (options & 0x10) ? 12 : -1);
    rich->GetSettings().SetTextAlign(1 + (options >> 3) % 3);
    rich->GetSettings().SetMaxPages(200);
    rich->LoadText(StreamOf(data, size).Get(), codePage, options & 0x7);
    if (rich->GetPageCount()) (void)rich->GetText(0, rich->GetPageCount() - 1);
  } catch (const IException&) {
  }
  return 0;
}
