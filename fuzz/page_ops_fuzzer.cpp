// Opens arbitrary bytes as a document and runs the page operations over its first pages: its
// own first page made into a form and placed over and under each page, the content scaled and
// turned with its annotations, redacted under a redaction the bytes place and under its own,
// each page made into a form with its annotations; the result is
// saved and opened again. Any engine error is an acceptable answer; a crash, hang, sanitizer
// report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

constexpr uint32_t kMaxPages = 8;

ISmartPtr<CMemoryStream> Bytes(const void* data, size_t size) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (size) stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  return stream;
}

using Fuzz::Step;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CDoc> doc = CDoc::CreateNew();
  try {
    doc->Open(Bytes(data, size).Get());
  } catch (const IException&) {
    return 0;
  }
  CPages* pages = nullptr;
  Step([&] { pages = doc->GetDom().GetDocProps()->GetPageTree(); });
  if (!pages || pages->GetCount() == 0) return 0;
  const uint32_t count = pages->GetCount() < kMaxPages ? pages->GetCount() : kMaxPages;
  // The bytes choose the factors and angle, so that odd values are tried too.
  const double factor = 0.001 + (size > 0 ? data[0] : 0) / 64.0;
  const int32_t angle = size > 1 ? static_cast<int32_t>(data[1]) * 3 - 360 : 90;

  ISmartPtr<IXOFormEx> first;
  Step([&] { first = ISmartPtr<IXOFormEx>::Adopt(pages->GetPage(0)->ToFormXObject(nullptr)); });
  for (uint32_t i = 0; i < count; ++i) {
    ISmartPtr<IPageEx> page;
    Step([&] { page = pages->GetPage(i); });
    if (!page) continue;
    if (first) {
      Step([&] { page->PlaceXObject(first.Get(), tq_matrix(1, 0, 0, 1, 0, 0), false); });
      Step([&] { page->PlaceXObject(first.Get(), tq_matrix(1, 0, 0, 1, 0, 0), true); });
    }
    Step([&] { page->ScaleContent(true, factor, 1 / factor); });
    Step([&] { page->RotateContent(angle, true); });
    // A redaction the bytes place over part of the page, then every redaction of the page.
    Step([&] {
      ISmartPtr<IAnnotsEx> annots = ISmartPtr<IAnnotsEx>::Adopt(page->GetAnnots());
      ISmartPtr<IAnnot> redaction = annots->CreateAnnot(AnnotKindRedact, nullptr);
      tq_rect box;
      page->GetPageBox(box);
      const double fx = size > 2 ? data[2] / 255.0 : 0.25, fy = size > 3 ? data[3] / 255.0 : 0.25;
      redaction->SetRect(tq_rect(box.x + box.width * fx / 2, box.y + box.height * fy / 2,
                                 box.width / 2 + 1, box.height / 2 + 1));
      page->ApplyRedaction(redaction.Get());
    });
    Step([&] { page->ApplyRedaction(nullptr); });
    Step([&] { ISmartPtr<IXOFormEx>::Adopt(page->ToFormXObjectWithAnnots(0xFFFFFFFFu, nullptr)); });
    Step([&] { page->FlattenLayers(nullptr); });
  }
  std::string saved;
  Step([&] {
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    doc->Save(out.Get());
    saved.resize(out->GetSize());
    out->Rewind();
    out->Read(saved.data(), static_cast<uint32_t>(saved.size()));
  });
  if (saved.empty()) return 0;
  ISmartPtr<CDoc> again = CDoc::CreateNew();
  Step([&] {
    again->Open(Bytes(saved.data(), saved.size()).Get());
    CPages* reopened = again->GetDom().GetDocProps()->GetPageTree();
    for (uint32_t i = 0; i < reopened->GetCount() && i < kMaxPages; ++i)
      Step([&] { reopened->GetPage(i)->GetContentStream(); });
  });
  return 0;
}
