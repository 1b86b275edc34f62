// Imports arbitrary bytes as an SVG drawing into a new document and saves it. References the
// drawing makes are answered by a loader that serves one fixed PNG for every image and one fixed
// SVG drawing for everything else. Any engine error is an acceptable answer; a crash, hang,
// sanitizer report or unbounded allocation is not.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/documents/doc_loader.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"

using namespace TQ;

namespace {

// A 2 x 2 RGB picture.
constexpr uint8_t kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49,
                            0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02,
                            0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44,
                            0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xc0, 0xf0, 0x1f, 0x8c, 0x80,
                            0x18, 0x00, 0x1d, 0xf0, 0x03, 0xfd, 0xd3, 0xd0, 0x7d, 0x26, 0x00, 0x00, 0x00,
                            0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
constexpr std::string_view kSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='5' height='5' "
    "fill='red'/></svg>";

class CFixedLoader final : public IDocLoader {
 public:
  ISmartPtr<IStream> Load(const char16_t* path, const char16_t* mediaType) override {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    const bool image = mediaType && std::u16string_view(mediaType).substr(0, 6) == u"image/";
    const bool svg = path && std::u16string_view(path).ends_with(u".svg");
    if (image && !svg) {
      stream->Write(kPng, sizeof kPng);
    } else {
      stream->Write(kSvg.data(), static_cast<uint32_t>(kSvg.size()));
    }
    stream->Rewind();
    return ISmartPtr<IStream>(stream.Get());
  }
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  const char16_t* GetDocumentPath() override { return u"/fuzz"; }
  const char16_t* GetDocumentName() override { return u"drawing.svg"; }
  bool OnLink(const char16_t*) override { return true; }
  bool OnPage(uint32_t) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (4u << 20)) return 0;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  CFixedLoader loader;
  try {
    ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
    IRefObject* form = doc->GetDom().GetDocProps()->ImportSVG(stream.Get(), 96, 0, 300, 200, &loader);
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
