// The document events tour: an application's handlers on a document's events, in the order they
// were added, answering the engine, one that fails without stopping the document's work, an event
// kept after its raise, and handlers removed. The events are the real ones a PDF raises around a
// save; the PDF reaches the tour through the tours' internal entry (internal/pdf_file.h) until the
// PDF runtime classes come.

#include "samples/app-tour/tours.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "samples/app-tour/internal/pdf_file.h"
#include "tq/uwp/i_base_document.h"
#include "tq/uwp/i_doc_event.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;

namespace {

constexpr int32_t kBeforeSave = 6;
constexpr int32_t kAfterSave = 7;

// The calls of the save's own events (a save may also report the document modified on the way).
std::vector<std::string> SaveCalls(const std::vector<std::string>& seen) {
  std::vector<std::string> calls;
  for (const std::string& call : seen) {
    const std::string kind = call.substr(call.rfind(' ') + 1);
    if (kind == std::to_string(kBeforeSave) || kind == std::to_string(kAfterSave)) calls.push_back(call);
  }
  return calls;
}

}  // namespace

int RunDocumentEvents() {
  const char* tour = "document events";
  const std::string ps = TourFile("events.ps");
  const std::string pdfPath = TourFile("events.pdf");
  if (FILE* f = std::fopen(ps.c_str(), "wb")) {
    std::fputs("%!PS\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (Events) show showpage\n", f);
    std::fclose(f);
  }
  if (!RunTool({"ps2pdf", ps, pdfPath})) return Fail(tour, "ps2pdf could not make the PDF");
  int failures = 0;
  {
    std::unique_ptr<Internal::CPdfFile> pdf = Internal::CPdfFile::Open(pdfPath);
    if (!pdf) return Fail(tour, "the PDF does not open");
    Platform::CRuntimePtr<UWP::IBaseDocument> document = pdf->GetDocument();
    if (!document) return Fail(tour, "no public document");

    // Two handlers: each sees every event, in the order they were added; the first also reads the
    // handled flag, which the engine's event starts with unset.
    std::vector<std::string> seen;
    bool handledAtStart = false;
    Platform::CRuntimePtr<UWP::IDocEvent> kept;
    auto first = document->AddDocEvents([&](UWP::IDocEvent* ev) {
      seen.push_back("first " + std::to_string(ev->GetKind()));
      handledAtStart = handledAtStart || ev->GetHandled();
      if (ev->GetKind() == kBeforeSave) kept = Platform::CRuntimePtr<UWP::IDocEvent>(ev);
      return true;
    });
    auto second = document->AddDocEvents([&](UWP::IDocEvent* ev) {
      seen.push_back("second " + std::to_string(ev->GetKind()));
      return false;
    });
    if (!pdf->Save(TourFile("saved1.pdf"))) failures += Fail(tour, "the first save");
    const std::string before = std::to_string(kBeforeSave), after = std::to_string(kAfterSave);
    const std::vector<std::string> both = {"first " + before, "second " + before, "first " + after,
                                           "second " + after};
    if (SaveCalls(seen) != both) failures += Fail(tour, "the handlers' calls around a save");
    if (handledAtStart) failures += Fail(tour, "an event handled before any handler");
    // An event kept past its raise still reads what it showed.
    if (!kept || kept->GetKind() != kBeforeSave) failures += Fail(tour, "the kept event");
    kept = nullptr;

    // A handler that fails costs its own answer, not the save; the handlers before it ran.
    auto failing =
        document->AddDocEvents([&](UWP::IDocEvent*) -> bool { throw std::runtime_error("app failure"); });
    seen.clear();
    if (!pdf->Save(TourFile("saved2.pdf"))) failures += Fail(tour, "the save past a failing handler");
    if (SaveCalls(seen) != both) failures += Fail(tour, "the handlers before the failing one");
    document->RemoveDocEvents(failing);

    // Removed handlers hear nothing more.
    document->RemoveDocEvents(first);
    seen.clear();
    pdf->Save(TourFile("saved3.pdf"));
    if (SaveCalls(seen) != std::vector<std::string>{"second " + before, "second " + after})
      failures += Fail(tour, "one handler removed");
    document->RemoveDocEvents(second);
    seen.clear();
    pdf->Save(TourFile("saved4.pdf"));
    if (!seen.empty()) failures += Fail(tour, "every handler removed");

    // The document's wrapper goes while the PDF stays: its saves reach no handler of the app.
    document->AddDocEvents([&](UWP::IDocEvent* ev) {
      seen.push_back("gone " + std::to_string(ev->GetKind()));
      return true;
    });
    document = nullptr;
    if (!pdf->Save(TourFile("saved5.pdf")) || !seen.empty())
      failures += Fail(tour, "a save after the wrapper");
  }
  return failures;
}

}  // namespace AppTour

