/*
 * Keeps the one table that pairs each tour's printable name with its entry function, and hands
 * callers a pointer to it together with its length.
 */
#include "samples/app-tour/tours.h"

namespace AppTour {

namespace {
const Tour kTours[] = {
    {"application", RunApplication},
    {"render pages", RunRenderPages},
    {"search and replace", RunSearchAndReplace},
    {"document events", RunDocumentEvents},
    {"pdf document", RunPdfDocument},
    {"pdf edits", RunPdfEdits},
    {"navigation", RunNavigation},
    {"forms and signatures", RunFormsAndSignatures},
    {"actions", RunActions},
    {"layers and structure", RunLayersAndStructure},
    {"annotate", RunAnnotate},
    {"scripts", RunScripts},
    {"layout", RunLayout},
    {"rich content", RunRichContent},
    {"combine, PDF/A-3 and an embedded invoice", RunEmbeddedInvoice},
    {"import HTML from a folder and a loopback URL", RunHtmlImport},
    {"convert XPS", RunConvertXps},
    {"ZIP and XMP", RunZipAndXmp},
};
}  // namespace

// The count is derived from the array itself, so a new row needs no second edit. `count` is
// written unconditionally and must not be null.
const Tour* Tours(int* count) {
  *count = static_cast<int>(sizeof kTours / sizeof kTours[0]);
  return kTours;
}

}  // namespace AppTour
