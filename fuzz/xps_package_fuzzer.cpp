// Opens arbitrary bytes as an XPS package: the document sequence, every document and page with
// its size and content box, its text and its drawing at 18 dpi, its links with their targets, every
// document's outline, the core properties, links resolved over the sequence, then a page added and moved, the
// format converted and the package saved and opened again. Any engine error is an acceptable answer; a crash,
// hang, sanitizer report or unbounded memory is not.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/xps/core_props.h"
#include "engine/xps/doc_structure.h"
#include "engine/xps/documents.h"
#include "engine/xps/link.h"
#include "engine/xps/links.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/part_names.h"
#include "engine/xps/text_extractor.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::XPS;

namespace {

using Fuzz::Step;

constexpr uint32_t kMaxPages = 200;

// The page's text walked and the page drawn at 18 dpi in blocks, as a viewer's thumbnail.
void DrawSmall(CPage* page) {
  Step([&] { page->GetText(TextSpaces | TextTabs | TextLineBreaks); });
  Step([&] {
    const double scale = 18.0 / 96;
    const auto pixels = [&](double size) {
      return static_cast<uint32_t>(std::clamp(std::ceil(size * scale), 1.0, 400.0));
    };
    ISmartPtr<Graphics::CD2DBitmapContext> context =
        OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(
            pixels(page->GetWidth()), pixels(page->GetHeight()), 96, 96, false);
    context->SetQualityLevel(12);
    bool more = page->DrawPage(context.Get(), tq_matrix(scale, 0, 0, scale, 0, 0), 0);
    while (more) more = context->RenderStep(false);
  });
}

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
        DrawSmall(page.Get());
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
