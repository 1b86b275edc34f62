// Opens arbitrary bytes as an XPS package: the document sequence, every document and page with
// its size and content box and its links with their targets, every document's outline, the core
// properties, links resolved over the sequence, then a page
// added and moved, the format converted and the package saved and opened again. Any engine
// error is an acceptable answer; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/xps/core_props.h"
#include "engine/xps/doc_structure.h"
#include "engine/xps/documents.h"
#include "engine/xps/link.h"
#include "engine/xps/links.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/part_names.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::XPS;

namespace {

using Fuzz::Step;

constexpr uint32_t kMaxPages = 200;

void Walk(CPackage* package) {
  CDocuments* documents = nullptr;
  Step([&] { documents = package->OpenDocumentSequence(); });
  if (!documents) return;
  uint32_t pages = 0;
  for (uint32_t d = 0; d < documents->GetCount() && pages < kMaxPages; ++d) {
    ISmartPtr<CDocument> document = documents->GetAt(d);
    for (uint32_t i = 0; i < document->GetPageCount() && pages < kMaxPages; ++i, ++pages)
      Step([&] {
        ISmartPtr<CPage> page = document->GetPage(i);
        page->GetWidth();
        page->GetHeight();
        page->GetContentBox();
        CLinks* links = page->GetLinks();
        for (uint32_t k = 0; k < links->GetCount(); ++k) {
          ISmartPtr<CLink> link = links->GetAt(k);
          link->GetTargetPage();
          link->GetTargetName();
          links->FindAt({link->GetRect().x, link->GetRect().y}, nullptr);
        }
      });
    Step([&] {
      CDocStructure* structure = document->WriteDocStructure(false);
      COutlineItem* root = structure ? structure->GetOutline(nullptr) : nullptr;
      uint32_t seen = 0;
      for (COutlineItem* item = root ? root->GetFirstChild() : nullptr; item && seen < kMaxPages; ++seen) {
        item->GetTargetPageIndex();
        item = item->GetNextInOrder(nullptr);
      }
      if (structure) structure->FindOutlineItem(1);
    });
  }
  Step([&] {
    if (ICoreProperties* props = package->GetCoreProps()) {
      props->GetTitle();
      DateRecord date{};
      props->GetCreated(date);
      props->GetModified(date);
    }
  });
  for (const char16_t* uri : {u"#0", u"#7", u"Documents/1/FixedDoc.fdoc#a", u"../x#b"}) {
    Step([&] {
      WString fragment;
      int32_t page = 0;
      package->ResolveLink(uri, fragment, page, u"/Documents/1/");
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto package = MakeRef<CPackage>();
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  input->Write(data, static_cast<uint32_t>(size));
  input->Rewind();
  bool opened = false;
  Step([&] {
    package->OpenStream(input.Get());
    opened = true;
  });
  if (!opened) return 0;
  Walk(package.Get());
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  bool written = false;
  Step([&] {
    CDocuments* documents = package->OpenDocumentSequence();
    CDocument* document = documents->GetCount() ? documents->GetAt(0).Get() : documents->AddDocument();
    document->AppendPage();
    if (document->GetPageCount() > 1) document->MovePage(0, document->GetPageCount() - 1);
    package->SetFormat(package->GetFormat() == FormatXPS ? FormatOpenXPS : FormatXPS);
    package->SaveStream(saved.Get());
    written = true;
  });
  if (!written) return 0;
  auto again = MakeRef<CPackage>();
  saved->Rewind();
  Step([&] {
    again->OpenStream(saved.Get());
    Walk(again.Get());
  });
  return 0;
}
