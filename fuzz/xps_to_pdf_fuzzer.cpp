// Converts arbitrary bytes, read as one FixedPage of a small package made once, into the content
// of a new PDF page: paths, glyph runs, brushes, clips, masks and visual brushes through the
// content converter, then the fonts finished. Any engine error is an acceptable answer; a crash,
// hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/xps/convert/content_to_pdf.h"
#include "engine/xps/convert/xps_combiner.h"
#include "engine/xps/convert/xps_import_context.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/resource_scope.h"
#include "fuzz/fuzz_step.h"
#include "fuzz/xps_fuzz_package.h"

using namespace TQ;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XPS::CPackage* const package = Fuzz::XpsFuzzPackage();
  XML::Document markup;
  bool loaded = false;
  Fuzz::Step([&] {
    markup.LoadFromText(data, static_cast<uint32_t>(size));
    loaded = true;
  });
  XML::Node* root = loaded ? markup.GetRoot() : nullptr;
  if (!root) return 0;
  // A document of its own per input, so that nothing one input made outlives it.
  ISmartPtr<PDF::CDoc> target = PDF::CDoc::CreateNew();
  PDF::IDOMService* dom = target->GetDOMService();
  Fuzz::Step([&] {
    XPS::XPSImportContext context(dom);
    PDF::IDictionary* form = dom->GetObjectStorage()->CreateDictionary(nullptr, false);
    ISmartPtr<PDF::Content::CPDFGraphics> graphics = PDF::CreatePDFGraphicsForObject(form);
    const XPS::ResourceScope scope(package, "/Documents/1/Pages/");
    {
      XPS::CContentToPDF converter(graphics.Get(), root, package->GetResources(),
                                   "/Documents/1/Pages/1.fpage", &context, scope);
      converter.SetMatrix(XPS::CContentToPDF::PageMatrix(tq_rect(0, 0, 816, 1056)));
      converter.Walk(false);
    }
    graphics->WriteTo();
    context.FlushFonts(true, true);
  });
  return 0;
}
