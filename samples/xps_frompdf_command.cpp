/*
 * Converts a PDF into a new one-document XPS package. The source's viewable makes a converter
 * bound to the target document, and that converter, used as a PDF::ICombiner, copies the pages in
 * order while one JSON line is printed for each. Finish comes after the last page and before the
 * save.
 */
#include "samples/xps_frompdf_command.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/xps/documents.h"
#include "engine/xps/import/pdf_to_xps_combiner.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

}  // namespace

int RunXpsFromPdf(int argc, char** argv) {
  const char* input = nullptr;
  const char* output = nullptr;
  bool openXps = false;
  for (int i = 3; i < argc; ++i) {
    // A second -o, or one with no value after it, falls through to the usage error, since its dash
    // keeps it from being the input.
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output) {
      output = argv[++i];
    } else if (std::strcmp(argv[i], "--openxps") == 0) {
      openXps = true;
    } else if (!input && argv[i][0] != '-') {
      input = argv[i];
    } else {
      return kUsageError;
    }
  }
  if (!input || !output) return kUsageError;
  ISmartPtr<PDF::CDoc> source = OpenProtectedFile(input);
  auto package = MakeRef<XPS::CPackage>();
  XPS::CDocument* document = package->OpenDocumentSequence()->AddDocument();
  auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(source->CreateViewable());
  auto converter = ISmartPtr<IRefObject>::Adopt(viewable->CreateXpsConverter(
      document, XPS::CPDFtoXPSCombiner::ConvertLinks | XPS::CPDFtoXPSCombiner::ConvertOutline));
  // A null converter also gives null here. The pointer is borrowed, so converter must outlive it.
  auto* combiner = dynamic_cast<PDF::ICombiner*>(converter.Get());
  if (!combiner) return 1;
  const uint32_t count = viewable->GetPageCount();
  for (uint32_t i = 0; i < count; ++i) {
    // The same index twice keeps the page order, and GetPage(i) below needs page i to exist
    // already.
    combiner->CombinePage(i, i, 0);
    ISmartPtr<XPS::CPage> page = document->GetPage(i);
    std::printf("{\"source\":%u,\"target\":%u,\"width\":%s,\"height\":%s}\n", i + 1, i + 1,
                Number(page->GetWidth()).c_str(), Number(page->GetHeight()).c_str());
  }
  combiner->Finish();
  if (openXps) package->SetFormat(2);
  package->SaveFile(OPC::OpcWide(output).c_str());
  return 0;
}

}  // namespace Sample
}  // namespace TQ
