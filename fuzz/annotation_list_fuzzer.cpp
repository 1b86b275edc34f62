// Runs a sequence of annotation-list edits read from the input over a two-page document: create
// (every kind byte), move, copy from the other page, remove one or by kinds, replace popups, hit
// tests and flattening, with hostile entries in "Annots" (the page itself, a number, an
// annotation listed twice, a popup before its parent, a link to the other page). Any engine error
// is an acceptable answer; a crash, hang, sanitizer report or unbounded allocation is not.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/objects/dom/dom.h"
#include "fuzz/mini_pdf.h"

using namespace TQ;

namespace {

std::string FixturePdf() {
  using Fuzz::StreamObject;
  return Fuzz::MiniPdf({
      // 3, 4: the pages.
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Rotate 90 /Contents 5 0 R /Annots [7 0 R 6 0 R "
      "3 0 R "
      "12 6 0 R 8 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [9 0 R 10 0 R] >>",
      StreamObject("", "q 1 0 0 rg 0 0 10 10 re f"),
      // 6: a square with its popup (7) listed before it.
      "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /F 4 /Popup 7 0 R /P 3 0 R /AP << /N 11 0 R >> "
      ">>",
      "<< /Type /Annot /Subtype /Popup /Rect [60 60 160 120] /Parent 6 0 R /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Highlight /Rect [0 0 100 20] /QuadPoints [0 20 100 20 0 0 100 0] /F 4 /C [1 "
      "1 0] >>",
      // 9, 10: on page 2, a link to page 1 and a NoRotate note.
      "<< /Type /Annot /Subtype /Link /Rect [20 20 80 40] /Dest [3 0 R /Fit] /P 4 0 R >>",
      "<< /Type /Annot /Subtype /Text /Rect [100 100 120 120] /F 28 /P 4 0 R /OC << /Type /OCMD >> >>",
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "0 0 1 rg 0 0 40 40 re f"),
  });
}

std::unique_ptr<PDF::CDom> Open() {
  static const std::string bytes = FixturePdf();
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  auto dom = std::make_unique<PDF::CDom>();
  ISmartPtr<IStream> source(stream);
  dom->Load(source);
  return dom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::unique_ptr<PDF::CDom> dom = Open();
  ISmartPtr<PDF::CPage> page =
      PDF::CPage::GetOrCreatePage(static_cast<PDF::IDictionary*>(dom->LoadObject(3, 0)));
  ISmartPtr<PDF::CPage> other =
      PDF::CPage::GetOrCreatePage(static_cast<PDF::IDictionary*>(dom->LoadObject(4, 0)));
  ISmartPtr<PDF::IAnnotsEx> annots = PDF::CreatePageAnnots(page.Get());
  ISmartPtr<PDF::IAnnotsEx> sources = PDF::CreatePageAnnots(other.Get());
  // At most 256 edits, three bytes each: the operation and two arguments.
  for (size_t at = 0; at + 3 <= size && at < 768; at += 3) {
    const uint8_t op = data[at] % 10, a = data[at + 1], b = data[at + 2];
    try {
      const uint32_t count = annots->GetCount();
      auto annotAt = [&](uint8_t i) -> ISmartPtr<PDF::IAnnot> {
        if (count == 0 || i == 255) return nullptr;
        return annots->GetAnnotAt(i % count);
      };
      switch (op) {
        case 0:
          annots->CreateAnnot(1u << (a % 29), annotAt(b).Get());
          break;
        case 1: {
          ISmartPtr<PDF::IAnnot> annot = annotAt(a);
          annots->MoveAnnot(annot.Get(), annotAt(b).Get());
          break;
        }
        case 2:
          if (sources->GetCount())
            annots->CopyAnnot(sources->GetAnnotAt(a % sources->GetCount()).Get(), nullptr);
          break;
        case 3:
          if (count) annots->RemoveAnnotAt(a % count);
          break;
        case 4:
          annots->RemoveAnnots((static_cast<uint32_t>(a) << 8 | b) * 0x10001u);
          break;
        case 5:
          annots->HitTest({static_cast<double>(a), static_cast<double>(b)}, 0xFFFFFFFFu, annotAt(255).Get());
          break;
        case 6:
          annots->ReplacePopup(annotAt(a).Get(), b & 1);
          break;
        case 7:
          page->FlattenAnnotations((static_cast<uint32_t>(a) << 24) | (b << 8) | a, b & 7, nullptr);
          break;
        case 8:
          page->FlattenAnnotationsCore(0xFFFFFFFFu, a & 7, annotAt(b).Get(), a & 1);
          break;
        default:
          annots->AddAnnot(annotAt(a).Get(), annotAt(b).Get());
          break;
      }
    } catch (const IException&) {
    }
  }
  return 0;
}
