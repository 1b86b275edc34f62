// Opens arbitrary bytes as a PDF file and runs the lists and queries of its first pages: the
// images and fonts their resources and annotations reach (and those of the whole document), the
// pictures the content places, the single image, the painted box, the auto-text refresh and a
// small thumbnail. Each query is a step of its own. Any engine error is an acceptable answer; a
// crash, hang, sanitizer report or unbounded allocation is not.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/xobjects/image_lists.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_lists.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "fuzz/fuzz_step.h"
#include "samples/document_walk.h"

using namespace TQ;

namespace {

// Every entry's object is made, as a caller of the list would.
void TouchImages(IRefObject* list) {
  ISmartPtr<PDF::IImages> images = ISmartPtr<PDF::IImages>::Adopt(static_cast<PDF::IImages*>(list));
  for (uint32_t i = 0; i < images->GetCount() && i < 64; ++i) ISmartPtr<IRefObject>::Adopt(images->GetAt(i));
}

void TouchFonts(IRefObject* list) {
  ISmartPtr<PDF::CFonts> fonts =
      ISmartPtr<PDF::CFonts>::Adopt(static_cast<PDF::CFonts*>(static_cast<PDF::IFonts*>(list)));
  for (uint32_t i = 0; i < fonts->GetCount() && i < 64; ++i) fonts->GetDictionary(i);
}

void QueryPage(PDF::IPageEx* page) {
  Fuzz::Step([&] { TouchImages(page->GetImages(nullptr, true)); });
  Fuzz::Step([&] { TouchFonts(page->GetFonts(true)); });
  Fuzz::Step([&] {
    PDF::PictureOptions options;
    options.includeForms = true;
    ISmartPtr<IRefObject>::Adopt(page->GetPictures(options));
  });
  Fuzz::Step([&] { ISmartPtr<PDF::IImageObject>::Adopt(page->GetSingleImage()); });
  Fuzz::Step([&] {
    tq_rect box;
    page->GetContentBBox(box, 0);
  });
  Fuzz::Step([&] { page->UpdateAutoText(nullptr); });
  Fuzz::Step([&] { page->CreateThumbnail(24, 24); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 20)) return 0;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (size) stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  try {
    std::unique_ptr<PDF::CDom> dom = Sample::OpenDocument(ISmartPtr<IStream>(stream));
    PDF::CDocProps* props = dom->GetDocProps();
    PDF::CPages* pages = props->GetPageTree();
    for (uint32_t i = 0; i < pages->GetCount() && i < 4; ++i) {
      Fuzz::Step([&] {
        ISmartPtr<PDF::IPageEx> page = pages->GetPage(i);
        QueryPage(page.Get());
      });
    }
    Fuzz::Step([&] { TouchImages(props->GetImages(true).Detach()); });
    Fuzz::Step([&] { TouchFonts(props->GetFonts(true).Detach()); });
  } catch (const IException&) {
  }
  return 0;
}
