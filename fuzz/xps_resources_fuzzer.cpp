// Opens arbitrary bytes as an XPS package and reads every resource part it holds through the
// package's registry: font programs (obfuscated ones restored from their names) with their
// family and style, image headers and decoded images (under a small pixel limit), colour
// profiles transformed, and the text of the first pages with quads measured in the package's
// fonts. Any engine error is an acceptable answer; a crash, hang, sanitizer report or unbounded
// memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/xps/color_transformer.h"
#include "engine/xps/documents.h"
#include "engine/xps/font_part.h"
#include "engine/xps/package.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/page.h"
#include "engine/xps/text_extractor.h"
#include "engine/xps/xps_image.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::XPS;

namespace {

using Fuzz::Step;

constexpr uint32_t kMaxParts = 64;
constexpr uint32_t kMaxPages = 8;

class CProfileFinder final : public OPC::IEnumParts {
 public:
  explicit CProfileFinder(CPackageResources* resources) : m_resources(resources) {}
  bool OnPart(const char* name) override {
    Step([&] {
      if (CColorTansformer* profile = m_resources->GetColorTransformer(name)) {
        const float components[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        double rgb[3];
        profile->Transform(components, 4, rgb);
      }
    });
    return ++m_count < kMaxParts;
  }

 private:
  CPackageResources* m_resources;
  uint32_t m_count = 0;
};

void ReadResources(CPackage* package) {
  CPackageResources* resources = package->GetResources();
  Step([&] { resources->Refresh(false); });
  for (uint32_t i = 0; i < resources->GetFontCount() && i < kMaxParts; ++i)
    Step([&] {
      CFontPart* font = resources->FindFont(resources->GetFontName(i).c_str());
      if (!font) return;
      font->GetStream();
      font->GetFamilyName();
      font->GetWeight();
      font->IsItalic();
    });
  for (uint32_t i = 0; i < resources->GetImageCount() && i < kMaxParts; ++i)
    Step([&] {
      CImage* image = resources->FindImage(resources->GetImageName(i).c_str());
      if (!image) return;
      image->GetResolution();
      image->GetBitmap();
    });
  CProfileFinder profiles(resources);
  Step([&] { package->GetOPCPackage()->EnumParts(&profiles); });
  CDocuments* documents = nullptr;
  Step([&] { documents = package->OpenDocumentSequence(); });
  if (!documents) return;
  uint32_t pages = 0;
  for (uint32_t d = 0; d < documents->GetCount() && pages < kMaxPages; ++d) {
    ISmartPtr<CDocument> document = documents->GetAt(d);
    for (uint32_t i = 0; i < document->GetPageCount() && pages < kMaxPages; ++i, ++pages)
      Step([&] {
        ISmartPtr<CPage> page = document->GetPage(i);
        tq_vector<tq_quad> quads;
        page->GetTextRegion(TextSpaces | TextLineBreaks, quads);
      });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Images of a fuzzed header stay small.
  Filters::SetPixelLimit(1u << 20);
  auto package = MakeRef<CPackage>();
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  input->Write(data, static_cast<uint32_t>(size));
  input->Rewind();
  bool opened = false;
  Step([&] {
    package->OpenStream(input.Get());
    opened = true;
  });
  if (opened) ReadResources(package.Get());
  return 0;
}
