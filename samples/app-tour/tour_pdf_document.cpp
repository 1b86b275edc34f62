// The PDF document tour: a new document from the factory, a PDF loaded into it from a stream and
// another opened by path, pages of the second combined into the first while a handler stops the
// copy after one page, and the result saved into a stream and written out for qpdf to check.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/platform_streams.h"
#include "samples/app-tour/tours.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;

int RunPdfDocument() {
  const char* tour = "pdf document";
  if (!MakePdf("first.pdf", "First", 2) || !MakePdf("second.pdf", "Second", 3))
    return Fail(tour, "ps2pdf could not make the PDFs");
  int failures = 0;
  {
    Platform::CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();
    Platform::CRuntimePtr<PDF::Document> doc = factory->CreatePDFDocument();
    if (!doc) return Fail(tour, "no document from the factory");
    auto file = Platform::CByteStream::OpenFile(TourFile("first.pdf"), false);
    if (!file) return Fail(tour, "the first PDF does not open");
    doc->Load(factory->CopyStream(file.Get()).Get());
    if (!doc->GetFileName().IsEmpty()) failures += Fail(tour, "a file name after a load from a stream");

    Platform::CRuntimePtr<PDF::Document> second = factory->CreatePDFDocument();
    const std::string secondPath = TourFile("second.pdf");
    second->OpenFile(Platform::HString::FromUtf8(secondPath));
    if (second->GetFileName().ToUtf8() != secondPath) failures += Fail(tour, "the file name after OpenFile");
    if (!Application::IsSameDocument(second.Get(), second.Get()))
      failures += Fail(tour, "a document is not the same as itself");

    // The handler lets the first source page through and stops at the second.
    std::vector<uint32_t> asked;
    doc->AddCombineStatus([&](uint32_t index, uint32_t count) {
      asked.push_back(index);
      return index < 1 && count == 3;
    });
    doc->BeginCombine(second.Get(), 0);
    doc->CombineAll(2, 0);
    doc->EndCombine();
    if (asked != std::vector<uint32_t>{0, 1}) failures += Fail(tour, "the combine asked other pages");

    Platform::CRuntimePtr<SequentialStream> out = factory->CreateStream();
    const uint64_t size = doc->Save(out.Get());
    const std::vector<uint8_t> saved = BytesOf(out.Get());
    if (size == 0 || saved.size() != size) failures += Fail(tour, "the size the save returned");
    const std::string savedPath = TourFile("combined.pdf");
    if (!WriteFile(savedPath, saved) || !RunTool({"qpdf", "--check", savedPath}))
      failures += Fail(tour, "qpdf does not accept the saved file");
    if (!RunTool({"sh", "-c", "test \"$(qpdf --show-npages '" + savedPath + "')\" = 3"}))
      failures += Fail(tour, "the combined page count");
    second->CloseDocument();
  }
  return failures;
}

}  // namespace AppTour
