/*
 * Builds one XPS document from a list of image files. Each file is opened, its viewable makes a
 * converter bound to the shared document, and the combiner adds its pages at the current page
 * count. The JSON lines are gathered in memory and printed only after the package is saved, so a
 * run that stops early prints none of them.
 */
#include "samples/xps_images_command.h"

#include <cstdio>
#include <string>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "samples/compose_command.h"
#include "samples/json_text.h"

namespace TQ {
namespace Sample {

int RunXpsFromImages(int argc, char** argv) {
  constexpr int kUsageError = 2;
  if (argc < 5) return kUsageError;
  const char* output = argv[3];
  auto package = MakeRef<XPS::CPackage>();
  XPS::CDocuments* documents = package->OpenDocumentSequence();
  // Reuses a document the sequence already holds, so that no empty one comes before the images.
  ISmartPtr<XPS::CDocument> document(documents->GetCount() ? documents->GetAt(0).Get()
                                                           : documents->AddDocument());
  std::string lines;
  for (int i = 4; i < argc; ++i) {
    ISmartPtr<IBaseDocument> source = OpenDocumentFile(argv[i]);
    if (!source) return 1;
    auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(source->CreateViewable());
    if (!viewable) return 1;
    // Read before combining, so it is both the insert position and the first page to report: with
    // 2 pages present it is 2, and the new page prints as 3.
    const uint32_t at = document->GetPageCount();
    ISmartPtr<IRefObject> made =
        ISmartPtr<IRefObject>::Adopt(viewable->CreateXpsConverter(document.Get(), 0));
    auto* combiner = dynamic_cast<PDF::ICombiner*>(made.Get());
    if (!combiner) {
      std::fprintf(stderr, "orvane: %s: not an image\n", argv[i]);
      return 1;
    }
    combiner->CombineAllPages(at, 0, nullptr);
    combiner->Finish();
    for (uint32_t p = at; p < document->GetPageCount(); ++p) {
      ISmartPtr<XPS::CPage> page = document->GetPage(p);
      char size[96];
      std::snprintf(size, sizeof size, "[%.6g, %.6g]", page->GetWidth(), page->GetHeight());
      lines += "{\"source\": " + JsonString(argv[i]) + ", \"page\": " + std::to_string(p + 1) +
               ", \"size\": " + size + "}\n";
    }
  }
  package->SaveFile(OPC::OpcWide(output).c_str());
  std::fputs(lines.c_str(), stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
