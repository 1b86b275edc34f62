// Reads arbitrary bytes as page content and extracts its text over fixed resources (a standard
// font, an Identity-H font with a ToUnicode map, a Type 3 font and a form): plain, and with the
// geometry walk in quad mode with every line flag (0x1007F00). Engine errors are acceptable
// answers; every quad must be finite and there must be one per character.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/text/text_extractor.h"
#include "engine/pdf/content/text/text_lines.h"
#include "tests/pdf/content/content_support.h"
#include "tests/pdf/content/text/text_test_file.h"

using namespace TQ;

namespace {

// The resources' document, made for each input: fonts and forms keep state on their objects.
std::unique_ptr<PDF::Test::CTextPage> MakePage() {
  return std::make_unique<PDF::Test::CTextPage>(
      "", "/Fm 20 0 R",
      std::vector<std::string>{
          "stream:/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 10 10] "
          "/Resources << /Font << /F1 6 0 R /F2 7 0 R >> /XObject << /Fm 20 0 R >> >>|BT /F2 10 "
          "Tf <00410042> Tj ET /Fm Do"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::unique_ptr<PDF::Test::CTextPage> fixed = MakePage();
  PDF::CPage* page = fixed->Page();
  PDF::IResources* resources = page->GetResources(false, false);
  ISmartPtr<PDF::Content::CContentStream> content;
  try {
    content = PDF::Content::Test::ParseContent(std::string_view(reinterpret_cast<const char*>(data), size),
                                               resources->GetDictionary());
  } catch (const IException&) {
    return 0;
  }
  try {
    PDF::Content::CTextExtractor plain(0x1000020);
    plain.ExtractPlain(content.Get(), resources);
  } catch (const IException&) {
  }
  try {
    tq_matrix matrix;
    page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
    ISmartPtr<Graphics::IRegionEx> quads = CApp::Instance()->GetFactory()->CreateRegion();
    PDF::Content::CTextGeometryExtractor extractor(0x1007F00);
    extractor.SetRange(0, 0xFFFFFFFF, true);
    extractor.BeginPage(quads.Get(), content->GetOperators(), resources, matrix);
    if (quads->GetCount() != extractor.GetOutput().size()) {
      std::fprintf(stderr, "%u quads for %zu characters\n", quads->GetCount(), extractor.GetOutput().size());
      std::abort();
    }
    for (const tq_quad& quad : quads->GetQuads()) {
      for (const tq_point& p : quad.p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
          std::fprintf(stderr, "a quad corner is not finite\n");
          std::abort();
        }
      }
    }
  } catch (const IException&) {
  }
  return 0;
}
