// Opens arbitrary bytes as an EPUB book: its metadata, the spine's documents and their body text,
// a phrase search, the cover and the first page drawn small, and an import into a rich-text
// document with its outline. Any engine error is an acceptable answer; a crash, hang, sanitizer
// report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/documents/body_text.h"
#include "engine/documents/ebooks/epub_package.h"
#include "engine/documents/rich_text_document.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  if (size) input->Write(data, static_cast<uint32_t>(size));
  input->Rewind();
  ISmartPtr<OCF::COCFPackage> book = MakeRef<OCF::COCFPackage>();
  Fuzz::Step([&] { book->Open(input.Get()); });
  if (book->GetState() == 0) return 0;
  book->GetTitle();
  book->GetAuthors();
  Fuzz::Step([&] {
    tq_vector<std::pair<WString, WString>> parts;
    book->GetSpine(parts);
    for (const auto& part : parts)
      Fuzz::Step([&] {
        if (ISmartPtr<IStream> text = book->OpenPath(part.second))
          MarkupTextWalker::Init(false).LoadBodyText(text.Get());
      });
  });
  Fuzz::Step([&] { book->FindText(u"the", 0); });
  Fuzz::Step([&] { book->GetCover(false, 0); });
  Fuzz::Step([&] { book->GetCover(true, 64); });
  Fuzz::Step([&] {
    ISmartPtr<XHTML::CRichTextDocument> document = MakeRef<XHTML::CRichTextDocument>();
    book->Import(document.Get(), XHTML::LayoutIdAnchors);
    document->ResolveLinks();
  });
  return 0;
}
