// Reads arbitrary bytes as the FixedPage of a small package made once: the markup values of its
// elements, the geometry of every Path and Clip, the text walk, and the page drawn by the XPS
// renderer at a low resolution in blocks. Any engine error is an acceptable answer; a crash,
// hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/xps/xps_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/xps/documents.h"
#include "engine/xps/geometry_reader.h"
#include "engine/xps/markup_values.h"
#include "engine/xps/package.h"
#include "engine/xps/resource_scope.h"
#include "engine/xps/text_extractor.h"
#include "fuzz/fuzz_step.h"
#include "fuzz/xps_fuzz_package.h"

using namespace TQ;

namespace {

using Fuzz::Step;

constexpr const char* kPageName = "/Documents/1/Pages/1.fpage";
constexpr uint32_t kMaxElements = 4096;

// Values and geometry of the elements, depth first, as the renderer and converters read them.
void ReadValues(XML::Node* node, XPS::ResourceScope& scope, uint32_t& budget) {
  for (; node && budget; node = node->GetNextSibling()) {
    if (node->GetType() != XML::XmlElement) continue;
    --budget;
    Step([&] {
      XPS::MarkupColor colour;
      XPS::ParseColor(&scope, node->GetAttribute(u"Fill"), colour);
      XPS::ParseColor(&scope, node->GetAttribute(u"Color"), colour);
      tq_matrix matrix;
      XPS::ReadTransformProperty(&scope, node, matrix, u"RenderTransform");
      tq_rect box;
      XPS::ParseFourNumbers(node->GetAttribute(u"Viewbox"), box);
      XPS::ReadTileMode(node);
    });
    for (const char16_t* property : {u"Data", u"Clip"}) {
      Step([&] {
        XPS::GeometryReader reader(&scope, nullptr);
        reader.ReadGeometry(node, tq_matrix(), property, 5);
        reader.GetBounds();
      });
    }
    ReadValues(node->GetFirstChild(), scope, budget);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XPS::CPackage* const package = Fuzz::XpsFuzzPackage();
  XML::Document markup;
  bool loaded = false;
  Step([&] {
    markup.LoadFromText(data, static_cast<uint32_t>(size));
    loaded = true;
  });
  XML::Node* root = loaded ? markup.GetRoot() : nullptr;
  if (!root) return 0;

  XPS::ResourceScope scope(package, "/Documents/1/Pages/");
  uint32_t budget = kMaxElements;
  ReadValues(root, scope, budget);

  Step([&] {
    XPS::CTextExtractor extractor(root, package, "/Documents/1/Pages/", 0, nullptr);
    extractor.ExtractPage();
  });

  // Drawn at 18 dpi (a Letter page is 153 × 198 pixels) in blocks of 4,096 nodes.
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(153, 198, 96, 96, false);
  TComPtr<ID2D1DeviceContext> device;
  Graphics::AsD2DDeviceContext(device, context->GetD2DTarget());
  if (!device) return 0;
  device->BeginDraw();
  Step([&] {
    Graphics::RenderSettings settings;
    Graphics::CD2DRendererXPS renderer(device.Get(), root, nullptr, settings, kPageName, package, false);
    const tq_matrix matrix(18.0 / 96, 0, 0, 18.0 / 96, 0, 0);
    const tq_rect clip(0, 0, 816, 1056);
    renderer.Begin(12, &matrix, &clip, 0);
    while (renderer.Next()) {
      renderer.SetActive(false);
      device->EndDraw();
      device->BeginDraw();
      renderer.SetActive(true);
    }
    renderer.SetActive(false);
  });
  device->EndDraw();
  return 0;
}
