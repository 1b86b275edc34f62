// Opens arbitrary bytes as a FictionBook book: its description, a phrase search, the cover and
// the binaries, the section outline of every body, the first page drawn small, and an import
// into a rich-text document. Any engine error is an acceptable answer; a crash, hang, sanitizer
// report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/documents/ebooks/fb2_package.h"
#include "engine/documents/rc_links.h"
#include "engine/documents/rich_text_document.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  if (size) input->Write(data, static_cast<uint32_t>(size));
  input->Rewind();
  ISmartPtr<FB::CFBPackage> book = MakeRef<FB::CFBPackage>();
  Fuzz::Step([&] { book->Open(input.Get()); });
  if (book->GetState() != 1) return 0;
  book->GetTitle();
  book->GetAuthors();
  Fuzz::Step([&] { book->FindText(u"the", 0); });
  Fuzz::Step([&] { book->GetCover(false, 0); });
  Fuzz::Step([&] {
    XML::Document document;
    input->Rewind();
    document.Load(input.Get(), false);
    XML::Node* root = document.GetRoot();
    if (!root) return;
    FB::FindBinary(book->GetCoverReference(), root);
    uint32_t counter = 0;
    for (XML::Node* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (child->GetType() != XML::XmlElement) continue;
      FB::GetXLinkHref(child);
      ISmartPtr<Content::CRCOutline> outline = MakeRef<Content::CRCOutline>(u"");
      FB::BuildSectionOutline(child, outline.Get(), counter, -1);
    }
  });
  Fuzz::Step([&] { book->GetCover(true, 64); });
  Fuzz::Step([&] {
    ISmartPtr<XHTML::CRichTextDocument> document = MakeRef<XHTML::CRichTextDocument>();
    book->Import(document.Get(), XHTML::LayoutIdAnchors);
    document->ResolveLinks();
  });
  return 0;
}
