// The PDF edits tour: a document from the factory opened by path, its title and author set, a
// page of its own size inserted in front and one added at the end, page labels and a transition
// given, and the result saved both incrementally and in full into streams; qpdf checks both
// files, and pdfinfo reads back the title, author, page count and page sizes that were set.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/platform_streams.h"
#include "samples/app-tour/tours.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/page_labels.h"
#include "tq/uwp/pdf/page_transition.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;

namespace {

// True when pdfinfo's report of `path` (the pages `first` to `last`) has the line `line`.
bool PdfinfoSays(const std::string& path, const std::string& line, int first = 1, int last = 1) {
  return RunTool({"sh", "-c",
                  "pdfinfo -enc UTF-8 -f " + std::to_string(first) + " -l " + std::to_string(last) +
                      " \"$0\" | grep -qF \"$1\"",
                  path, line});
}

}  // namespace

int RunPdfEdits() {
  const char* tour = "pdf edits";
  if (!MakePdf("edits.pdf", "Edited", 2)) return Fail(tour, "ps2pdf could not make the PDF");
  int failures = 0;
  {
    Platform::CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();
    Platform::CRuntimePtr<PDF::Document> doc = factory->CreatePDFDocument();
    if (!doc) return Fail(tour, "no document from the factory");
    const std::string source = TourFile("edits.pdf");
    doc->OpenFile(Platform::HString::FromUtf8(source));
    if (!doc->GetCanSaveIncremental()) failures += Fail(tour, "an opened file cannot be saved incrementally");

    Platform::CRuntimePtr<PDF::DocProperties> properties = doc->GetProperties();
    properties->PutTitle(Platform::HString(u"Gr\u00fc\u00dfe aus der Tour"));
    properties->PutAuthor(Platform::HString(u"Tour \u00c5uthor"));

    Platform::CRuntimePtr<PDF::Pages> pages = doc->GetPages();
    pages->InsertPage(0)->PutMediaBox({0, 0, 420, 595});
    pages->AddPage()->PutMediaBox({0, 0, 300, 500});
    if (pages->GetCount() != 4) failures += Fail(tour, "the page count after inserting two pages");
    pages->AddLabelRange(pages->GetPage(0).Get())->PutStyle(3);
    Platform::CRuntimePtr<PDF::PageLabels> body = pages->AddLabelRange(pages->GetPage(1).Get());
    body->PutStyle(1);
    body->PutPrefix(Platform::HString(u"P-"));
    if (pages->GetPage(0)->GetLabel().ToUtf8() != "i" || pages->GetPage(3)->GetLabel().ToUtf8() != "P-3")
      failures += Fail(tour, "the page labels");
    Platform::CRuntimePtr<PDF::PageTransition> transition = pages->GetPage(1)->GetTransition();
    transition->PutStyle(3);
    transition->PutDuration(2);

    Platform::CRuntimePtr<SequentialStream> incremental = factory->CreateStream();
    doc->SaveIncremental(incremental.Get());
    Platform::CRuntimePtr<SequentialStream> full = factory->CreateStream();
    doc->Save(full.Get());
    const std::string incrementalPath = TourFile("edits_incremental.pdf");
    const std::string fullPath = TourFile("edits_full.pdf");
    if (!WriteFile(incrementalPath, BytesOf(incremental.Get())) || !WriteFile(fullPath, BytesOf(full.Get())))
      return Fail(tour, "the saved files could not be written");
    if (!RunTool({"sh", "-c", "cmp -s -n \"$(stat -c %s \"$0\")\" \"$0\" \"$1\"", source, incrementalPath}))
      failures += Fail(tour, "the incremental save does not keep the original as its prefix");
    for (const std::string& saved : {incrementalPath, fullPath}) {
      if (!RunTool({"qpdf", "--check", saved})) failures += Fail(tour, "qpdf does not accept a saved file");
      if (!PdfinfoSays(saved,
                       "Title:           Gr\xc3\xbc\xc3\x9f"
                       "e aus der Tour"))
        failures += Fail(tour, "the title pdfinfo reads");
      if (!PdfinfoSays(saved, "Author:          Tour \xc3\x85uthor"))
        failures += Fail(tour, "the author pdfinfo reads");
      if (!PdfinfoSays(saved, "Pages:           4")) failures += Fail(tour, "the page count pdfinfo reads");
      if (!PdfinfoSays(saved, "Page    1 size:  420 x 595 pts") ||
          !PdfinfoSays(saved, "Page    4 size:  300 x 500 pts", 4, 4))
        failures += Fail(tour, "the page sizes pdfinfo reads");
    }
  }
  return failures;
}

}  // namespace AppTour
